#pragma once
// Small fixtures shared by the tests: a private temporary folder and byte-exact
// file reading and writing.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace skt::test {

// A fresh folder under the system's temporary folder, removed with its content.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::string readBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, std::string_view bytes);
// Lines split at LF with a CR before it dropped.
std::vector<std::string> readLines(const std::filesystem::path& file);

}  // namespace skt::test
