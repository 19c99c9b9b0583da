/*
 * Answers questions about models and registrations from the tables the database read has filled.
 * Registration queries go through lf_lookUpRegistration, which tries the spellings from
 * gf_registrationCandidates in turn and copies the first record found. Span queries fall back from
 * the model's own span to the average of its category. The averages and the private key list are
 * derived, so they must be rebuilt when their source tables change.
 */
#include "aircraftdb/dbase_lookups.h"

#include "common/log.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <stdexcept>

namespace skt {
namespace {

// The private keys of at most four characters, longest first, then in byte
// order: a title holding "D-EA" and "EA" answers "D-EA".
std::vector<std::string> g_privateRegcodes;

// What std::stoi does with the text, with the Windows library's error texts.
int lf_parseInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t firstDigit = i;
    constexpr long long kBeyond = static_cast<long long>(INT_MAX) + 2;  // stays beyond either end
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // The cap stops long digit runs from overflowing. It is INT_MAX + 2 because with INT_MAX +
        // 1 a negated overflow would equal INT_MIN and pass as valid.
        value = std::min(value * 10 + (text[i] - '0'), kBeyond);
    }
    if (i == firstDigit) throw std::invalid_argument("invalid stoi argument");
    if (negative) value = -value;
    if (value > INT_MAX || value < INT_MIN) throw std::out_of_range("stoi argument out of range");
    return static_cast<int>(value);
}

}  // namespace

int gf_modelCategory(std::string_view model) {
    if (model.empty()) return 0;
    const auto in = [model](const CodeSet& set) { return set.find(model) != set.end(); };
    // The first match decides, so a model listed as both large and heavy is category 2.
    if (in(g_dbaseLargeModels)) return 2;
    if (in(g_dbaseHeavyModels)) return 3;
    if (in(g_dbaseBuzjetModels)) return 1;
    if (in(g_dbaseRotorcraftModels)) return 5;
    if (in(g_dbaseHighPerformanceModels)) return 4;
    return 0;
}

double gf_halfWingSpanNm(std::string_view model) {
    if (const auto found = g_wingspans.find(model); found != g_wingspans.end()) return found->second;
    return g_defaultHalfSpans[static_cast<std::size_t>(gf_modelCategory(model))];
}

void lf_averageHalfSpans() {
    std::array<double, 6> sums{};
    std::array<int, 6> counts{};
    // Models in no size set are averaged under index 0. Two heavy models of 0.016 and 0.018 nm
    // give index 3 the value 0.017, which a heavy model without a span then gets.
    for (const auto& [model, halfSpan] : g_wingspans) {
        const auto category = static_cast<std::size_t>(gf_modelCategory(model));
        sums[category] += halfSpan;
        ++counts[category];
    }
    for (std::size_t c = 0; c < g_defaultHalfSpans.size(); ++c) {
        g_defaultHalfSpans[c] = counts[c] == 0 ? 0.0 : sums[c] / counts[c];
    }
}

std::vector<std::string> gf_registrationCandidates(std::string_view registration) {
    std::vector<std::string> candidates;
    candidates.reserve(3);
    // "GABCD" gives "GA-BCD", "G-ABCD" and "GABCD", tried in that order. A leading 'N', an
    // existing hyphen or fewer than five characters leaves only the text itself.
    if (registration.size() >= 5 && registration.front() != 'N' && registration.find('-') == std::string_view::npos) {
        candidates.push_back(std::string(registration.substr(0, 2)) + '-' + std::string(registration.substr(2)));
        candidates.push_back(std::string(registration.substr(0, 1)) + '-' + std::string(registration.substr(1)));
    }
    candidates.emplace_back(registration);
    return candidates;
}

bool gf_findRegcodeEntry(std::optional<RegcodeEntry>& result, std::string_view key) {
    const auto found = g_dbaseRegcodes.find(key);
    if (found == g_dbaseRegcodes.end()) return false;
    result = found->second;
    return true;
}

std::optional<RegcodeEntry> lf_lookUpRegistration(std::string_view registration) {
    std::optional<RegcodeEntry> found;
    // The table may hold a record under an empty key, which must not answer for a missing
    // registration.
    if (registration.empty()) return found;
    for (const auto& key : gf_registrationCandidates(registration)) {
        if (gf_findRegcodeEntry(found, key)) break;
    }
    return found;
}

// An unknown registration and a record without an operator both give an empty string; the two
// functions below work alike.
std::string lf_operatorOfRegistration(std::string_view registration) {
    const auto entry = lf_lookUpRegistration(registration);
    return entry ? entry->operatorCode : std::string();
}

std::string lf_airlineOfRegistration(std::string_view registration) {
    const auto entry = lf_lookUpRegistration(registration);
    return entry ? entry->airline : std::string();
}

std::string gf_modelOfRegistration(std::string_view registration) {
    const auto entry = lf_lookUpRegistration(registration);
    return entry ? entry->model : std::string();
}

void lf_collectPrivateRegcodes() {
    g_privateRegcodes.clear();
    for (const auto& [key, entry] : g_dbaseRegcodes) {
        // An empty key would be found in every title, so it is left out.
        if (entry.airline == "PVT" && !key.empty() && key.size() <= 4) g_privateRegcodes.push_back(key);
    }
    // Comparing the text after the length makes the order independent of the hash table's
    // iteration order.
    std::sort(g_privateRegcodes.begin(), g_privateRegcodes.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
}

std::string lf_privateRegcodeInTitle(std::string_view title) {
    for (const auto& key : g_privateRegcodes) {
        if (title.find(key) != std::string_view::npos) return key;
    }
    return {};
}

bool NumberAfterPrefix::operator()(std::string_view item) const {
    if (!item.starts_with(code_)) return false;
    try {
        // The number starts at index 4 whatever the length of code_: "EHAM123" gives 123. A bad
        // number is logged and leaves the count as it was, but the item still counts as a match.
        if (item.size() < 4) throw std::out_of_range("invalid string position");
        *count_ = lf_parseInt(item.substr(4));
    } catch (const std::exception& error) {
        gf_logMarkedF("{} {} {} {}", publisher_, code_, item, error.what());
    }
    return true;
}

NumberAfterPrefix gf_numberAfterPrefix(std::string_view publisher, std::string_view code, int& count) {
    return NumberAfterPrefix(publisher, code, count);
}

}  // namespace skt
