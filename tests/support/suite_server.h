#pragma once
// A test fixture with one stand-in update server for its whole suite: started
// before the suite's first test opens any file (under wine a file open while
// the server starts loses its later lines, see update_server.h) and saving a
// start per test. Each test finds the server reset and skips when it does not
// run; the base fixture is set up and torn down only around a test that runs.
// A fixture's own SetUp calls this one first and returns when IsSkipped().
#include "support/update_server.h"

#include <gtest/gtest.h>

#include <memory>

namespace skt::test {

template <typename Base = ::testing::Test>
class SuiteServerTest : public Base {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<UpdateServer>(); }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        if (!server_->running()) GTEST_SKIP() << server_->whyNotRunning();
        server_->reset();
        Base::SetUp();
    }
    void TearDown() override {
        if (server_->running()) Base::TearDown();
    }

    static UpdateServer& server() { return *server_; }

    static inline std::unique_ptr<UpdateServer> server_;
};

}  // namespace skt::test
