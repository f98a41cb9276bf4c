#include "engine/spatial_grid.h"

#include <algorithm>
#include <cmath>

namespace velk {

namespace {

// Cells are indexed by 32-bit pairs; positions beyond this many cells go to the loose list.
constexpr double MAX_CELL = 1.0e9;

uint64_t cell_key(int64_t cx, int64_t cy) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32) |
           static_cast<uint64_t>(static_cast<uint32_t>(cy));
}

// Rounding slack for the cell ranges, so that an item the exact predicate accepts is never
// outside the cells walked (the predicates themselves are evaluated exactly as a scan would).
double slack(double magnitude) {
    return 1e-7 * (1.0 + std::abs(magnitude));
}

// Spreads neighbouring cells' keys over the table.
size_t mix(uint64_t key) {
    key ^= key >> 30;
    key *= 0xbf58476d1ce4e5b9ull;
    key ^= key >> 27;
    key *= 0x94d049bb133111ebull;
    key ^= key >> 31;
    return static_cast<size_t>(key);
}

}  // namespace

bool angle_in_swept_arc(double a, double arc_start, double sweep, double margin) {
    double d = std::fmod(a - arc_start, TAU);
    if (d < 0.0) d += TAU;
    return d <= sweep + margin || d >= TAU - margin;
}

bool circle_meets_circle(Vec2 pos, double radius, Vec2 center, double query_radius) {
    const double reach = radius + query_radius;
    return reach >= 0.0 && pos.distance_squared_to(center) <= reach * reach;
}

bool circle_meets_segment(Vec2 pos, double radius, Vec2 a, Vec2 b, double half_width) {
    const double reach = radius + half_width;
    if (!(reach >= 0.0)) return false;
    const Vec2 ab = b - a;
    const double len2 = ab.length_squared();
    double t = len2 > 0.0 ? (pos - a).dot(ab) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return pos.distance_squared_to(a + ab * t) <= reach * reach;
}

bool circle_in_swept_arc(Vec2 pos, double radius, Vec2 center, double reach, double arc_start,
                         double sweep, double half_width) {
    const Vec2 to = pos - center;
    const double d = to.length();
    if (!(d <= reach + radius)) return false;
    return angle_in_swept_arc(to.angle(), arc_start, sweep,
                              (half_width + radius) / std::max(d, 1.0));
}

SpatialGrid::SpatialGrid(double cell_size)
    : cell_size_(cell_size > 0.0 && std::isfinite(cell_size) ? cell_size : 64.0),
      inv_cell_size_(1.0 / cell_size_) {
    // Room for a full field's cells from the start (one creature a cell, each cell with room for
    // a small crowd): a field that spreads out later takes them without allocating.
    table_.resize(2 * CELLS_AHEAD);
    buckets_.resize(CELLS_AHEAD);
    for (Bucket& b : buckets_) b.entries.reserve(8);
    free_buckets_.reserve(CELLS_AHEAD);
    for (uint32_t b = CELLS_AHEAD; b-- > 0;) free_buckets_.push_back(b);
}

void SpatialGrid::clear() {
    // Buckets stay allocated so that refilling the grid next step allocates nothing.
    for (Slot& slot : table_) {
        if (slot.bucket == LOOSE) continue;
        for (const Entry& e : buckets_[slot.bucket].entries) forget(e.id);
        buckets_[slot.bucket].entries.clear();
        free_buckets_.push_back(slot.bucket);
        slot = Slot{};
    }
    cells_ = 0;
    for (const Entry& e : loose_.entries) forget(e.id);
    loose_.entries.clear();
    far_.clear();
    count_ = 0;
}

SpatialGrid::Place* SpatialGrid::find_place(Id id) {
    if (id < DENSE_IDS) return id < where_.size() && where_[id].bucket != ABSENT ? &where_[id] : nullptr;
    auto it = far_.find(id);
    return it == far_.end() ? nullptr : &it->second;
}

