#include "common/atomic_file.h"

#include "platform/platform.h"

#include <atomic>
#include <string>
#include <system_error>

namespace skt {

bool gf_writeFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
    static std::atomic<unsigned> counter{0};
    auto temporary = target;
    temporary += ".tmp" + std::to_string(counter++);
    bool written = false;
    {
        auto file = platform::openFile(temporary, "wb");
        if (!file) return false;
        written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size() &&
                  platform::flushToDisk(file.get());
    }
    if (written && platform::replaceFile(temporary, target)) return true;
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return false;
}

}  // namespace skt
