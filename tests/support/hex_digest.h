#pragma once

#include <string>
#include <string_view>

#include "files/content_hash.h"

// The content digest of `bytes` as the journal writes it, in hexadecimal.
//   HexDigest("abc") == "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"
inline std::string HexDigest(std::string_view bytes) {
    tabtransform::ContentHasher hasher;
    hasher.Update(bytes);
    return tabtransform::ToHex(hasher.Finish());
}
