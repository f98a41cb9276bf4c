#pragma once
// A uniform grid over circles (creatures, shots) for hit queries that cost what is near, not
// what is on the field. Every query gives exactly the ids that testing every item with the
// predicates below would give, sorted by id, so a seeded run replays the same.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/math.h"

namespace velk {

// Whether angle `a` lies on the arc swept from `arc_start` over `sweep` radians, widened by
// `margin` on both sides (all in radians).
bool angle_in_swept_arc(double a, double arc_start, double sweep, double margin);

// The hit predicates of the grid's queries for one item (pos, radius); a brute-force scan with
// them gives the grid's answers. A negative reach (radius + shape size) meets nothing.
bool circle_meets_circle(Vec2 pos, double radius, Vec2 center, double query_radius);
bool circle_meets_segment(Vec2 pos, double radius, Vec2 a, Vec2 b, double half_width);
bool circle_in_swept_arc(Vec2 pos, double radius, Vec2 center, double reach, double arc_start,
                         double sweep, double half_width);

class SpatialGrid {
public:
    using Id = uint32_t;

    explicit SpatialGrid(double cell_size = 64.0);

    void clear();
    void insert(Id id, Vec2 pos, double radius);  // an id already present is moved
    void move(Id id, Vec2 pos, double radius);    // an absent id is inserted
    void remove(Id id);                           // an absent id is ignored
    bool contains(Id id) const;
    size_t size() const { return count_; }
    double cell_size() const { return cell_size_; }

    // Each fills `out` (cleared first) with the ids of items whose circle (pos, radius)
    // meets the shape, in ascending id order, exactly what testing every item would give.
    void query_circle(Vec2 center, double radius, std::vector<Id>& out) const;
    void query_segment(Vec2 a, Vec2 b, double half_width, std::vector<Id>& out) const;
    // The attack frame's swept-arc hit: items within `reach` (+ their radius) of `center`
    // whose angle passes the swept-arc test from `arc_start` over `sweep` radians with the
    // margin (half_width + item radius) / max(distance, 1).
    void query_swept_arc(Vec2 center, double reach, double arc_start, double sweep,
                         double half_width, std::vector<Id>& out) const;

private:
    struct Entry {
        Id id;
        Vec2 pos;
        double radius;
    };
    struct Bucket {
        uint64_t key = 0;  // the cell's
        std::vector<Entry> entries;
    };
    static constexpr uint32_t LOOSE = UINT32_MAX;  // `loose_`, not a cell's bucket
    static constexpr uint32_t CELLS_AHEAD = 128;   // cells made with the grid
    struct Place {
        uint32_t bucket;  // index in `buckets_`, or LOOSE
        uint32_t index;
    };
    // A slot of the cell table: open addressing with linear probing, so that cells come and go
    // as the field moves without allocating; the table grows only with the most cells held.
    struct Slot {
        uint64_t key = 0;
        uint32_t bucket = LOOSE;  // LOOSE: a free slot
    };
    struct CellRange {
        int64_t x0, y0, x1, y1;
    };

    // The key of the cell that holds an item; false for the loose list.
    bool cell_key_for(Vec2 pos, double radius, uint64_t& key) const;
    Bucket& bucket_at(uint32_t b) { return b == LOOSE ? loose_ : buckets_[b]; }
    size_t slot_of_key(uint64_t key) const;  // its slot, or the free slot where it would go
    const Bucket* find_bucket(int64_t cx, int64_t cy) const;
    uint32_t add_cell(uint64_t key);
    void drop_cell(uint64_t key);
    void grow_table();
    void erase_at(Place place);
    // Cells of points within `reach` of the box [lo, hi]; false when the range is not worth
    // walking (non-finite, or more cells than are occupied).
    bool cell_range(Vec2 lo, Vec2 hi, double reach, CellRange& range) const;

    template <class Hit>
    void collect_range(const CellRange& range, const Hit& hit, std::vector<Id>& out) const;
    template <class Hit>
    void collect_all(const Hit& hit, std::vector<Id>& out) const;

    double cell_size_;
    double inv_cell_size_;
    std::vector<Slot> table_;  // a power of two in size, at most half full
    size_t cells_ = 0;         // occupied cells (each holds at least one item)
    // Buckets by index; an emptied cell's bucket goes to `free_buckets_` with its capacity.
    std::vector<Bucket> buckets_;
    std::vector<uint32_t> free_buckets_;
    // Items too large for one cell, or placed where no cell can be computed: tested by every query.
    Bucket loose_;
    // Where each item is, by id: a list indexed by the id for the small ids (the field's slots),
    // so that items coming and going allocate nothing once the list has grown to the largest
    // id; larger ids, which no caller uses yet, in a map.
    static constexpr Id DENSE_IDS = 1u << 16;
    static constexpr uint32_t ABSENT = LOOSE - 1;  // a `where_` place without an item
    Place* find_place(Id id);
    const Place* find_place(Id id) const;
    Place& place_for(Id id, bool& fresh);
    void forget(Id id);
    std::vector<Place> where_;
    std::unordered_map<Id, Place> far_;
    size_t count_ = 0;
};

}  // namespace velk