const SpatialGrid::Place* SpatialGrid::find_place(Id id) const {
    return const_cast<SpatialGrid*>(this)->find_place(id);
}

SpatialGrid::Place& SpatialGrid::place_for(Id id, bool& fresh) {
    if (Place* p = find_place(id)) {
        fresh = false;
        return *p;
    }
    fresh = true;
    ++count_;
    if (id >= DENSE_IDS) return far_[id];
    if (id >= where_.size())
        where_.resize(std::min<size_t>(DENSE_IDS, std::max<size_t>({size_t(id) + 1, where_.size() * 2, 256})),
                      Place{ABSENT, 0});
    return where_[id];
}

void SpatialGrid::forget(Id id) {
    if (id < DENSE_IDS) {
        if (id < where_.size()) where_[id] = Place{ABSENT, 0};
    } else {
        far_.erase(id);
    }
}

size_t SpatialGrid::slot_of_key(uint64_t key) const {
    const size_t mask = table_.size() - 1;
    for (size_t i = mix(key) & mask;; i = (i + 1) & mask)
        if (table_[i].bucket == LOOSE || table_[i].key == key) return i;
}

void SpatialGrid::grow_table() {
    std::vector<Slot> old(std::max<size_t>(64, table_.size() * 2));
    old.swap(table_);
    for (const Slot& s : old)
        if (s.bucket != LOOSE) table_[slot_of_key(s.key)] = s;
}

uint32_t SpatialGrid::add_cell(uint64_t key) {
    if ((cells_ + 1) * 2 > table_.size()) grow_table();
    size_t i = slot_of_key(key);
    if (table_[i].bucket != LOOSE) return table_[i].bucket;
    uint32_t b;
    if (!free_buckets_.empty()) {
        b = free_buckets_.back();
        free_buckets_.pop_back();
    } else {
        b = static_cast<uint32_t>(buckets_.size());
        buckets_.emplace_back();
        // Room for a small crowd at once: buckets are reused, so they stop growing soon.
        buckets_.back().entries.reserve(8);
        free_buckets_.reserve(buckets_.capacity());
    }
    buckets_[b].key = key;
    table_[i] = Slot{key, b};
    ++cells_;
    return b;
}

void SpatialGrid::drop_cell(uint64_t key) {
    const size_t mask = table_.size() - 1;
    size_t hole = slot_of_key(key);
    if (table_[hole].bucket == LOOSE) return;
    free_buckets_.push_back(table_[hole].bucket);
    table_[hole] = Slot{};
    --cells_;
    // Shift back the slots after the hole that probed past it, so every lookup still finds its
    // key before a free slot.
    for (size_t j = (hole + 1) & mask; table_[j].bucket != LOOSE; j = (j + 1) & mask) {
        const size_t home = mix(table_[j].key) & mask;
        const bool between = hole <= j ? hole < home && home <= j : hole < home || home <= j;
        if (between) continue;
        table_[hole] = table_[j];
        table_[j] = Slot{};
        hole = j;
    }
}

bool SpatialGrid::cell_key_for(Vec2 pos, double radius, uint64_t& key) const {
    // One cell per item: an item's radius never exceeds a cell, so a query widened by one
    // cell sees it. Larger items are few (bosses, zones) and are tested always.
    if (!(radius <= cell_size_)) return false;
    const double fx = std::floor(pos.x * inv_cell_size_);
    const double fy = std::floor(pos.y * inv_cell_size_);
    if (!(std::abs(fx) < MAX_CELL && std::abs(fy) < MAX_CELL)) return false;
    key = cell_key(static_cast<int64_t>(fx), static_cast<int64_t>(fy));
    return true;
}

const SpatialGrid::Bucket* SpatialGrid::find_bucket(int64_t cx, int64_t cy) const {
    if (cells_ == 0) return nullptr;
    const Slot& slot = table_[slot_of_key(cell_key(cx, cy))];
    return slot.bucket == LOOSE ? nullptr : &buckets_[slot.bucket];
}

