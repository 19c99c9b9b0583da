// One [fltsim.N] section to at most one livery: each key's rule, the end
// rules by model category, the skipped and the reported sections.
#include "liveries/fltsim_section.h"
#include "scan_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

namespace skt::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One section at a time is handed to the section reader as a list of lines, without a file on
// disk; the path in the context serves the report texts. The model is set from outside for each
// call, because the end rules depend on its category. What a section gives shows in three places:
// the livery or nothing, the report collections, and the log. The context lives as long as the
// test and remembers the titles it has accepted, so calls in one test affect each other unless
// those titles are cleared.
class FltsimSectionTest : public ScanTest {
protected:
    void SetUp() override {
        ScanTest::SetUp();
        // The fixture's own set-up runs first. The 2 given here is the fifth field of each livery,
        // which the livery() helper below fills in to match.
        lf_initCfgScanContext(context_, std::filesystem::path("pkg") / "X" / "aircraft.cfg", 2);
    }
    // The lines are taken by value because the header is put in front of them; callers give only
    // the keys, and each section is therefore number 0 in the reports.
    std::optional<LiveryData> process(const std::string& model, std::vector<std::string> lines) {
        context_.model = model;
        lines.insert(lines.begin(), "[fltsim.0]");
        const auto found = lf_procesFltSimSection(context_, lines);
        if (!found) return std::nullopt;
        return found->livery;
    }
    const std::string& folder() const { return context_.folder; }
    const std::string& path() const { return context_.pathText; }

    CfgScanContext context_;
};

LiveryData livery(const char* airline, const char* model, const char* title, const char* regcode, bool cargo = false) {
    return LiveryData{airline, model, title, regcode, 2, cargo};
}

