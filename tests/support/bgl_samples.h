/*
 * Builds five files that step through the layouts: one airport, two airports with a foreign record
 * between them, separate subsections, a late unaligned table, and a table shared by two sections.
 * Each later layout is a changed copy of an earlier one.
 */
#pragma once
// A few BGL files of every layout the writer makes: the seeds of the fuzz
// target and of the random-mutation test.
#include "support/bgl_writer.h"

#include <string>
#include <vector>

namespace skt::test {

inline std::vector<std::string> bglSampleFiles() {
    const std::vector<BglParking> stands = {
        {10, 1, 12, 20.0F, 90.0F, 51.47, -0.45, 0},  {10, 5, 12, 30.0F, 0.0F, 51.471, -0.451, 2},
        {12, 8, 5, 25.0F, 180.0F, 51.472, -0.452, 1}, {0, 14, 7, 15.0F, 45.0F, 51.473, -0.453, 0},
    };
    const auto egll = bglAirport("EGLL", 25000,
                                 {bglHelipad(51.48, -0.46, 20.0F), bglParkingRecord(stands), bglHelipad(51.49, -0.47, 10.0F)});
    const auto eddf = bglAirport("EDDF", 100000, {bglParkingRecord({stands[0], stands[2]})});
    std::vector<std::string> files;
    files.push_back(bglFileOf({egll}));
    files.push_back(bglFileOf({egll, bglRecord(0x113, std::string(10, '\0')), eddf}));
    BglSection apart;
    apart.subsections = {{egll, 0, 0, -1}, {eddf, 0, 40, -1}};
    files.push_back(bglFile({apart}));
    BglSection after = apart;
    after.tableAfterRecords = true;
    // The table lands on an odd offset: 76 + 384 + 40 + 192 + 3 = 695.
    after.tableShift = 3;
    files.push_back(bglFile({after}));
    BglSection other;
    other.type = 0x25;
    other.subsections = {{std::string(32, '\x56'), 1, 0, -1}};
    BglSection shared = apart;
    // Index 1 is the place of apart in the list below, which must come before shared.
    shared.shareTableOf = 1;
    files.push_back(bglFile({other, apart, shared}));
    return files;
}

}  // namespace skt::test
