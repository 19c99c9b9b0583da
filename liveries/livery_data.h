#pragma once
// One installed livery as the scan finds it, and the scan's list of them. The
// scan tasks build the records; the walk collects them into g_liveries in the
// order it found their files, and the cache and the livery index carry them on.
//
// A title becomes one livery only. Each task keeps the titles of its own file
// (the first section with a title wins inside a file); across files the walk
// reserves the titles in g_liveryTitlesTaken as it collects, in walk order, so
// the same file wins in every run whatever order the tasks finish in.
#include <mutex>
#include <optional>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace skt {

inline constexpr std::string_view g_genericAirline = "ZZZ";
inline constexpr std::string_view g_privateAirline = "PVT";

struct LiveryData {
    std::string airline;  // ICAO airline; "ZZZ" generic, "PVT" private
    std::string model;    // ICAO type, the same for all liveries of one file
    std::string title;    // the simulator's name of the livery
    std::string regcode;  // one registration, or empty
    int priority = 0;     // of the livery folder, 1..10; 0 when read from the cache
    bool cargo = false;

    bool operator==(const LiveryData&) const = default;
};

// A set of titles that several threads reserve in.
class TitleReservations {
public:
    // true when the title was not yet reserved (and now is).
    bool reserve(std::string_view title);
    bool contains(std::string_view title) const;
    void clear();
    std::size_t size() const;

private:
    // Hashed: the scan's tens of thousands of titles share long prefixes, so
    // an ordered set compares them byte by byte at every level.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view title) const noexcept { return std::hash<std::string_view>{}(title); }
    };
    mutable std::mutex mutex_;
    std::unordered_set<std::string, Hash, std::equal_to<>> titles_;
};

// Titles that became liveries during the current scan.
extern TitleReservations g_liveryTitlesTaken;

// The scan list: filled by the walk or the cache reader, in collection order.
extern std::vector<LiveryData> g_liveries;

// Each task kind words its report of a title already taken in its own way.
enum class TitleTakenWording { ordinary, ivao };

// A livery found by a task, with what the report needs when its title is
// already taken by a file collected earlier. That is rare, so the line is made
// only then (lf_titleTakenReport): the folder is the file's, and the header
// line is short enough to be kept without an allocation of its own.
struct ScannedLivery {
    LiveryData livery;
    std::string header;  // the section's [fltsim.N] line
    TitleTakenWording wording = TitleTakenWording::ordinary;
};
using ScanTaskResult = std::vector<ScannedLivery>;

// ordinary: "{} {} title \"{}\" already exists"; ivao: "{} {} title already
// exists: {}" (folder, header, title).
std::string lf_titleTakenReport(TitleTakenWording wording, std::string_view folder, std::string_view header,
                                std::string_view title);

// The record of the six values when the title is new in titles; none when
// another section already reserved it.
std::optional<LiveryData> lf_makeLiveryData(int priority, std::string_view airline, std::string_view model, bool cargo,
                                            std::string_view title, std::string_view regcode,
                                            TitleReservations& titles);

}  // namespace skt