void SpatialGrid::erase_at(Place place) {
    Bucket& bucket = bucket_at(place.bucket);
    std::vector<Entry>& entries = bucket.entries;
    if (place.index + 1 != entries.size()) {
        entries[place.index] = entries.back();
        find_place(entries[place.index].id)->index = place.index;
    }
    entries.pop_back();
    if (entries.empty() && place.bucket != LOOSE) drop_cell(bucket.key);
}

void SpatialGrid::insert(Id id, Vec2 pos, double radius) {
    uint64_t key = 0;
    const bool celled = cell_key_for(pos, radius, key);
    bool fresh = false;
    Place* at = &place_for(id, fresh);
    if (!fresh) {
        Place& place = *at;
        const bool same = celled ? place.bucket != LOOSE && buckets_[place.bucket].key == key
                                 : place.bucket == LOOSE;
        if (same) {  // still in its cell: updated in place
            bucket_at(place.bucket).entries[place.index] = Entry{id, pos, radius};
            return;
        }
        erase_at(place);
        at = find_place(id);  // the erase moved another item, never this one's place
    }
    const uint32_t target = celled ? add_cell(key) : LOOSE;
    std::vector<Entry>& entries = bucket_at(target).entries;
    *at = Place{target, static_cast<uint32_t>(entries.size())};
    entries.push_back(Entry{id, pos, radius});
}

void SpatialGrid::move(Id id, Vec2 pos, double radius) {
    insert(id, pos, radius);
}

void SpatialGrid::remove(Id id) {
    const Place* at = find_place(id);
    if (!at) return;
    const Place place = *at;
    forget(id);
    --count_;
    erase_at(place);
}

bool SpatialGrid::contains(Id id) const {
    return find_place(id) != nullptr;
}

bool SpatialGrid::cell_range(Vec2 lo, Vec2 hi, double reach, CellRange& range) const {
    const double pad = reach + slack(std::max({std::abs(lo.x), std::abs(lo.y), std::abs(hi.x),
                                               std::abs(hi.y), std::abs(reach)}));
    // No item sits in a cell beyond MAX_CELL, so the range is cut there.
    auto cell_of = [&](double v) {
        return std::clamp(std::floor(v * inv_cell_size_), -MAX_CELL - 1.0, MAX_CELL + 1.0);
    };
    const double x0 = cell_of(lo.x - pad), y0 = cell_of(lo.y - pad);
    const double x1 = cell_of(hi.x + pad), y1 = cell_of(hi.y + pad);
    const double cells = std::max(x1 - x0 + 1.0, 0.0) * std::max(y1 - y0 + 1.0, 0.0);
    // NaN fails this too: the caller then scans everything, which is exact whatever the input.
    if (!(cells <= static_cast<double>(cells_))) return false;
    range = CellRange{static_cast<int64_t>(x0), static_cast<int64_t>(y0), static_cast<int64_t>(x1),
                      static_cast<int64_t>(y1)};
    return true;
}

template <class Hit>
void SpatialGrid::collect_range(const CellRange& range, const Hit& hit,
                                std::vector<Id>& out) const {
    for (int64_t cy = range.y0; cy <= range.y1; ++cy) {
        for (int64_t cx = range.x0; cx <= range.x1; ++cx) {
            const Bucket* bucket = find_bucket(cx, cy);
            if (!bucket) continue;
            for (const Entry& e : bucket->entries)
                if (hit(e)) out.push_back(e.id);
        }
    }
}

template <class Hit>
void SpatialGrid::collect_all(const Hit& hit, std::vector<Id>& out) const {
    for (const Slot& slot : table_)
        if (slot.bucket != LOOSE)
            for (const Entry& e : buckets_[slot.bucket].entries)
                if (hit(e)) out.push_back(e.id);
}

