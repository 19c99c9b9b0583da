// The digest helpers over either build's Sha256.
#include "platform/hash.h"

#include "platform/platform.h"

#include <vector>

namespace skt::platform {

std::string sha256Hex(std::string_view bytes) {
    Sha256 digest;
    digest.update(bytes.data(), bytes.size());
    return digest.finish();
}

std::string sha256HexOfFile(const std::filesystem::path& path) {
    auto file = openFile(path, "rb");
    if (!file) return {};
    Sha256 digest;
    std::vector<char> block(1 << 16);
    for (;;) {
        const std::size_t count = std::fread(block.data(), 1, block.size(), file.get());
        if (count > 0 && !digest.update(block.data(), count)) return {};
        if (count < block.size()) break;
    }
    if (std::ferror(file.get())) return {};
    return digest.finish();
}

}  // namespace skt::platform
