#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tabtransform {

// The SHA-256 digest of a text, for telling later whether a file still holds what a run wrote.
using ContentHash = std::array<std::uint8_t, 32>;

// SHA-256 over bytes given piece by piece, as they are written; the pieces may be cut anywhere.
//   ContentHasher h; h.Update("a"); h.Update("bc");
//   ToHex(h.Finish()) == "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"
//   ToHex(ContentHasher().Finish()) ==
//   "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"
// The rounds run on the processor's SHA instructions where it has them (x86-64 SHA extensions),
// else in plain C++; both give the same digest.
class ContentHasher {
  public:
    enum class Rounds { Fastest, Portable };
    explicit ContentHasher(Rounds rounds = Rounds::Fastest);
    void Update(std::string_view bytes);
    // The digest of everything given; the hasher then starts over.
    ContentHash Finish();

  private:
    void Blocks(const std::uint8_t* blocks, std::size_t count);

    bool instructions_;  // the SHA instructions are used
    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> buffer_{};
    std::size_t buffered_ = 0;
    std::uint64_t length_ = 0;  // bytes given so far
};

// The digest in 64 lower-case hexadecimal digits.
std::string ToHex(const ContentHash& hash);

}  // namespace tabtransform
