// The downloader against the stand-in update server: bytes as sent, the
// server's faults, refused addresses, the stop, the progress line, and the
// version files.
#include "downloads_fixture.h"

#include "common/utf.h"

#include <atomic>
#include <thread>

namespace skt {
namespace {

using namespace std::chrono_literals;
using test::DownloadsTest;

class TransferTest : public DownloadsTest {
protected:
    // An HTTPS stand-in beside the plain one, started before any test opens its log.
    static void SetUpTestSuite() {
        DownloadsTest::SetUpTestSuite();
        tlsServer_ = std::make_unique<test::UpdateServer>(true);
    }
    static void TearDownTestSuite() {
        tlsServer_.reset();
        DownloadsTest::TearDownTestSuite();
    }
    static inline std::unique_ptr<test::UpdateServer> tlsServer_;

    // A target that already holds something: a failure must leave it so.
    std::filesystem::path oldTarget() {
        const auto target = inWork("data.bin");
        test::writeBytes(target, "old content");
        return target;
    }
};

TEST_F(TransferTest, WritesTheBytesAsSentInBothModesWithItsUserAgent) {
    const std::string bytes("line\r\nlone LF\nzero \0 byte\r", 27);
    server().putFile("files/data.bin", bytes);
    for (const bool raw : {true, false}) {
        const auto target = inWork(raw ? "raw.bin" : "text.bin");
        ASSERT_TRUE(download("files/data.bin", target, raw));
        EXPECT_EQ(test::readBytes(target), bytes) << raw;
    }
    const auto requests = server().requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], (std::pair<std::string, std::string>{"files/data.bin", "SKTD"}));
    EXPECT_EQ(workTree(), (std::set<std::string>{"raw.bin", "text.bin"}));
}

struct FaultCase {
    const char* name;
    nlohmann::json fault;
    const char* logPart;
    DownloadCap cap = kDataArchiveCap;
};

