#pragma once
// One input of the BGL reader's fuzzing, shared by the libFuzzer target and
// the bounded random-mutation test: walk the bytes as a file image in both
// simulator modes and read the stands of every airport record found. Only
// the reader's own out-of-range error may leave the reader; anything else
// (a crash, a sanitizer report, another exception) is a fault.
#include "airportdata/bgl_records.h"

#include <cstddef>
#include <stdexcept>
#include <string>

namespace skt::test {

// The number of airport records whose stands were read.
inline int runBglInput(const unsigned char* data, std::size_t size) {
    const BglImage image(data, size);
    int airports = 0;
    BglLog log;
    log.scanLog = [](const std::string&) {};
    for (const bool msfs2020 : {true, false}) {
        BglWalkHandlers handlers;
        handlers.airport = [&](std::uint64_t record, std::int32_t recordSize, const std::string&) {
            BglAirportStands stands;
            try {
                lf_readAirportStands(image, record, recordSize, "Fuzz", "fuzz.bgl", stands, log);
                ++airports;
            } catch (const std::out_of_range&) {
            }
        };
        handlers.unrecognisedAirport = [] {};
        try {
            lf_walkAirportRecords(image, msfs2020, handlers);
        } catch (const std::out_of_range&) {
        }
    }
    return airports;
}

}  // namespace skt::test
