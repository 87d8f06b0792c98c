#include "files/content_hash.h"

#include <gcrypt.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace tabtransform {

namespace {

// libgcrypt wants to be set up once before its first use: its version checked against the header
// the program was built with, and its secure memory (for keys, which a digest has none of) left
// off. A program that has set it up already keeps its own setting.
void SetUpLibgcrypt() {
    static const bool ready = [] {
        if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P))
            return true;
        if (gcry_check_version(GCRYPT_VERSION) == nullptr)
            return false;
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    if (!ready) {
        throw std::runtime_error(std::string("libgcrypt ") + gcry_check_version(nullptr) +
                                 " is older than " GCRYPT_VERSION ", which the program needs");
    }
}

}  // namespace

ContentHasher::ContentHasher() {
    SetUpLibgcrypt();
    if (const gcry_error_t error = gcry_md_open(&digest_, GCRY_MD_SHA256, 0); error != 0) {
        if (gcry_err_code(error) == GPG_ERR_ENOMEM)
            throw std::bad_alloc();
        throw std::runtime_error(std::string("SHA-256: ") + gcry_strerror(error));
    }
}

ContentHasher::~ContentHasher() {
    if (digest_ != nullptr)  // a moved-from hasher holds none
        gcry_md_close(digest_);
}

ContentHasher::ContentHasher(ContentHasher&& other) noexcept
    : digest_(std::exchange(other.digest_, nullptr)) {}

ContentHasher& ContentHasher::operator=(ContentHasher&& other) noexcept {
    std::swap(digest_, other.digest_);
    return *this;
}

void ContentHasher::Update(std::string_view bytes) {
    gcry_md_write(digest_, bytes.data(), bytes.size());
}

ContentHash ContentHasher::Finish() {
    ContentHash hash;
    std::memcpy(hash.data(), gcry_md_read(digest_, GCRY_MD_SHA256), hash.size());
    gcry_md_reset(digest_);
    return hash;
}

std::string ToHex(const ContentHash& hash) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (const std::uint8_t byte : hash) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

}  // namespace tabtransform
