/*
 * Checks SHA-256 digests of whole texts, then checks that ContentHasher reaches the same digest
 * when the bytes arrive in pieces. The second test takes HexDigest as its reference, so its
 * results mean something only while the known digests of the first test hold.
 */
#include "files/content_hash.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>

#include "hex_digest.h"

using namespace tabtransform;

TEST(ContentHash, KnownDigests) {
    // The published SHA-256 test vectors, around the padding's boundaries of 55, 56 and 64 bytes.
    const struct {
        std::string text;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
         "lmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HexDigest(c.text), c.digest) << c.text.substr(0, 20);
}

TEST(ContentHash, PiecesCutAnywhereGiveTheDigestOfTheWhole) {
    // The fixed seed gives the same bytes and the same cuts on every run, so a failure can be
    // repeated.
    std::mt19937 random(5);
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += static_cast<char>(random());
    for (std::size_t length : {0u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 3000u}) {
        const std::string_view whole(text.data(), length);
        ContentHasher hasher;
        for (std::size_t at = 0; at < length;) {
            // A piece has 0 to 69 bytes, so empty updates and pieces longer than a 64-byte block
            // can both occur. An empty piece leaves the position as it was and the loop draws
            // again.
            const std::size_t piece = std::min<std::size_t>(random() % 70, length - at);
            hasher.Update(whole.substr(at, piece));
            at += piece;
        }
        EXPECT_EQ(ToHex(hasher.Finish()), HexDigest(whole)) << length;
        // The hasher starts over after Finish, and a moved hasher goes on where it was.
        hasher.Update("a");
        ContentHasher moved(std::move(hasher));
        moved.Update("bc");
        EXPECT_EQ(ToHex(moved.Finish()), HexDigest("abc"));
    }
}