TEST_F(TransferTest, AServerFaultLeavesTheTargetAsItWasAndNoPartialFile) {
    TransferLimits limits = gf_transferLimits();
    limits.lowSpeedTime = 1s;  // the stalled and dripping cases end after about a second
    gf_setTransferLimits(limits);
    server().putFile("files/data.bin", std::string(5000, 'x'));
    server().putFile("files/other.bin", "the redirect's target");
    const std::vector<FaultCase> cases{
        {"not found", {{"kind", "status"}, {"code", 404}}, "The requested URL returned error: 404"},
        {"server error", {{"kind", "status"}, {"code", 503}}, "error: 503"},
        {"redirect", {{"kind", "redirect"}, {"location", "downloads/files/other.bin"}}, "HTTP status 302"},
        {"body shorter than its length", {{"kind", "short"}, {"missing", 100}}, "transfer closed with 100 bytes"},
        {"stall after the headers", {{"kind", "stall"}, {"seconds", 30}}, "Operation too slow"},
        {"slow drip", {{"kind", "drip"}, {"bytes", 1}, {"interval", 0.5}}, "Operation too slow"},
        {"oversized body without a length", {{"kind", "big"}, {"size", 1 << 20}}, "larger than 4096 bytes",
         {4096, std::chrono::seconds(60)}},
        {"oversized body with its length", nlohmann::json::object(), "larger than 4000 bytes",
         {4000, std::chrono::seconds(60)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().setFault("files/data.bin", c.fault);
        const auto target = oldTarget();
        const auto start = std::chrono::steady_clock::now();
        auto handle = gf_newCurlHandle();
        EXPECT_FALSE(gf_downloadFile(handle.get(), server().downloadBase() + "files/data.bin", target, true, c.cap));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
        EXPECT_EQ(test::readBytes(target), "old content");
        EXPECT_EQ(workTree(), std::set<std::string>{"data.bin"});
        EXPECT_TRUE(logContains(c.logPart));
    }
}

TEST_F(TransferTest, NoTransferForANullHandleOrATargetThatCannotBeCreated) {
    server().putFile("files/data.bin", "x");
    EXPECT_FALSE(gf_downloadFile(nullptr, server().downloadBase() + "files/data.bin", inWork("a.bin"), true));
    const auto target = inWork("missing folder/a.bin");
    EXPECT_FALSE(download("files/data.bin", target));
    EXPECT_TRUE(logHas("could not open output file: " + gf_pathToUtf8(target)));
    EXPECT_TRUE(server().requests().empty());
    EXPECT_TRUE(workTree().empty());
}

TEST_F(TransferTest, OnlyHttpsOrLoopbackHttpWithoutCredentialsIsAsked) {
    struct Case {
        std::string address;
        bool allowed;
    };
    const std::vector<Case> cases{
        {"https://updates.example.org/downloads/x", true},
        {"http://127.0.0.1:8080/x", true},
        {"http://127.10.0.3/x", true},
        {"http://localhost:1/x", true},
        {"http://[::1]:1/x", true},
        {"http://updates.example.org/x", false},
        {"http://127.0.0.1.example.org/x", false},
        {"http://128.0.0.1/x", false},
        {"ftp://127.0.0.1/x", false},
        {"file:///etc/passwd", false},
        {"https://user:secret@updates.example.org/x", false},
        {"https://user@updates.example.org/x", false},
        {"downloads/x", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(gf_isAllowedDownloadAddress(c.address), c.allowed) << c.address;
    EXPECT_FALSE(logContains("secret"));
    EXPECT_TRUE(logHas("download address refused, it holds a user name or password: "
                       "\"https://updates.example.org/x\""));

    // A refused address is not asked, even when the server is there.
    server().putFile("files/data.bin", "x");
    auto handle = gf_newCurlHandle();
    const std::string withCredentials = "http://user:secret@127.0.0.1:" + server().address().substr(17);
    EXPECT_FALSE(gf_downloadFile(handle.get(), withCredentials + "downloads/files/data.bin", inWork("a.bin"), true));
    EXPECT_TRUE(server().requests().empty());
    EXPECT_EQ(gf_addressForLog("https://u:p@host.example/a?b"), "https://host.example/a?b");
}

TEST_F(TransferTest, HttpsWithACertificateNobodyVouchesForIsRefused) {
    if (!tlsServer_->running()) GTEST_SKIP() << tlsServer_->whyNotRunning();
    tlsServer_->reset();
    tlsServer_->putFile("files/data.bin", "x");
    auto handle = gf_newCurlHandle();
    EXPECT_FALSE(gf_downloadFile(handle.get(), tlsServer_->downloadBase() + "files/data.bin", inWork("a.bin"), true));
    EXPECT_EQ(tlsServer_->requestCount("files/data.bin"), 0);  // ended in the handshake
    const std::string line = "download of " + tlsServer_->downloadBase() + "files/data.bin ";
#ifdef _WIN32
    // Checked again by the system's chain engine: wine's Schannel leaves the check out.
    EXPECT_TRUE(logContains(line + "failed: ") || logContains(line + "refused: the certificate is not trusted"));
#else
    EXPECT_TRUE(logContains(line + "failed: SSL certificate problem"));
#endif
    EXPECT_TRUE(workTree().empty());
}

TEST_F(TransferTest, AStopOrTheClosedWindowEndsATransferAtOnce) {
    server().putFile("files/data.bin", std::string(1000, 'x'));
    server().setFault("files/data.bin", {{"kind", "stall"}, {"seconds", 60}});
    for (std::atomic<bool>* flag : {&g_stopRequested, &g_userClosed}) {
        const auto target = oldTarget();
        std::thread stopper([flag] {
            std::this_thread::sleep_for(300ms);
            flag->store(true);
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(download("files/data.bin", target));
        const auto took = std::chrono::steady_clock::now() - start;
        stopper.join();
        flag->store(false);
        EXPECT_LT(took, 5s);  // not the server's 60 s, nor the 30 s low-speed limit
        EXPECT_EQ(test::readBytes(target), "old content");
        EXPECT_EQ(workTree(), std::set<std::string>{"data.bin"});
    }
    EXPECT_TRUE(logContains("ended: the program is stopping"));
}

TEST_F(TransferTest, ALongTransferShowsItsProgressOnTheMessageLineOnly) {
    TransferLimits limits = gf_transferLimits();
    limits.progressAfter = 300ms;
    limits.progressEvery = 200ms;
    gf_setTransferLimits(limits);
    server().putFile("files/slow.bin", std::string(3000, 'x'));
    server().setFault("files/slow.bin", {{"kind", "drip"}, {"bytes", 200}, {"interval", 0.1}});

    std::atomic<bool> done{false};
    bool ok = false;
    std::thread transfer([&] {
        ok = download("files/slow.bin", inWork("slow.bin"));
        done = true;
    });
    std::set<std::string> shown;
    while (!done) {
        shown.insert(gf_windowLines().message);
        std::this_thread::sleep_for(20ms);
    }
    transfer.join();
    EXPECT_TRUE(ok);
    shown.erase("");
    ASSERT_FALSE(shown.empty());
    for (const auto& line : shown) {
        EXPECT_TRUE(line.starts_with("Downloading slow.bin ... ") && line.ends_with("%")) << line;
    }
    EXPECT_GE(shown.size(), 2u);  // it moved on
    EXPECT_EQ(gf_windowLines().message, "");  // the line is free for the messages that follow
    EXPECT_FALSE(logContains("Downloading slow.bin"));
}

TEST_F(TransferTest, AVersionFileCountsByItsFirstLineInEitherForm) {
    struct Case {
        std::string text;
        Version expected;
    };
    const std::vector<Case> cases{
        {"10.9.4\r\n", {10, 9, 4}},
        {"{\"major\": 10, \"minor\": 10, \"patch\": 0}\n{\"major\": 99}\n", {10, 10, 0}},
        {"\n10.9.4\n", {}},
        {"", {}},
        {std::string(70 * 1024, '1'), {}},  // above the cap of a version file
    };
    for (const auto& c : cases) {
        server().putFile("release/version.json", c.text);
        auto handle = gf_newCurlHandle();
        EXPECT_EQ(gf_fetchRemoteVersion(handle.get(), server().downloadBase() + "release/version.json"), c.expected)
            << c.text.substr(0, 40);
        EXPECT_TRUE(workTree().empty());  // version.json read and deleted
    }
    server().removeFile("release/version.json");
    auto handle = gf_newCurlHandle();
    const std::string address = server().downloadBase() + "release/version.json";
    EXPECT_EQ(gf_fetchRemoteVersion(handle.get(), address), Version{});
    EXPECT_TRUE(logHas("===> downloading \"" + address + "\" failed"));
}

TEST_F(TransferTest, DownloadBaseFollowsTheServerAndTheSimulator) {
    const std::string base = server().downloadBase();
    EXPECT_EQ(gf_downloadBase(), base);
    EXPECT_EQ(gf_downloadBaseUrl(false), base + "MSFS2024/");
    EXPECT_EQ(gf_downloadBaseUrl(true), base + "MSFS/");
    gf_setUpdateSettings(server().settingsFor(work.path(), nullptr, true));
    EXPECT_EQ(gf_downloadBaseUrl(false), base + "MSFS/");

    UpdateSettings noSlash = server().settingsFor(work.path(), nullptr);
    std::string address = server().address();
    address.pop_back();
    noSlash.server = [address] { return " " + address + " "; };
    gf_setUpdateSettings(noSlash);
    EXPECT_EQ(gf_downloadBase(), base);

    gf_setUpdateSettings({});
    EXPECT_EQ(gf_downloadBase(), "");
    EXPECT_EQ(gf_downloadBaseUrl(true), "");
}

TEST_F(TransferTest, WithoutAnUpdateServerEveryStepOnlyLogsThatAndGoesOn) {
    UpdateSettings none = server().settingsFor(work.path(), &mySimaddonVersion);
    none.server = [] { return std::string(); };
    gf_setUpdateSettings(none);
    EXPECT_NO_THROW(lf_checkProgramUpdate());
    EXPECT_FALSE(lf_updateMySimaddon());
    EXPECT_FALSE(gf_updateDbase(inWork("dbase.xml")));
    EXPECT_FALSE(gf_updateAigRegcodes(inWork("AIG-regcodes.xml")));
    for (const char* step : {"program update", "mysimaddon update", "dbase download", "AIG-regcodes download"}) {
        EXPECT_TRUE(logHas(std::string("No update server set (UPDATE_SERVER): ") + step + " skipped")) << step;
    }
    EXPECT_FALSE(logContains("failed"));
    EXPECT_FALSE(logContains("?"));
    EXPECT_EQ(gf_windowLines().message, "");
    EXPECT_TRUE(server().requests().empty());
    EXPECT_TRUE(workTree().empty());
}

}  // namespace
}  // namespace skt
