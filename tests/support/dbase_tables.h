#pragma once
// A small aircraft database put straight into the database's tables, for the
// tests of the code that asks it (traffic's categories, half spans and
// registrations): the tables the reader fills, and what the reader derives
// from them (the largest half span, the categories' average spans, the
// private registrations), so the database's own questions answer as they do
// after a read.
#include "aircraftdb/regcode_entry.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace skt::test {

struct DbaseModel {
    std::string model;
    int category = 0;                   // 0 Light, 1 Buzjets, 2 Large, 3 Heavy, 4 HighPerf, 5 Rotorcraft
    std::optional<double> halfSpanNm;   // none: the average of its category
};

// Empties the database, then holds these models (every one a valid model)
// and registrations.
void fillDbase(const std::vector<DbaseModel>& models,
               const std::vector<std::pair<std::string, RegcodeEntry>>& registrations = {});
// One more registration record, replacing one of that key.
void addDbaseRegistration(const std::string& key, RegcodeEntry entry);

}  // namespace skt::test
