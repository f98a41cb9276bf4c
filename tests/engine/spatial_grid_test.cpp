#include "engine/spatial_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <vector>

using namespace velk;
using Id = SpatialGrid::Id;

namespace {

struct Item {
    Vec2 pos;
    double radius;
};

// The reference: every item tested, ids in ascending order (std::map walks them so).
struct BruteForce {
    std::map<Id, Item> items;

    template <class Hit>
    std::vector<Id> scan(const Hit& hit) const {
        std::vector<Id> out;
        for (const auto& [id, item] : items)
            if (hit(item)) out.push_back(id);
        return out;
    }
    std::vector<Id> circle(Vec2 c, double r) const {
        return scan([&](const Item& i) { return circle_meets_circle(i.pos, i.radius, c, r); });
    }
    std::vector<Id> segment(Vec2 a, Vec2 b, double w) const {
        return scan([&](const Item& i) { return circle_meets_segment(i.pos, i.radius, a, b, w); });
    }
    std::vector<Id> arc(Vec2 c, double reach, double start, double sweep, double w) const {
        return scan([&](const Item& i) {
            return circle_in_swept_arc(i.pos, i.radius, c, reach, start, sweep, w);
        });
    }
};

class Fuzz {
public:
    explicit Fuzz(uint32_t seed) : rng_(seed) {}

    double uniform(double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(rng_);
    }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    // Positions favour cell borders and corners, where an off-by-one cell would show.
    Vec2 position(double cell) {
        switch (pick(4)) {
            case 0:
                return {cell * pick(16) - 8 * cell, cell * pick(16) - 8 * cell};
            case 1:
                return {cell * pick(16) - 8 * cell, uniform(-8 * cell, 8 * cell)};
            case 2:
                return {std::nextafter(cell * pick(16) - 8 * cell, -1e9),
                        uniform(-8 * cell, 8 * cell)};
            default:
                return {uniform(-8 * cell, 8 * cell), uniform(-8 * cell, 8 * cell)};
        }
    }
    double radius(double cell) {
        switch (pick(10)) {
            case 0:
                return 0.0;
            case 1:
                return cell;  // exactly the largest radius a cell holds
            case 2:
                return uniform(cell, 20 * cell);  // larger than a cell
            case 3:
                return 1e6;
            default:
                return uniform(0.0, cell);
        }
    }
    double query_size(double cell) {
        switch (pick(8)) {
            case 0:
                return 0.0;
            case 1:
                return uniform(5 * cell, 30 * cell);
            case 2:
                return 1e7;  // more cells than the grid holds: everything is scanned
            default:
                return uniform(0.0, 2 * cell);
        }
    }

private:
    std::mt19937 rng_;
};

}  // namespace

// Whatever happened before, each query gives what testing every item gives, in id order. The
// last seeds spread their ids past the grid's id list (the field's slots), into its map.
TEST(SpatialGrid, RandomisedQueriesMatchTestingEveryItem) {
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        const Id spread = seed > 12 ? 997 : 1;
        SCOPED_TRACE("seed " + std::to_string(seed));
        const double cell = seed % 3 == 0 ? 17.5 : 64.0;
        Fuzz fz(seed);
        SpatialGrid grid(cell);
        BruteForce ref;
        std::vector<Id> got;
        for (int step = 0; step < 1500; ++step) {
            const int op = fz.pick(10);
            const auto id = static_cast<Id>(fz.pick(300)) * spread;
            if (op < 4) {
                Item it{fz.position(cell), fz.radius(cell)};
                grid.insert(id, it.pos, it.radius);
                ref.items[id] = it;
            } else if (op < 7) {
                // A move, often across cells, sometimes a small step within one.
                Item it = ref.items.count(id) ? ref.items[id] : Item{fz.position(cell), 1.0};
                it.pos = fz.pick(2) ? fz.position(cell) : it.pos + Vec2{fz.uniform(-3, 3), 0.0};
                if (fz.pick(4) == 0) it.radius = fz.radius(cell);
                grid.move(id, it.pos, it.radius);
                ref.items[id] = it;
            } else if (op < 9) {
                grid.remove(id);
                ref.items.erase(id);
            } else if (step % 500 == 499) {
                grid.clear();
                ref.items.clear();
            }
            ASSERT_EQ(grid.size(), ref.items.size());
            ASSERT_EQ(grid.contains(id), ref.items.count(id) == 1);

            const Vec2 c = fz.position(cell);
            const double r = fz.query_size(cell);
            grid.query_circle(c, r, got);
            ASSERT_EQ(got, ref.circle(c, r)) << "circle at " << c.x << "," << c.y << " r " << r;

            const Vec2 a = fz.position(cell);
            const Vec2 b = fz.pick(6) == 0 ? a : fz.position(cell);
            const double w = fz.pick(5) == 0 ? 0.0 : fz.uniform(0.0, cell);
            grid.query_segment(a, b, w, got);
            ASSERT_EQ(got, ref.segment(a, b, w))
                << "segment " << a.x << "," << a.y << " to " << b.x << "," << b.y << " w " << w;

            const double reach = fz.query_size(cell);
            const double start = fz.uniform(-20.0, 20.0);
            const double sweep = fz.pick(5) == 0 ? 0.0 : fz.uniform(0.0, 7.0);
            const double hw = fz.uniform(0.0, 30.0);
            grid.query_swept_arc(c, reach, start, sweep, hw, got);
            ASSERT_EQ(got, ref.arc(c, reach, start, sweep, hw)) << "arc reach " << reach;
        }
    }
}

