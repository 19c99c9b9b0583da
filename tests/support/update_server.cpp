// Starting and stopping the stand-in update server, and writing its tree.
// The only OS calls of the tests' support: starting a process and waiting for it.
#include "support/update_server.h"

#include "common/transfer.h"
#include "common/utf.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#ifndef SKT_PYTHON_EXECUTABLE
#define SKT_PYTHON_EXECUTABLE ""
#endif
#ifndef SKT_UPDATE_SERVER_SCRIPT
#define SKT_UPDATE_SERVER_SCRIPT ""
#endif

namespace skt::test {
namespace fs = std::filesystem;
namespace {

// libcurl's global start before any thread of a test program that downloads.
const bool g_curlStarted = (gf_curlGlobalInit(), true);

constexpr std::string_view kDownloads = "downloads/";

void lf_writeWhole(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    fs::path temporary = path;
    temporary += ".writing";
    writeBytes(temporary, bytes);
    fs::rename(temporary, path);
}

#ifdef _WIN32
// Wine gives its Unix path for a Windows path; none on Windows itself.
std::string lf_unixPath(const fs::path& path, std::string& whyNot) {
    using Convert = char*(CDECL*)(const wchar_t*);
    const auto convert = reinterpret_cast<Convert>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (convert == nullptr) {
        whyNot = "not under wine: the stand-in update server runs only natively or under wine";
        return {};
    }
    char* unix = convert(fs::absolute(path).wstring().c_str());
    if (unix == nullptr) {
        whyNot = "wine gave no Unix path for " + gf_pathToUtf8(path);
        return {};
    }
    std::string text(unix);
    HeapFree(GetProcessHeap(), 0, unix);
    return text;
}
#endif

}  // namespace

UpdateServer::UpdateServer(bool tls) : tls_(tls) { start(); }

UpdateServer::~UpdateServer() { stop(); }

void UpdateServer::start() {
    (void)g_curlStarted;
    const std::string python = SKT_PYTHON_EXECUTABLE;
    const std::string script = SKT_UPDATE_SERVER_SCRIPT;
    if (python.empty() || script.empty()) {
        whyNot_ = "no Python interpreter was found when the tests were configured";
        return;
    }
#ifdef _WIN32
    const std::string base = lf_unixPath(base_.path(), whyNot_);
    if (base.empty()) return;
    const std::string command =
        "\"" + python + "\" \"" + script + "\" --base \"" + base + "\"" + (tls_ ? " --tls" : "");
    std::wstring wide = gf_pathFromUtf8(command).wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        whyNot_ = "the stand-in update server could not be started: error " + std::to_string(GetLastError());
        return;
    }
    CloseHandle(info.hThread);
    process_ = reinterpret_cast<std::intptr_t>(info.hProcess);
#else
    const std::string base = base_.path().string();
    std::vector<std::string> args{python, script, "--base", base};
    if (tls_) args.emplace_back("--tls");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, python.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        whyNot_ = "the stand-in update server could not be started";
        return;
    }
    process_ = pid;
#endif
    // The server writes its port whole once it listens.
    const fs::path portFile = base_.path() / "port";
    for (int i = 0; i < 300 && port_ == 0; ++i) {
        std::error_code error;
        if (fs::exists(portFile, error)) {
            std::ifstream in(portFile);
            unsigned port = 0;
            if (in >> port && port > 0 && port < 65536) port_ = static_cast<std::uint16_t>(port);
        }
        if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (port_ == 0) {
        whyNot_ = "the stand-in update server reported no port within 15 s";
        stop();
    }
}

void UpdateServer::stop() {
    if (process_ == 0) return;
    writeBytes(base_.path() / "stop", "");
#ifdef _WIN32
    const HANDLE process = reinterpret_cast<HANDLE>(process_);
    if (WaitForSingleObject(process, 10000) != WAIT_OBJECT_0) TerminateProcess(process, 1);
    CloseHandle(process);
#else
    const auto pid = static_cast<pid_t>(process_);
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
#endif
    process_ = 0;
    port_ = 0;
}

std::string UpdateServer::address() const {
    return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + "/";
}

std::string UpdateServer::downloadBase() const { return address() + std::string(kDownloads); }

void UpdateServer::putFile(std::string_view relative, std::string_view bytes) {
    lf_writeWhole(base_.path() / "root" / gf_pathFromUtf8(std::string(kDownloads) + std::string(relative)), bytes);
}

void UpdateServer::removeFile(std::string_view relative) {
    std::error_code ignored;
    fs::remove(base_.path() / "root" / gf_pathFromUtf8(std::string(kDownloads) + std::string(relative)), ignored);
}

void UpdateServer::setFault(std::string_view relative, const nlohmann::json& fault) {
    faults_[std::string(kDownloads) + std::string(relative)] = fault;
    writeFaults();
}

void UpdateServer::clearFaults() {
    faults_ = nlohmann::json::object();
    writeFaults();
}

void UpdateServer::reset() {
    clearFaults();
    std::error_code ignored;
    fs::remove_all(base_.path() / "root" / gf_pathFromUtf8(kDownloads), ignored);
    fs::remove(base_.path() / "requests.log", ignored);
}

void UpdateServer::writeFaults() { lf_writeWhole(base_.path() / "faults.json", faults_.dump()); }

std::vector<std::pair<std::string, std::string>> UpdateServer::requests() const {
    std::vector<std::pair<std::string, std::string>> list;
    std::error_code error;
    if (!fs::exists(base_.path() / "requests.log", error)) return list;
    for (const auto& line : readLines(base_.path() / "requests.log")) {
        const auto tab = line.find('\t');
        std::string path = line.substr(0, tab);
        if (path.starts_with(kDownloads)) path.erase(0, kDownloads.size());
        list.emplace_back(path, tab == std::string::npos ? std::string() : line.substr(tab + 1));
    }
    return list;
}

int UpdateServer::requestCount(std::string_view relative) const {
    int count = 0;
    for (const auto& [path, agent] : requests()) count += path == relative ? 1 : 0;
    return count;
}

UpdateSettings UpdateServer::settingsFor(const fs::path& workingFolder, std::string* mySimaddonVersion,
                                         bool msfs2020) const {
    UpdateSettings settings;
    const std::string server = address();
    settings.server = [server] { return server; };
    settings.msfs2020 = [msfs2020] { return msfs2020; };
    settings.mySimaddonVersion = [mySimaddonVersion] { return mySimaddonVersion ? *mySimaddonVersion : std::string(); };
    settings.saveMySimaddonVersion = [mySimaddonVersion](const std::string& version) {
        if (mySimaddonVersion) *mySimaddonVersion = version;
    };
    const std::string installPath = gf_pathToUtf8(workingFolder);
    settings.programInstallPath = [installPath] { return installPath; };
    settings.workingFolder = workingFolder;
    return settings;
}

}  // namespace skt::test