TEST_F(FltsimSectionTest, KeysAndEndRules) {
    struct Case {
        const char* name;
        std::string model;
        std::vector<std::string> lines;
        // Nothing here with no reports means the section was skipped silently; nothing with a
        // report means it was rejected.
        std::optional<LiveryData> result;
        std::vector<std::string> reports;  // with F for the folder and P for the path
    };
    // An X or C at the end of a four-letter airline is cut: DLHX becomes DLH, and ABCC becomes
    // ABC, which is still unknown and so reported. The light C172 then falls back to PVT. A
    // commented airline key counts as a second key when another line follows it, but comments and
    // empty lines at the end of the section are removed first, so there it does no harm. With no
    // airline, a registration known to the database supplies one (PHBXA gives KLM); otherwise
    // large and heavy models are rejected and light ones become PVT.
    const Case cases[] = {
            {"plain", "B738", {"title = \"T\" ; c", "icao_airline = \"KLM\"", "atc_id = \"PH-BXA\""},
             livery("KLM", "B738", "T", "PH-BXA"), {}},
            {"title trimmed", "B738", {"title = \"  T  \"", "icao_airline = KLM"}, livery("KLM", "B738", "T", ""), {}},
            {"Fenix skipped", "B738", {"title = \"A FenixA320 B\"", "icao_airline = KLM"}, std::nullopt, {}},
            {"PMDG 737 skipped", "B738", {"title = \"PMDG 737-800\"", "icao_airline = KLM"}, std::nullopt, {}},
            {"stub skipped", "B738", {"title = \"T-STUB\"", "icao_airline = KLM"}, std::nullopt, {}},
            {"lower stub kept", "B738", {"title = \"T-stub\"", "icao_airline = KLM"},
             livery("KLM", "B738", "T-stub", ""), {}},
            {"two titles", "B738", {"title = A", "title = B", "icao_airline = KLM"}, std::nullopt,
             {"F [fltsim.0] has more than one title key"}},
            {"empty title then title", "B738", {"title = \"\"", "title = B", "icao_airline = KLM"},
             livery("KLM", "B738", "B", ""), {}},
            {"X cut", "B738", {"title = T", "icao_airline = DLHX"}, livery("DLH", "B738", "T", ""), {}},
            {"C cut then invalid", "C172", {"title = T", "icao_airline = ABCC"}, livery("PVT", "C172", "T", ""),
             {"ABC          in P [fltsim.0]"}},
            {"ZZZZ generic", "B738", {"title = T", "icao_airline = ZZZZ", "atc_id = PH-BXA"},
             livery("ZZZ", "B738", "T", ""), {}},
            {"empty generic", "B738", {"title = T", "icao_airline = \"\""}, livery("ZZZ", "B738", "T", ""), {}},
            {"lower zzzz checked", "C172", {"title = T", "icao_airline = zzzz"}, livery("PVT", "C172", "T", ""),
             {"ZZZZ         in P [fltsim.0]"}},
            {"RFO silent", "B738", {"title = T", "icao_airline = RFO"}, std::nullopt, {}},
            {"invalid then valid airline", "B738", {"title = T", "icao_airline = QQQ", "icao_airline = KLM"},
             livery("KLM", "B738", "T", ""), {"QQQ          in P [fltsim.0]"}},
            {"second airline key", "B738", {"title = T", "icao_airline = KLM", "// icao_airline = DLH", "x=1"},
             std::nullopt, {"F [fltsim.0] has more than one icao_airline key"}},
            {"trailing comment removed first", "B738", {"title = T", "icao_airline = KLM", "// icao_airline = DLH", ""},
             livery("KLM", "B738", "T", ""), {}},
            {"comment cut", "B738", {"title = T", "icao_airline = KLM", "atc_id = PH-BXA ; tail"},
             livery("KLM", "B738", "T", "PH-BXA"), {}},
            {"two codes", "B738", {"title = T", "icao_airline = KLM", "atc_id = PH-BXA, PH-BXB"},
             livery("KLM", "B738", "T", ""), {}},
            {"wild card", "B738", {"title = T", "icao_airline = KLM", "atc_id = PH-B*A"},
             livery("KLM", "B738", "T", ""), {}},
            {"short code passed over", "B738", {"title = T", "icao_airline = KLM", "atc_id = NAVY", "atc_id = PH-BXA"},
             livery("KLM", "B738", "T", "PH-BXA"), {}},
            {"second atc_id", "B738", {"title = T", "icao_airline = KLM", "atc_id = PH-BXA", "atc_id=PH-BXB"},
             std::nullopt, {"F, [fltsim.0], has more than one atc_id key"}},
            {"atc_id_x is no second key", "B738",
             {"title = T", "icao_airline = KLM", "atc_id = PH-BXA", "atc_id_enable=1"},
             livery("KLM", "B738", "T", "PH-BXA"), {}},
            {"heavy without airline and code", "B744", {"title = T"}, std::nullopt,
             {"\"F\" \"[fltsim.0]\" has no airline and no regcode info"}},
            {"light private from title", "C172", {"title = \"Cessna D-EF\""}, livery("PVT", "C172", "Cessna D-EF", "D-EF"),
             {}},
            {"airline from the database", "B738", {"title = T", "atc_id = PHBXA"}, livery("KLM", "B738", "T", "PHBXA"),
             {}},
            {"unknown code of a large model", "B738", {"title = T", "atc_id = PH-ZZZ"}, std::nullopt,
             {"\"F\" \"[fltsim.0]\" has no airline and its regcode is not in my dbase (very old liv?)"}},
            {"unknown code of a light model", "C172", {"title = T", "atc_id = G-ABCD"},
             livery("PVT", "C172", "T", "G-ABCD"), {}},
            {"record without airline counts as unknown", "C172", {"title = T", "atc_id = N12345"},
             livery("PVT", "C172", "T", "N12345"), {}},
            {"cargo", "B744", {"title = T", "icao_airline = DHK", "atc_parking_types = \"cargo\""},
             livery("DHK", "B744", "T", "", true), {}},
            {"gate and cargo", "B744", {"title = T", "icao_airline = DHK", "atc_parking_types = \"GATE, CARGO\""},
             livery("DHK", "B744", "T", ""), {}},
            {"second parking key", "B744",
             {"title = T", "icao_airline = DHK", "atc_parking_types = CARGO", "; atc_parking_types=GATE"}, std::nullopt,
             {"F [fltsim.0] has more than one atc_parking_types key"}},
            {"missing title", "B738", {"icao_airline = KLM"}, std::nullopt, {"F [fltsim.0] misses title"}},
    };
    for (const auto& c : cases) {
        lf_clearScanCollections();
        // Most rows use the title T. The titles are kept in the context, which the call above
        // cannot reach, so without this the second T would be refused as already existing.
        context_.fileTitles.clear();
        EXPECT_EQ(process(c.model, c.lines), c.result) << c.name;
        std::vector<std::string> expected;
        for (std::string line : c.reports) {
            // The P is the fifth character of the text searched for, hence the offset of 4. The
            // blanks around it keep a P inside a code or a word from being replaced.
            if (const auto at = line.find(" in P "); at != std::string::npos) line.replace(at + 4, 1, path());
            // Only an F that opens the line, with or without a quote before it, stands for the
            // folder. An F further on belongs to the message.
            if (line.starts_with("F") || line.starts_with("\"F")) line.replace(line.find('F'), 1, folder());
            expected.push_back(line);
        }
        // Texts, number and order must all agree, so a row without reports also proves that
        // nothing was filed.
        EXPECT_EQ(allReports(), expected) << c.name;
    }
}