void SpatialGrid::query_circle(Vec2 center, double radius, std::vector<Id>& out) const {
    out.clear();
    auto hit = [&](const Entry& e) { return circle_meets_circle(e.pos, e.radius, center, radius); };
    for (const Entry& e : loose_.entries)
        if (hit(e)) out.push_back(e.id);
    CellRange range{};
    if (!(radius + cell_size_ >= 0.0)) {
        // No item that fits a cell can reach the circle.
    } else if (cell_range(center, center, radius + cell_size_, range)) {
        collect_range(range, hit, out);
    } else {
        collect_all(hit, out);
    }
    std::sort(out.begin(), out.end());
}

void SpatialGrid::query_segment(Vec2 a, Vec2 b, double half_width, std::vector<Id>& out) const {
    out.clear();
    auto hit = [&](const Entry& e) {
        return circle_meets_segment(e.pos, e.radius, a, b, half_width);
    };
    for (const Entry& e : loose_.entries)
        if (hit(e)) out.push_back(e.id);
    const double reach = half_width + cell_size_;
    const Vec2 lo{std::min(a.x, b.x), std::min(a.y, b.y)};
    const Vec2 hi{std::max(a.x, b.x), std::max(a.y, b.y)};
    CellRange box{};
    if (!(reach >= 0.0)) {
        // No item that fits a cell can reach the segment.
    } else if (!cell_range(lo, hi, reach, box)) {
        collect_all(hit, out);
    } else {
        // Row by row, only the cells near the part of the segment that crosses the row's band:
        // a long diagonal beam walks a strip, not its bounding box.
        const double pad = reach + slack(std::max({std::abs(lo.x), std::abs(lo.y), std::abs(hi.x),
                                                   std::abs(hi.y), std::abs(reach)}));
        const Vec2 ab = b - a;
        for (int64_t cy = box.y0; cy <= box.y1; ++cy) {
            double xlo = lo.x, xhi = hi.x;
            if (ab.y != 0.0) {
                const double band_lo = static_cast<double>(cy) * cell_size_ - pad;
                const double band_hi = static_cast<double>(cy + 1) * cell_size_ + pad;
                double t0 = (band_lo - a.y) / ab.y, t1 = (band_hi - a.y) / ab.y;
                if (t0 > t1) std::swap(t0, t1);
                t0 = std::clamp(t0, 0.0, 1.0);
                t1 = std::clamp(t1, 0.0, 1.0);
                const double xa = a.x + ab.x * t0, xb = a.x + ab.x * t1;
                xlo = std::max(lo.x, std::min(xa, xb));
                xhi = std::min(hi.x, std::max(xa, xb));
            }
            const double fx0 = std::floor((xlo - pad) * inv_cell_size_);
            const double fx1 = std::floor((xhi + pad) * inv_cell_size_);
            const auto cx0 = static_cast<int64_t>(std::max(fx0, static_cast<double>(box.x0)));
            const auto cx1 = static_cast<int64_t>(std::min(fx1, static_cast<double>(box.x1)));
            collect_range(CellRange{cx0, cy, cx1, cy}, hit, out);
        }
    }
    std::sort(out.begin(), out.end());
}

void SpatialGrid::query_swept_arc(Vec2 center, double reach, double arc_start, double sweep,
                                  double half_width, std::vector<Id>& out) const {
    out.clear();
    auto hit = [&](const Entry& e) {
        return circle_in_swept_arc(e.pos, e.radius, center, reach, arc_start, sweep, half_width);
    };
    for (const Entry& e : loose_.entries)
        if (hit(e)) out.push_back(e.id);
    CellRange range{};
    if (!(reach + cell_size_ >= 0.0)) {
        // No item that fits a cell can be within reach.
    } else if (cell_range(center, center, reach + cell_size_, range)) {
        collect_range(range, hit, out);
    } else {
        collect_all(hit, out);
    }
    std::sort(out.begin(), out.end());
}

}  // namespace velk
