#pragma once
// The stand-in update server (tests/update_server/update_server.py) for a
// test: started on 127.0.0.1 at a port the system chose, serving a tree this
// fixture writes, with faults per path; stopped and its tree removed when the
// fixture goes. Natively the script runs as a child process; in the Windows
// build under wine, as a Unix process that wine starts. Tests skip when
// running() is false (no Python, or Windows without wine).
//
// Under wine, start the server before the test opens the files it writes
// (Log.txt): lines written to a file that was open while wine started the Unix
// process were lost (wine 8). A server per test suite, started in
// SetUpTestSuite and reset() in SetUp, also saves the start per test.
//
// Paths are below the download base, as the program asks for them:
// "release/version.json", "dbase.zip", "MSFS2024/...".
#include "common/update_server.h"
#include "support/temp_folder.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skt::test {

class UpdateServer {
public:
    // tls: HTTPS with a self-signed certificate that no client trusts.
    explicit UpdateServer(bool tls = false);
    ~UpdateServer();
    UpdateServer(const UpdateServer&) = delete;
    UpdateServer& operator=(const UpdateServer&) = delete;

    bool running() const { return port_ != 0; }
    const std::string& whyNotRunning() const { return whyNot_; }

    // "http://127.0.0.1:PORT/" ("https://" with tls): the value UPDATE_SERVER takes.
    std::string address() const;
    // address() + "downloads/".
    std::string downloadBase() const;

    // Writes a file of the tree whole (replacing it), or removes it.
    void putFile(std::string_view relative, std::string_view bytes);
    void removeFile(std::string_view relative);

    // A fault for one path, e.g. {{"kind", "status"}, {"code", 404}} or
    // {{"kind", "drip"}, {"bytes", 10}, {"interval", 0.2}}; see the script
    // for every kind. Takes effect with the next request.
    void setFault(std::string_view relative, const nlohmann::json& fault);
    void clearFaults();

    // Back to an empty tree, no faults and no requests (between tests that
    // share one server).
    void reset();

    // Every request so far, in order: path below the download base and the
    // User-Agent sent.
    std::vector<std::pair<std::string, std::string>> requests() const;
    // How many requests asked for that path.
    int requestCount(std::string_view relative) const;

    // Update settings that point the update operations at this server and
    // keep their files in workingFolder; MYSIMADDON24_VERSION lives in
    // *mySimaddonVersion (nullptr: always empty) and PROGRAM_INSTALL_PATH is
    // workingFolder.
    UpdateSettings settingsFor(const std::filesystem::path& workingFolder, std::string* mySimaddonVersion,
                               bool msfs2020 = false) const;

private:
    void start();
    void stop();
    void writeFaults();

    TempFolder base_;
    bool tls_ = false;
    std::uint16_t port_ = 0;
    std::string whyNot_;
    nlohmann::json faults_ = nlohmann::json::object();
    std::intptr_t process_ = 0;  // pid natively, process handle on Windows
};

}  // namespace skt::test
