#pragma once
// A shared library loaded at run time from the program's own folder
// (LoadLibraryW + GetProcAddress on Windows, dlopen + dlsym natively). The
// full path is given to the loader, so no other folder is searched.
#include <memory>
#include <string>
#include <string_view>

namespace skt::platform {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    ~DynamicLibrary();

    // Opens fileName (UTF-8, no folder) from the folder of the running program.
    // On failure the result is not open and error holds the full path and the
    // platform's error code.
    static DynamicLibrary openBesideProgram(std::string_view fileName, std::string& error);

    bool isOpen() const { return handle_ != nullptr; }
    // The address of an exported name, null when the library lacks it.
    void* symbol(const char* name) const;

private:
    void* handle_ = nullptr;
};

}  // namespace skt::platform