// A crowd that walks across the field leaves cells behind and enters new ones all the time:
// the cell table drops and reuses them (wrapping its probe runs), and every query stays exact.
TEST(SpatialGrid, ACrowdWalkingAcrossTheFieldStaysExact) {
    Fuzz fz(77);
    SpatialGrid grid(32.0);
    BruteForce ref;
    std::vector<Id> got;
    std::vector<Vec2> vel(200);
    for (Id id = 0; id < 200; ++id) {
        ref.items[id] = Item{{fz.uniform(-300, 300), fz.uniform(-300, 300)}, fz.uniform(2, 20)};
        vel[id] = {fz.uniform(20, 40), fz.uniform(-10, 10)};
        grid.insert(id, ref.items[id].pos, ref.items[id].radius);
    }
    for (int step = 0; step < 400; ++step) {
        for (Id id = 0; id < 200; ++id) {
            Item& it = ref.items[id];
            it.pos = it.pos + vel[id];
            grid.move(id, it.pos, it.radius);
        }
        const Vec2 centre = ref.items[Id(step % 200)].pos;
        grid.query_circle(centre, 90, got);
        ASSERT_EQ(got, ref.circle(centre, 90)) << "step " << step;
        grid.query_segment(centre, centre + Vec2{-400, 150}, 6, got);
        ASSERT_EQ(got, ref.segment(centre, centre + Vec2{-400, 150}, 6)) << "step " << step;
    }
    EXPECT_EQ(grid.size(), 200u);
}

// A long diagonal beam walks a strip of cells; the items just beside it must still be found.
TEST(SpatialGrid, LongSlantedSegmentsMatchTestingEveryItem) {
    Fuzz fz(99);
    SpatialGrid grid(32.0);
    BruteForce ref;
    for (Id id = 0; id < 2000; ++id) {
        Item it{{fz.uniform(-800, 800), fz.uniform(-800, 800)}, fz.uniform(0.0, 32.0)};
        grid.insert(id, it.pos, it.radius);
        ref.items[id] = it;
    }
    std::vector<Id> got;
    for (int q = 0; q < 400; ++q) {
        const Vec2 a{fz.uniform(-900, 900), fz.uniform(-900, 900)};
        // Nearly flat, nearly upright and any slope.
        const Vec2 dir = q % 3 == 0   ? Vec2{1.0, 1e-9}
                         : q % 3 == 1 ? Vec2{1e-9, 1.0}
                                      : Vec2::from_angle(fz.uniform(0, TAU));
        const Vec2 b = a + dir * fz.uniform(0, 2000);
        const double w = fz.uniform(0.0, 12.0);
        grid.query_segment(a, b, w, got);
        ASSERT_EQ(got, ref.segment(a, b, w)) << "query " << q;
    }
}

