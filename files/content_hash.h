#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct gcry_md_handle;  // libgcrypt's message digest

namespace tabtransform {

// The SHA-256 digest of a text, for telling later whether a file still holds what a run wrote.
using ContentHash = std::array<std::uint8_t, 32>;

// SHA-256 over bytes given piece by piece, as they are written; the pieces may be cut anywhere.
//   ContentHasher h; h.Update("a"); h.Update("bc");
//   ToHex(h.Finish()) == "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"
//   ToHex(ContentHasher().Finish()) ==
//   "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"
// The rounds are libgcrypt's, which use the processor's SHA instructions where it has them. A
// hasher that cannot be made (libgcrypt without memory) throws std::bad_alloc, and one older
// than the libgcrypt the program was built with throws std::runtime_error.
class ContentHasher {
  public:
    ContentHasher();
    ~ContentHasher();
    ContentHasher(ContentHasher&& other) noexcept;
    ContentHasher& operator=(ContentHasher&& other) noexcept;
    ContentHasher(const ContentHasher&) = delete;
    ContentHasher& operator=(const ContentHasher&) = delete;

    void Update(std::string_view bytes);
    // The digest of everything given; the hasher then starts over.
    ContentHash Finish();

  private:
    gcry_md_handle* digest_;
};

// The digest in 64 lower-case hexadecimal digits.
std::string ToHex(const ContentHash& hash);

}  // namespace tabtransform
