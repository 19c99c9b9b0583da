// The standard conversions, with the error texts of the Windows library.
#include "stands/number_texts.h"

#include <stdexcept>
#include <string>

namespace skt {
namespace {

template <typename Convert>
auto lf_convert(std::string_view text, const char* invalid, const char* range, Convert convert) {
    const std::string copy(text);
    try {
        return convert(copy);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument(invalid);
    } catch (const std::out_of_range&) {
        throw std::out_of_range(range);
    }
}

}  // namespace

int lf_stoi(std::string_view text) {
    return lf_convert(text, "invalid stoi argument", "stoi argument out of range",
                      [](const std::string& s) { return std::stoi(s); });
}

float lf_stof(std::string_view text) {
    return lf_convert(text, "invalid stof argument", "stof argument out of range",
                      [](const std::string& s) { return std::stof(s); });
}

double lf_stod(std::string_view text) {
    return lf_convert(text, "invalid stod argument", "stod argument out of range",
                      [](const std::string& s) { return std::stod(s); });
}

}  // namespace skt
