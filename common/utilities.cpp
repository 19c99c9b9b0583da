#include "common/utilities.h"

#include "common/ascii_case.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <type_traits>
#include <utility>

namespace skt {

std::atomic<bool> g_randomEnabled{true};

namespace {

std::uint32_t lf_seedRandomEngine() {
    std::random_device device;
    return static_cast<std::uint32_t>(device());
}

// One engine per thread, created on the thread's first draw. Nothing with a
// destructor may be thread_local: the Windows build frees a thread's
// thread-local storage before the destructors of its objects run.
static_assert(std::is_trivially_destructible_v<std::mt19937>);
std::mt19937& lf_randomEngine() {
    thread_local std::mt19937 g_randomEngine{lf_seedRandomEngine()};
    return g_randomEngine;
}

// Successive reads up to the separator: no pieces for an empty text and no
// empty last piece after a trailing separator.
template <typename Container>
Container lf_split(std::string_view text, char separator, std::size_t reserve) {
    Container pieces;
    if constexpr (requires { pieces.reserve(reserve); }) pieces.reserve(reserve);
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto end = std::min(text.find(separator, pos), text.size());
        pieces.push_back(gf_trim(text.substr(pos, end - pos)));
        pos = end + 1;
    }
    return pieces;
}

constexpr std::array<std::pair<int, std::string_view>, 49> kWinsockErrors{{
        {10004, "Interrupted system call"},
        {10009, "Bad file number"},
        {10013, "Permission denied"},
        {10014, "Bad address"},
        {10022, "Invalid argument"},
        {10024, "Too many open sockets"},
        {10035, "Operation would block"},
        {10036, "Operation now in progress"},
        {10037, "Operation already in progress"},
        {10038, "Socket operation on non-socket"},
        {10039, "Destination address required"},
        {10040, "Messenger too long"},
        {10041, "Protocol wrong type for socket"},
        {10042, "Bad protocol option"},
        {10043, "Protocol not supported"},
        {10044, "Socket type not supported"},
        {10045, "Operation not supported on socket"},
        {10046, "Protocol family not supported"},
        {10047, "Address family not supported"},
        {10048, "Address already in use"},
        {10049, "Can't assign requested address"},
        {10050, "Network is down"},
        {10051, "Network is unreachable"},
        {10052, "Net connection reset"},
        {10053, "Software caused connection abort"},
        {10054, "Connection reset by peer"},
        {10055, "No buffer space available"},
        {10056, "Socket is already connected"},
        {10057, "Socket is not connected"},
        {10058, "Can't send numLines socket shutdown"},
        {10059, "Too many references, can't splice"},
        {10060, "Connection timed out"},
        {10061, "Connection refused"},
        {10062, "Too many levels of symbolic links"},
        {10063, "File name too long"},
        {10064, "Host is down"},
        {10065, "No route to host"},
        {10066, "Directory not empty"},
        {10067, "Too many processes"},
        {10068, "Too many users"},
        {10069, "Disc quota exceeded"},
        {10070, "Stale NFS file handle"},
        {10071, "Too many levels of remote in path"},
        {10091, "Network system is unavailable"},
        {10092, "Winsock version out of range"},
        {10093, "WSAStartup not yet called"},
        {10101, "Graceful shutdown in progress"},
        {11001, "Host not found"},
        {11004, "No host data of that type was found"},
}};

}  // namespace

std::int64_t gf_randomIndex(std::int64_t n) {
    if (!g_randomEnabled.load() || n < 2) return 0;
    return static_cast<std::int64_t>(lf_randomEngine()() % static_cast<std::uint64_t>(n));
}

std::uint32_t gf_randomDraw() { return static_cast<std::uint32_t>(lf_randomEngine()()); }

void gf_shuffleStrings(std::vector<std::string>& strings) {
    if (!g_randomEnabled.load() || strings.size() < 2) return;
    std::shuffle(strings.begin(), strings.end(), lf_randomEngine());
}

double gf_randomizeByPercent(double value, double percent) {
    const auto r = lf_randomEngine()();
    const double spread = percent > 0 ? value * percent / 100 : 0.0;
    return r % 2 == 0 ? value + spread : value - spread;
}

void gf_seedRandomEngineForTesting(std::uint32_t seed) { lf_randomEngine().seed(seed); }

std::string gf_trim(std::string_view text) {
    const auto first = text.find_first_not_of(kBlankSet);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kBlankSet);
    return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string> gf_splitBySemicolon(std::string_view text) {
    return lf_split<std::vector<std::string>>(text, ';', 16);
}

std::vector<std::string> gf_splitByComma(std::string_view text) {
    return lf_split<std::vector<std::string>>(text, ',', 24);
}

std::list<std::string> gf_splitByCommaToList(std::string_view text) {
    return lf_split<std::list<std::string>>(text, ',', 0);
}

void gf_tidyCommaList(std::string& text) {
    if (text.find_first_of(kBlankSet) == std::string::npos) return;
    std::string tidy;
    tidy.reserve(text.size());
    bool first = true;
    for (const auto& piece : gf_splitByComma(text)) {
        if (!first) tidy += ',';
        tidy += piece;
        first = false;
    }
    text = std::move(tidy);
}

std::string gf_textBetweenQuotes(std::string_view text) {
    const auto open = text.find('"');
    if (open == std::string_view::npos) return std::string(text);
    const auto close = text.find('"', open + 1);
    if (close == std::string_view::npos) return {};
    return std::string(text.substr(open + 1, close - open - 1));
}

std::string gf_splitAtColon(std::string_view text, std::string& second) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) {
        second.clear();
        return std::string(text);
    }
    const auto rest = text.substr(colon + 1);
    if (rest.find(':') == std::string_view::npos) second = std::string(rest);
    return std::string(text.substr(0, colon));
}

bool gf_equalsUpperCase(std::string_view text, std::string_view other) {
    if (text.size() != other.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != gf_asciiUpper(other[i])) return false;
    }
    return true;
}

bool gf_isStarredName(std::string_view name, std::string_view text) {
    return text.size() == name.size() + 1 && text.back() == '*' && text.substr(0, name.size()) == name;
}

std::string gf_formatOneDecimal(float value) {
    if (value == std::trunc(value)) return fmt::format("{:.0f}", value);
    return fmt::format("{:.1F}", value);
}

std::string gf_winsockErrorText(int code) {
    const auto it = std::find_if(kWinsockErrors.begin(), kWinsockErrors.end(),
                                 [code](const auto& entry) { return entry.first == code; });
    return fmt::format("{} {}", code, it != kWinsockErrors.end() ? it->second : "Unknown errror code");
}

}  // namespace skt
