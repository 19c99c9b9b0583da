// The buckets are one array in bucket order (a counting sort of the added
// positions by the hash of their cell), so a build is two passes and a
// query reads a few short runs. Cells that share a bucket are told apart by
// the cell each entry keeps, and the chord test drops what lies in the right
// cells but out of reach before the caller's distance test.
#include "traffic/position_grid.h"

#include <algorithm>
#include <cmath>

namespace skt {

namespace {

// Rounding of the sphere's coordinates and of the haversine stays far below this.
constexpr double kMargin = 1.001;
// Cells no smaller than this keep the cell numbers small; a smaller reach
// only makes more candidates per cell.
constexpr double kSmallestCell = 1e-7;

std::uint64_t lf_mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

}  // namespace

void PositionGrid::begin(double reachNm) {
    reach_ = reachNm / kEarthRadiusNm * kMargin;
    cellSize_ = std::max(2.0 * reach_ * kMargin, kSmallestCell);
    pending_.clear();
    pendingHash_.clear();
}

bool PositionGrid::pointOf(LatLon position, Point& point) {
    if (!std::isfinite(position.lat) || !std::isfinite(position.lon)) return false;
    const double f = position.lat * kDegToRad, l = position.lon * kDegToRad;
    const double c = std::cos(f);
    point = Point{c * std::cos(l), c * std::sin(l), std::sin(f)};
    return true;
}

std::uint64_t PositionGrid::hashOf(std::int64_t cx, std::int64_t cy, std::int64_t cz) {
    return lf_mix(static_cast<std::uint64_t>(cx) * 0x9e3779b97f4a7c15ULL ^
                  static_cast<std::uint64_t>(cy) * 0xc2b2ae3d27d4eb4fULL ^
                  static_cast<std::uint64_t>(cz) * 0x165667b19e3779f9ULL);
}

void PositionGrid::add(std::size_t index, LatLon position) {
    Point p;
    if (!pointOf(position, p)) return;
    const Entry e{index, p, static_cast<std::int64_t>(std::floor(p.x / cellSize_)),
                  static_cast<std::int64_t>(std::floor(p.y / cellSize_)),
                  static_cast<std::int64_t>(std::floor(p.z / cellSize_))};
    pending_.push_back(e);
    // The bucket count is known only at the end: the full hash for now.
    pendingHash_.push_back(static_cast<std::size_t>(hashOf(e.cx, e.cy, e.cz)));
}

void PositionGrid::finish() {
    std::size_t buckets = 16;
    while (buckets < 2 * pending_.size()) buckets *= 2;
    mask_ = buckets - 1;
    starts_.assign(buckets + 1, 0);
    for (std::size_t& h : pendingHash_) {
        h &= mask_;
        ++starts_[h + 1];
    }
    for (std::size_t b = 0; b < buckets; ++b) starts_[b + 1] += starts_[b];
    entries_.resize(pending_.size());
    // Placed in the order added, so each bucket's run rises; starts_[b] ends
    // at the start of bucket b + 1 and is shifted back after.
    for (std::size_t k = 0; k < pending_.size(); ++k) entries_[starts_[pendingHash_[k]]++] = pending_[k];
    for (std::size_t b = buckets; b > 0; --b) starts_[b] = starts_[b - 1];
    starts_[0] = 0;
}

void PositionGrid::near(LatLon position, std::vector<std::size_t>& indices) const {
    indices.clear();
    Point p;
    if (entries_.empty() || !pointOf(position, p)) return;
    // Per axis the cell of the point and the neighbour on the side of the
    // cell's half the point lies in: the reach, half a cell, goes no farther.
    const auto axis = [this](double v, std::int64_t& cell, std::int64_t& step) {
        const double u = v / cellSize_;
        const double low = std::floor(u);
        cell = static_cast<std::int64_t>(low);
        step = u - low < 0.5 ? -1 : 1;
    };
    std::int64_t cx, cy, cz, sx, sy, sz;
    axis(p.x, cx, sx);
    axis(p.y, cy, sy);
    axis(p.z, cz, sz);
    const double reach2 = reach_ * reach_;
    for (int k = 0; k < 8; ++k) {
        const std::int64_t x = cx + ((k & 1) != 0 ? sx : 0);
        const std::int64_t y = cy + ((k & 2) != 0 ? sy : 0);
        const std::int64_t z = cz + ((k & 4) != 0 ? sz : 0);
        const std::size_t b = static_cast<std::size_t>(hashOf(x, y, z)) & mask_;
        for (std::size_t e = starts_[b]; e < starts_[b + 1]; ++e) {
            const Entry& entry = entries_[e];
            if (entry.cx != x || entry.cy != y || entry.cz != z) continue;
            const double dx = entry.point.x - p.x, dy = entry.point.y - p.y, dz = entry.point.z - p.z;
            if (dx * dx + dy * dy + dz * dz <= reach2) indices.push_back(entry.index);
        }
    }
    std::sort(indices.begin(), indices.end());
}

}  // namespace skt
