#pragma once
// One entry of the aircraft database's registration table: admission
// completes a live aircraft's airline (or its operator), model and cargo flag
// from it.
#include <string>

namespace skt {

// operatorCode holds the database's `opr` (the ICAO code of the operating
// airline), which replaces the airline when it is not empty.
struct RegcodeEntry {
    std::string airline;       // "PVT" for a private aircraft; may be empty
    std::string model;         // may be empty
    std::string operatorCode;  // may be empty
    bool cargo = false;

    bool operator==(const RegcodeEntry&) const = default;
};

}  // namespace skt