TEST_F(FltsimSectionTest, LogLinesOfRefusedRegistrations) {
    // The four titles differ because the context is not cleared between calls; a repeated title
    // would be refused. Only the log matters here, so the returned liveries are ignored.
    process("B738", {"title = T", "icao_airline = KLM", "atc_id = \"PH-B*A\""});
    process("B738", {"title = U", "icao_airline = KLM", "atc_id = \"PH-BXA,,PH-BXB\""});
    // PH-ABCDEFGHIJK has 14 characters, two more than the 12 allowed.
    process("B738", {"title = V", "icao_airline = KLM", "atc_id = \"PH-ABCDEFGHIJK\""});
    // The value starts with the comment sign, so nothing is left of the registration once the
    // comment is cut.
    process("B738", {"title = W", "icao_airline = KLM", "atc_id = \";PHBXA\""});
    EXPECT_THAT(logLines(), ElementsAre("===> T PH-B*A wild cards no longer supported, atc_id skipped ",
                                        "empty regcode in U PH-BXA,,PH-BXB",
                                        "regcode: PH-ABCDEFGHIJK, has more than 12 chars or contains UTF16 chars in "
                                        "\"V\"?",
                                        "invalid atc_id= ==> in: W"));
}

TEST_F(FltsimSectionTest, StubKeptWhenSuppressionIsOff) {
    // The table above runs with suppression on, where the same title gives nothing.
    g_SUPPRESS_STUB.current = false;
    EXPECT_EQ(process("B738", {"title = T-STUB", "icao_airline = KLM"}), livery("KLM", "B738", "T-STUB", ""));
}

TEST_F(FltsimSectionTest, DontUseTitleAndTitleTakenInTheSameFile) {
    g_dontUseTitles = {"Never"};
    EXPECT_EQ(process("B738", {"title = Never", "icao_airline = KLM"}), std::nullopt);
    EXPECT_THAT(allReports(), IsEmpty());
    EXPECT_TRUE(process("B738", {"title = Twice", "icao_airline = KLM"}));
    // The title alone decides: another airline does not make the section a different livery. The
    // first one stays, and the second is reported.
    EXPECT_EQ(process("B738", {"title = Twice", "icao_airline = DLH"}), std::nullopt);
    EXPECT_THAT(g_incompleteSections.snapshot(), ElementsAre(folder() + " [fltsim.0] title \"Twice\" already exists"));
    // The file's titles are its own; the scan's set is filled at collection.
    EXPECT_FALSE(g_liveryTitlesTaken.contains("Twice"));
}

}  // namespace
}  // namespace skt::test
