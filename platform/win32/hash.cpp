// SHA-256 with the Windows CNG primitives (BCrypt).
#include "platform/hash.h"

#include <windows.h>
#include <bcrypt.h>

namespace skt::platform {

struct Sha256::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool ok = false;
};

namespace {
bool lf_succeeded(NTSTATUS status) { return status >= 0; }
}  // namespace

Sha256::Sha256() : state_(std::make_unique<State>()) {
    state_->ok = lf_succeeded(BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) &&
                 lf_succeeded(BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0));
}

Sha256::~Sha256() {
    if (state_->hash != nullptr) BCryptDestroyHash(state_->hash);
    if (state_->algorithm != nullptr) BCryptCloseAlgorithmProvider(state_->algorithm, 0);
}

bool Sha256::update(const void* data, std::size_t size) {
    auto* bytes = static_cast<const unsigned char*>(data);
    while (state_->ok && size > 0) {
        const ULONG step = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
        state_->ok = lf_succeeded(BCryptHashData(state_->hash, const_cast<PUCHAR>(bytes), step, 0));
        bytes += step;
        size -= step;
    }
    return state_->ok;
}

std::string Sha256::finish() {
    unsigned char digest[32];
    const bool ok = state_->ok && lf_succeeded(BCryptFinishHash(state_->hash, digest, sizeof digest, 0));
    state_->ok = false;
    if (!ok) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : digest) {
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
    return text;
}

}  // namespace skt::platform
