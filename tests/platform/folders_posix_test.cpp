// The XDG mapping of the shell folders exists in the native build only.
#ifndef _WIN32
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace skt::platform {
namespace {

// Sets or clears an environment variable for one test and restores it.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~EnvVar() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(XdgFoldersTest, VariablesWinOverHomeDefaults) {
    EnvVar home("HOME", "/home/j\xC3\xB6rg");
    {
        EnvVar config("XDG_CONFIG_HOME", nullptr);
        EnvVar data("XDG_DATA_HOME", "");
        EXPECT_EQ(knownFolder(kCsidlAppData), u"/home/j\u00F6rg/.config");
        EXPECT_EQ(knownFolder(kCsidlLocalAppData), u"/home/j\u00F6rg/.local/share");
    }
    {
        EnvVar config("XDG_CONFIG_HOME", "/cfg");
        EnvVar data("XDG_DATA_HOME", "relative/ignored");
        EXPECT_EQ(knownFolder(kCsidlAppData), u"/cfg");
        EXPECT_EQ(knownFolder(kCsidlLocalAppData), u"/home/j\u00F6rg/.local/share");
    }
}

TEST(XdgFoldersTest, NoHomeOrNonUtf8GivesEmpty) {
    EnvVar config("XDG_CONFIG_HOME", nullptr);
    {
        EnvVar home("HOME", nullptr);
        EXPECT_TRUE(knownFolder(kCsidlAppData).empty());
    }
    EnvVar home("HOME", "/home/\xFF");
    EXPECT_TRUE(knownFolder(kCsidlAppData).empty());
}

}  // namespace
}  // namespace skt::platform
#endif