TEST(SpatialGrid, SweptArcTestCases) {
    struct Case {
        double a, start, sweep, margin;
        bool expected;
    };
    const Case cases[] = {
        {0.5, 0.0, 1.0, 0.0, true},            // inside the sweep
        {1.0, 0.0, 1.0, 0.0, true},            // the sweep's end counts
        {1.2, 0.0, 1.0, 0.1, false},           // just beyond end + margin
        {1.09, 0.0, 1.0, 0.1, true},           // within the margin past the end
        {-0.05, 0.0, 1.0, 0.1, true},          // within the margin before the start
        {-0.2, 0.0, 1.0, 0.1, false},          // before the start, beyond the margin
        {0.5 + 6 * TAU, 0.0, 1.0, 0.0, true},  // whole turns do not matter
        {0.5, -4 * TAU, 1.0, 0.0, true},
        {PI + 0.5, PI, 1.0, 0.0, true},  // an arc starting elsewhere
        {0.0, 6.0, 1.0, 0.0, true},      // an arc that wraps past a full turn
        {3.0, 0.0, 0.0, 0.0, false},     // no sweep, no margin: only the start itself
        {0.0, 0.0, 0.0, 0.0, true},
        {PI, 0.0, 0.0, PI + 1e-9, true},  // a margin above a half turn takes every angle
        {2.0, 0.0, 0.0, PI + 1e-9, true},
        {-2.0, 0.0, 0.0, PI + 1e-9, true},
        {PI, 0.0, 0.0, PI - 0.1, false},  // just under a half turn does not
        {std::numeric_limits<double>::quiet_NaN(), 0.0, 1.0, 0.1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(angle_in_swept_arc(c.a, c.start, c.sweep, c.margin), c.expected)
            << "a " << c.a << " start " << c.start << " sweep " << c.sweep << " margin "
            << c.margin;
}

// A creature almost under the centre of a rotating bar: its margin exceeds a half turn.
TEST(SpatialGrid, SweptArcHitsAnItemAtTheCentreWhateverTheAngle) {
    SpatialGrid grid;
    grid.insert(7, {100.5, 100.0}, 20.0);
    grid.insert(8, {100.0, 300.0}, 20.0);  // out of reach
    std::vector<Id> got;
    grid.query_swept_arc({100.0, 100.0}, 150.0, 2.0, 0.01, 4.0, got);
    EXPECT_EQ(got, (std::vector<Id>{7}));
}

TEST(SpatialGrid, TouchingCirclesMeet) {
    SpatialGrid grid(10.0);
    grid.insert(1, {30.0, 0.0}, 10.0);  // exactly 10 + 20 from the query centre
    grid.insert(2, {30.0, 0.0}, 9.999);
    std::vector<Id> got;
    grid.query_circle({0.0, 0.0}, 20.0, got);
    EXPECT_EQ(got, (std::vector<Id>{1}));
    grid.query_segment({0.0, -20.0}, {0.0, 20.0}, 20.0, got);
    EXPECT_EQ(got, (std::vector<Id>{1}));
}

TEST(SpatialGrid, ResultsComeInIdOrderWhateverTheInsertionOrder) {
    SpatialGrid grid(8.0);
    for (Id id = 50; id > 0; --id)
        grid.insert(id * 3, {double(id % 7) * 9.0, double(id % 5) * 9.0}, 2.0);
    std::vector<Id> got;
    grid.query_circle({20.0, 20.0}, 1000.0, got);
    ASSERT_EQ(got.size(), 50u);
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
}

TEST(SpatialGrid, InsertingAPresentIdMovesItAndRemovingAnAbsentOneDoesNothing) {
    SpatialGrid grid;
    grid.insert(4, {0.0, 0.0}, 5.0);
    grid.insert(4, {1000.0, 1000.0}, 5.0);
    grid.move(9, {0.0, 0.0}, 5.0);  // an absent id is placed
    grid.remove(12345);
    EXPECT_EQ(grid.size(), 2u);
    std::vector<Id> got;
    grid.query_circle({0.0, 0.0}, 10.0, got);
    EXPECT_EQ(got, (std::vector<Id>{9}));
    grid.query_circle({1000.0, 1000.0}, 1.0, got);
    EXPECT_EQ(got, (std::vector<Id>{4}));
    grid.remove(4);
    EXPECT_FALSE(grid.contains(4));
    grid.query_circle({1000.0, 1000.0}, 1.0, got);
    EXPECT_TRUE(got.empty());
    grid.clear();
    EXPECT_EQ(grid.size(), 0u);
    grid.query_circle({0.0, 0.0}, 1e9, got);
    EXPECT_TRUE(got.empty());
}

// A boss far larger than a cell is found from a query that only walks cells near its edge.
TEST(SpatialGrid, AnItemLargerThanACellIsFoundFarFromItsCentre) {
    SpatialGrid grid(16.0);
    grid.insert(1, {0.0, 0.0}, 500.0);
    std::vector<Id> got;
    grid.query_circle({490.0, 0.0}, 1.0, got);
    EXPECT_EQ(got, (std::vector<Id>{1}));
    grid.query_segment({0.0, 505.0}, {10.0, 505.0}, 6.0, got);
    EXPECT_EQ(got, (std::vector<Id>{1}));
    grid.move(1, {0.0, 0.0}, 2.0);  // shrinks back into one cell
    grid.query_circle({490.0, 0.0}, 1.0, got);
    EXPECT_TRUE(got.empty());
}

// Bad numbers neither crash nor hit: a scan would not hit them either.
TEST(SpatialGrid, NonFinitePositionsAndShapesAreHandled) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    SpatialGrid grid;
    grid.insert(1, {nan, 0.0}, 5.0);
    grid.insert(2, {inf, 0.0}, 5.0);
    grid.insert(3, {1e300, -1e300}, 5.0);
    grid.insert(4, {0.0, 0.0}, nan);
    grid.insert(5, {10.0, 10.0}, 5.0);
    std::vector<Id> got;
    grid.query_circle({0.0, 0.0}, 100.0, got);
    EXPECT_EQ(got, (std::vector<Id>{5}));
    grid.query_circle({nan, 0.0}, 100.0, got);
    EXPECT_TRUE(got.empty());
    grid.query_circle({0.0, 0.0}, inf, got);
    EXPECT_EQ(got, (std::vector<Id>{2, 3, 5}));  // an endless circle reaches even infinity
    grid.query_segment({-1e6, 0.0}, {1e6, 0.0}, 20.0, got);
    EXPECT_EQ(got, (std::vector<Id>{5}));
    grid.query_segment({-inf, 0.0}, {inf, 0.0}, 20.0, got);
    EXPECT_TRUE(got.empty());  // no closest point on an endless segment
    grid.query_swept_arc({1e300, -1e300}, 10.0, 0.0, TAU, 0.0, got);
    EXPECT_EQ(got, (std::vector<Id>{3}));
    grid.remove(1);
    grid.remove(3);
    EXPECT_EQ(grid.size(), 3u);
}
