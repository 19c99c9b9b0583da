#pragma once
// SHA-256 through the system's own cryptography: BCrypt on Windows, libcrypto
// natively. Used to check what the update server publishes before it is
// unpacked, so the digest must come from a vetted implementation.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace skt::platform {

// A running SHA-256 digest.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    // false once any step failed; the digest is then empty.
    bool update(const void* data, std::size_t size);
    // 64 lower-case hex digits, or empty when a step failed. Ends the digest.
    std::string finish();

    struct State;

private:
    std::unique_ptr<State> state_;
};

// The digest of bytes, or of a file's bytes (empty when it cannot be read).
std::string sha256Hex(std::string_view bytes);
std::string sha256HexOfFile(const std::filesystem::path& path);

}  // namespace skt::platform
