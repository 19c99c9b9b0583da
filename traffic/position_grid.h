#pragma once
// Indices of positions by cell, for the once-a-second check of taxiing live
// aircraft against the static ones: comparing every pair grows with the
// product of the two counts, a grid with their sum. The cells are cubes over
// the points on the unit sphere, not degrees, so a position near a pole or
// across 180 degrees finds its neighbours as anywhere else: a chord is never
// longer than its arc, and a cell's edge is twice the reach, so every
// position within reach of a query lies in the 8 cells nearest the query.
// The grid keeps its storage from one build to the next, so after the first
// seconds it allocates nothing.
#include "common/geodesy.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace skt {

class PositionGrid {
public:
    // Starts a build: a query must find every position added within reachNm
    // (finite, not negative) of it.
    void begin(double reachNm);
    // Adds a position under its index; indices are added in rising order. A
    // position that is not finite is left out (it is near nothing).
    void add(std::size_t index, LatLon position);
    // Ends the build.
    void finish();
    // The indices of the positions whose chord to the position is within
    // reach, in rising order: a superset of those within reachNm along the
    // great circle; empty for a position that is not finite.
    void near(LatLon position, std::vector<std::size_t>& indices) const;

private:
    struct Point {
        double x, y, z;  // on the unit sphere
    };
    struct Entry {
        std::size_t index;
        Point point;
        std::int64_t cx, cy, cz;
    };
    static bool pointOf(LatLon position, Point& point);
    static std::uint64_t hashOf(std::int64_t cx, std::int64_t cy, std::int64_t cz);

    double reach_ = 0.0;     // chord length on the unit sphere
    double cellSize_ = 1.0;  // edge of a cell on the unit sphere
    std::size_t mask_ = 0;
    std::vector<Entry> pending_;
    std::vector<std::size_t> pendingHash_;
    std::vector<std::size_t> starts_;  // bucket b holds entries_[starts_[b] .. starts_[b + 1])
    std::vector<Entry> entries_;
};

}  // namespace skt
