#pragma once
// Each liveries test runs as an aircraft-database test (a fresh program
// folder, Log.txt and database tables, no server asked), with the user's
// registration-code folder in place and no titles never to be used.
#include "liveries/regcode_files.h"
#include "support/dbase_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace skt {
inline void PrintTo(const RegcodeDefinition& definition, std::ostream* out) {
    *out << '{' << definition.title << ';';
    for (const auto& code : definition.regcodes) *out << code << ',';
    *out << (definition.special ? ";special}" : "}");
}
}  // namespace skt

namespace skt::test {

class LiveriesTest : public AircraftDbaseTest {
protected:
    void SetUp() override {
        AircraftDbaseTest::SetUp();
        std::filesystem::create_directories("input/my_regcodes");
        g_dontUseTitles.clear();
    }
    void TearDown() override {
        g_dontUseTitles.clear();
        AircraftDbaseTest::TearDown();
    }
};

}  // namespace skt::test
