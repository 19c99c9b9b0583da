#pragma once
// A file opened for reading by the system's own calls, without the C
// library's streams: every fopen and fclose takes the one lock of the list
// of all streams, and a scan that opens thousands of small files on many
// threads at once queues up on it. The same sharing, the same errors
// (lastError()) and the same bytes as openFile(path, "rb") with fread.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

namespace skt::platform {

class InputFile {
public:
    InputFile() = default;
    ~InputFile();  // closes
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // false when the file cannot be opened; lastError() tells why.
    bool open(const std::filesystem::path& path);
    bool isOpen() const { return handle_ != kNone; }
    // Reads up to size bytes; fewer only at the end of the file. None when a
    // read failed (a folder, a device error).
    std::optional<std::size_t> read(void* target, std::size_t size);
    // The size of the open file; none when the system cannot tell.
    std::optional<std::uint64_t> size() const;

private:
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t handle_ = kNone;
};

// Why the folder cannot be opened for a listing, as a directory iterator of
// the C++ library would tell (the same error code); empty when it can. No
// entry is read: the scans ask it of every folder before they descend.
std::error_code folderOpenError(const std::filesystem::path& path);

}  // namespace skt::platform
