#pragma once
// Questions the rest of the program asks of the aircraft database: the size
// category and half wing span of a model, and the record of a registration
// under the spellings it is written in (with or without its dash). They only
// read tables that are complete before any caller runs (service thread and
// scan tasks), so they take no lock.
#include "aircraftdb/aircraft_database.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skt {

// 2 Large, 3 Heavy, 1 Buzjets, 5 Rotorcraft, 4 HighPerf, tested in this
// order; 0 Light for any other code, the empty one included.
int gf_modelCategory(std::string_view model);
// From g_wingspans, else the average of the model's category.
double gf_halfWingSpanNm(std::string_view model);
// g_defaultHalfSpans from g_wingspans; a category without spans averages 0.
void lf_averageHalfSpans();

// The keys a registration is looked up under, in order: for five characters
// or more, not beginning with 'N' and without '-', "XX-rest" and "X-rest"
// first; always the registration itself last.
std::vector<std::string> gf_registrationCandidates(std::string_view registration);
// The record of key into result (replacing what it held); false, and result
// untouched, when the key is not in the table.
bool gf_findRegcodeEntry(std::optional<RegcodeEntry>& result, std::string_view key);
// The record of the first candidate found; none for an empty registration.
std::optional<RegcodeEntry> lf_lookUpRegistration(std::string_view registration);
std::string lf_operatorOfRegistration(std::string_view registration);
std::string lf_airlineOfRegistration(std::string_view registration);
std::string gf_modelOfRegistration(std::string_view registration);

// A private registration of the database (airline "PVT", 1 to 4 characters)
// written in the title, "" when none. Among several it answers the longest,
// then the smallest, the same in every run.
std::string lf_privateRegcodeInTitle(std::string_view title);
// Gathers the keys lf_privateRegcodeInTitle looks for; after every read.
void lf_collectPrivateRegcodes();

// Predicate over the items of a ThirdPartyEntry's airports: true when the item
// begins with the airport code; then the number from its fifth character on
// goes into count. An item without a readable number is logged, leaves count
// as it was and still matches.
class NumberAfterPrefix {
public:
    NumberAfterPrefix(std::string_view publisher, std::string_view code, int& count)
        : publisher_(publisher), code_(code), count_(&count) {}
    bool operator()(std::string_view item) const;

private:
    std::string publisher_;
    std::string code_;
    int* count_;
};
NumberAfterPrefix gf_numberAfterPrefix(std::string_view publisher, std::string_view code, int& count);

}  // namespace skt
