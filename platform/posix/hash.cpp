// SHA-256 with libcrypto's EVP interface.
#include "platform/hash.h"

#include <openssl/evp.h>

namespace skt::platform {

struct Sha256::State {
    EVP_MD_CTX* context = nullptr;
    bool ok = false;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    state_->context = EVP_MD_CTX_new();
    state_->ok = state_->context != nullptr && EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) == 1;
}

Sha256::~Sha256() {
    if (state_->context != nullptr) EVP_MD_CTX_free(state_->context);
}

bool Sha256::update(const void* data, std::size_t size) {
    if (state_->ok && size > 0) state_->ok = EVP_DigestUpdate(state_->context, data, size) == 1;
    return state_->ok;
}

std::string Sha256::finish() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const bool ok = state_->ok && EVP_DigestFinal_ex(state_->context, digest, &length) == 1 && length == 32;
    state_->ok = false;
    if (!ok) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

}  // namespace skt::platform
