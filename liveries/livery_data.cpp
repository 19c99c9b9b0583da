/*
 * Keeps the sets of titles already used and builds a livery record only for a title that is new in
 * the set the caller passes. Each set has its own mutex, held for one call at a time.
 */
#include "liveries/livery_data.h"

#include <fmt/format.h>

namespace skt {

TitleReservations g_liveryTitlesTaken;
std::vector<LiveryData> g_liveries;

// Search and insertion share one lock, so of two threads with the same title just one gets true.
bool TitleReservations::reserve(std::string_view title) {
    std::lock_guard lock(mutex_);
    if (titles_.find(title) != titles_.end()) return false;
    titles_.emplace(title);
    return true;
}

bool TitleReservations::contains(std::string_view title) const {
    std::lock_guard lock(mutex_);
    return titles_.find(title) != titles_.end();
}

void TitleReservations::clear() {
    std::lock_guard lock(mutex_);
    titles_.clear();
}

std::size_t TitleReservations::size() const {
    std::lock_guard lock(mutex_);
    return titles_.size();
}

std::string lf_titleTakenReport(TitleTakenWording wording, std::string_view folder, std::string_view header,
                                std::string_view title) {
    if (wording == TitleTakenWording::ivao) return fmt::format("{} {} title already exists: {}", folder, header, title);
    return fmt::format("{} {} title \"{}\" already exists", folder, header, title);
}

std::optional<LiveryData> lf_makeLiveryData(int priority, std::string_view airline, std::string_view model, bool cargo,
                                            std::string_view title, std::string_view regcode,
                                            TitleReservations& titles) {
    // Reserving comes first: a refused title costs no string copies. An empty title is treated
    // like any other, so a second one is refused.
    if (!titles.reserve(title)) return std::nullopt;
    return LiveryData{std::string(airline), std::string(model), std::string(title), std::string(regcode), priority,
                      cargo};
}

}  // namespace skt
