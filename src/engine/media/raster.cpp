#include "engine/media/raster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velk {

namespace {

// Vertices snap to a sixteenth of a pixel; edge functions are then exact in 64-bit integers,
// so two triangles sharing an edge agree on every pixel of it.
constexpr int SUB = 16;
constexpr float LIMIT = float(1 << 23);

int64_t floor_div(int64_t a, int64_t b) {  // b > 0
    int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}
int64_t ceil_div(int64_t a, int64_t b) {  // b > 0
    return -floor_div(-a, b);
}

// std::lround(x * SUB) for the vertices `fill_triangles` accepts (finite, |x| < 2^23), inline
// and without a branch (halves are common): the library's call cost each triangle more than
// the rest of its set-up. x * SUB is exact, so is its whole part in a float, and so the
// fraction left.
inline int64_t snap(float x) {
    const float s = x * float(SUB);
    const int64_t i = int64_t(s);  // towards zero
    const float f = s - float(i);
    return i + int64_t(f >= 0.5f) - int64_t(f <= -0.5f);
}

// x / 255 rounded, for x in [0, 255 * 255].
inline int div255(int x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

inline void blend(uint8_t* d, int r, int g, int b, int a) {
    if (a >= 255) {
        d[0] = uint8_t(r), d[1] = uint8_t(g), d[2] = uint8_t(b), d[3] = 255;
        return;
    }
    if (a <= 0) return;
    const int ia = 255 - a;
    d[0] = uint8_t(div255(r * a + d[0] * ia));
    d[1] = uint8_t(div255(g * a + d[1] * ia));
    d[2] = uint8_t(div255(b * a + d[2] * ia));
    d[3] = uint8_t(a + div255(d[3] * ia));
}

// The same blend for a pixel as one 32-bit word (R in its low byte), two channels at a time in
// 16-bit lanes: R and B, then G and A. `rb` and `ga` are the colour's channels in those lanes
// (A as 255), so that lane * a is what `blend` adds; each lane stays below 2^16, and the
// alpha lane's a * 255 + d * (255 - a) rounds to what a + div255(d * (255 - a)) gives.
constexpr uint32_t LANES = 0x00FF00FFu;
inline uint32_t div255_lanes(uint32_t x) {  // x's lanes each hold a value + 128
    return ((x + ((x >> 8) & LANES)) >> 8) & LANES;
}
inline uint32_t blend_word(uint32_t d, uint32_t rb, uint32_t ga, uint32_t a) {
    const uint32_t ia = 255 - a;
    const uint32_t lo = div255_lanes((d & LANES) * ia + rb * a + 0x00800080u);
    const uint32_t hi = div255_lanes(((d >> 8) & LANES) * ia + ga * a + 0x00800080u);
    return lo | (hi << 8);
}
constexpr bool WORDS = std::endian::native == std::endian::little;

// `n` pixels from `d` blended with one colour (in `blend_word`'s lanes) at alpha `a` < 255.
// Four pixels at a time where the processor has 16-bit lanes to spare: each channel's
// d * (255 - a) + colour * a + 128 stays below 2^16, divided by 255 as `div255_lanes` does.
inline void blend_span(uint8_t* d, int64_t n, uint32_t rb, uint32_t ga, uint32_t a) {
#if defined(__SSE2__)
    if (n >= 4) {
        const auto lane = [&](uint32_t c) { return short(c * a + 128); };
        const short r = lane(rb & 0xFF), g = lane(ga & 0xFF), b = lane(rb >> 16), al = lane(255);
        const __m128i add = _mm_set_epi16(al, b, g, r, al, b, g, r);
        const __m128i ia = _mm_set1_epi16(short(255 - a)), zero = _mm_setzero_si128();
        const auto half = [&](__m128i x) {
            x = _mm_add_epi16(_mm_mullo_epi16(x, ia), add);
            return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
        };
        for (; n >= 4; n -= 4, d += 16) {
            const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
            const __m128i out = _mm_packus_epi16(half(_mm_unpacklo_epi8(px, zero)),
                                                 half(_mm_unpackhi_epi8(px, zero)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), out);
        }
    }
#endif
    for (; n > 0; --n, d += 4) {
        uint32_t w;
        std::memcpy(&w, d, 4);
        w = blend_word(w, rb, ga, a);
        std::memcpy(d, &w, 4);
    }
}

struct Pt {
    int64_t x, y;
};

// Edge a→b of a triangle wound so its inside is where the edge function is positive.
struct Edge {
    int64_t ax, ay, dx, dy;
    int64_t k;  // the least value inside: 0 on a top-left edge, 1 elsewhere
    Edge(Pt a, Pt b) : ax(a.x), ay(a.y), dx(b.x - a.x), dy(b.y - a.y) {
        // Either direction of a shared edge is claimed by exactly one of its two triangles.
        k = (dy < 0 || (dy == 0 && dx > 0)) ? 0 : 1;
    }
    // The edge function at sub-pixel point (px, py).
    int64_t at(int64_t px, int64_t py) const { return dx * (py - ay) - dy * (px - ax); }
};

// An edge's limit on the columns, row after row without dividing: the limit is the floor of
// N / B, N growing by the same amount each row, kept as a quotient and a remainder in [0, B):
// the same limit that dividing afresh on each row gives, without the division.
struct EdgeStep {
    int kind = 0;  // -1: the first column inside is -q; +1: the last one is q; 0: level
    int64_t q = 0, r = 0, b = 1, iq = 0, ir = 0;
    int64_t c = 0, dc = 0, k = 0;  // a level edge: its function, its step, the least inside
    EdgeStep(const Edge& e, int64_t py) {
        const int64_t cy = e.dx * (py - e.ay) + e.dy * e.ax;  // edge function = cy - dy * px
        const int64_t inc = e.dx * SUB;                       // cy's step from row to row
        int64_t n = 0;
        if (e.dy == 0) {
            c = cy, dc = inc, k = e.k;
            return;
        }
        if (e.dy < 0) {  // inside: cy + m * (SUB * x + SUB / 2) >= k, so x >= -floor(n / b)
            const int64_t m = -e.dy;
            kind = -1, b = m * SUB, n = cy + m * (SUB / 2) - e.k;
        } else {  // inside: cy - dy * (SUB * x + SUB / 2) >= k, so x <= floor(n / b)
            kind = 1, b = e.dy * SUB, n = cy - e.k - e.dy * (SUB / 2);
        }
        q = floor_div(n, b), r = n - q * b;
        iq = floor_div(inc, b), ir = inc - iq * b;
    }
    // Narrows this row's columns to those inside the edge; false when the row holds none.
    bool narrow(int64_t& x0, int64_t& x1) const {
        if (kind < 0) {
            x0 = std::max(x0, -q);
        } else if (kind > 0) {
            x1 = std::min(x1, q);
        } else if (c < k) {
            return false;
        }
        return true;
    }
    void next_row() {
        if (kind == 0) {
            c += dc;
            return;
        }
        step();
    }
    void step() {  // next_row for an edge that is not level
        q += iq, r += ir;
        const bool carry = r >= b;
        q += int64_t(carry), r -= carry ? b : 0;
    }
};

// The rows of a triangle whose centres lie above its middle vertex (in y) are bounded by the
// two edges from the top vertex alone, those below it by the two to the bottom one: the third
// edge's outside lies wholly on the middle vertex's other side. So each such row is narrowed by
// one edge on either side, known before the rows are walked; the row through the middle vertex
// itself, if one is, by all three. Calls row(y, x0, x1) for each row holding pixels.
template <class Row>
void walk_rows(const Pt (&p)[3], const Edge* const (&opposite)[3], int64_t y0, int64_t y1,
               int64_t bx0, int64_t bx1, Row&& row) {
    int t = 0, m = 1, b = 2;  // the vertices by y
    if (p[m].y < p[t].y) std::swap(t, m);
    if (p[b].y < p[m].y) std::swap(m, b);
    if (p[m].y < p[t].y) std::swap(t, m);
    const Edge &tb = *opposite[m], &tm = *opposite[b], &mb = *opposite[t];
    // Row y's centre is at y * SUB + SUB / 2: rows up to `above` lie above the middle vertex,
    // rows from `below` on below it, and a row between the two passes through it.
    const int64_t my = p[m].y - SUB / 2;
    const int64_t above = std::min(y1, ceil_div(my, SUB) - 1),
                  below = std::max(y0, floor_div(my, SUB) + 1);
    int64_t y = y0;
    EdgeStep s_tb(tb, y * SUB + SUB / 2);
    auto two = [&](EdgeStep& e, EdgeStep& f, int64_t last) {
        EdgeStep& l = e.kind < 0 ? e : f;
        EdgeStep& r = e.kind < 0 ? f : e;
        // Carried in locals: the pixels written could alias the steps as far as the compiler
        // knows, which would send every row's carries through memory.
        int64_t lq = l.q, lr = l.r, rq = r.q, rr = r.r;
        const int64_t lb = l.b, liq = l.iq, lir = l.ir, rb = r.b, riq = r.iq, rir = r.ir;
        for (; y <= last; ++y) {
            const int64_t x0 = std::max(bx0, -lq), x1 = std::min(bx1, rq);
            if (x0 <= x1) row(y, x0, x1);
            lq += liq, lr += lir, rq += riq, rr += rir;
            const bool lc = lr >= lb, rc = rr >= rb;
            lq += int64_t(lc), lr -= lc ? lb : 0;
            rq += int64_t(rc), rr -= rc ? rb : 0;
        }
        l.q = lq, l.r = lr, r.q = rq, r.r = rr;
    };
    if (y <= above || y < below) {
        EdgeStep s_tm(tm, y * SUB + SUB / 2);
        if (y <= above) two(s_tb, s_tm, above);
        if (y < below && y <= y1) {  // the row through the middle vertex
            EdgeStep s_mb(mb, y * SUB + SUB / 2);
            int64_t x0 = bx0, x1 = bx1;
            if (s_tb.narrow(x0, x1) && s_tm.narrow(x0, x1) && s_mb.narrow(x0, x1) && x0 <= x1)
                row(y, x0, x1);
            ++y, s_tb.step(), s_mb.next_row();
            if (y <= y1) two(s_tb, s_mb, y1);
            return;
        }
    }
    if (y <= y1) {
        EdgeStep s_mb(mb, y * SUB + SUB / 2);
        two(s_tb, s_mb, y1);
    }
}

// Flattened: with the walk and the spans inlined here, what the rows use stays in registers
// instead of being read again through references after every pixel written.
[[gnu::flatten]] void fill_one(const RasterTarget& t, const RasterVertex* v0,
                               const RasterVertex* v1, const RasterVertex* v2) {
    Pt p0{snap(v0->x), snap(v0->y)};
    Pt p1{snap(v1->x), snap(v1->y)};
    Pt p2{snap(v2->x), snap(v2->y)};
    int64_t area = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
    if (area == 0) return;
    if (area < 0) {
        std::swap(p1, p2);
        std::swap(v1, v2);
        area = -area;
    }
    if (v0->a == 0 && v1->a == 0 && v2->a == 0) return;
    const int64_t miny = std::min({p0.y, p1.y, p2.y}), maxy = std::max({p0.y, p1.y, p2.y});
    const int64_t minx = std::min({p0.x, p1.x, p2.x}), maxx = std::max({p0.x, p1.x, p2.x});
    const int64_t y0 = std::max<int64_t>(t.clip_y0, ceil_div(miny - SUB / 2, SUB));
    const int64_t y1 = std::min<int64_t>(t.clip_y1 - 1, floor_div(maxy - SUB / 2, SUB));
    const int64_t bx0 = std::max<int64_t>(t.clip_x0, ceil_div(minx - SUB / 2, SUB));
    const int64_t bx1 = std::min<int64_t>(t.clip_x1 - 1, floor_div(maxx - SUB / 2, SUB));
    if (y0 > y1 || bx0 > bx1) return;
    // e0 is opposite vertex 0: its function over the area is vertex 0's weight, and so on.
    const Edge e0(p1, p2), e1(p2, p0), e2(p0, p1);
    const bool same_rgb = v0->r == v1->r && v1->r == v2->r && v0->g == v1->g && v1->g == v2->g &&
                          v0->b == v1->b && v1->b == v2->b;
    const bool uniform = same_rgb && v0->a == v1->a && v1->a == v2->a;
    // Vertex 0's colour, read once (the pixels written could alias it as far as the compiler
    // knows): in the blend's lanes, and as an opaque pixel.
    const uint32_t rb = uint32_t(v0->r) | (uint32_t(v0->b) << 16),
                   ga = uint32_t(v0->g) | (255u << 16), a0 = v0->a;
    const uint32_t opaque = rb | (ga << 8);
    // Each channel is a plane over the pixels: its value at the row's first pixel and its step
    // (not needed when the triangle is of one colour).
    double inv = 0, ch0[4] = {}, ch1[4] = {}, ch2[4] = {}, step[4] = {};
    if (!uniform) {
        inv = 1.0 / double(area);
        const RasterVertex* v[3] = {v0, v1, v2};
        double* ch[3] = {ch0, ch1, ch2};
        for (int i = 0; i < 3; ++i) {
            ch[i][0] = v[i]->r, ch[i][1] = v[i]->g, ch[i][2] = v[i]->b, ch[i][3] = v[i]->a;
        }
        for (int c = 0; c < 4; ++c)
            step[c] = -double(SUB) * (e0.dy * ch0[c] + e1.dy * ch1[c] + e2.dy * ch2[c]) * inv;
    }
    const Pt p[3] = {p0, p1, p2};
    const Edge* const opposite[3] = {&e0, &e1, &e2};
    auto to8 = [](double x) { return std::clamp(int(x + 0.5), 0, 255); };
    auto walk = [&](auto&& row) { walk_rows(p, opposite, y0, y1, bx0, bx1, row); };
    if (uniform && WORDS && a0 >= 255) {
        walk([&](int64_t y, int64_t x0, int64_t x1) {
            uint8_t* d = t.pixels + y * t.pitch + x0 * 4;
            for (uint8_t* const end = d + (x1 - x0 + 1) * 4; d != end; d += 4)
                std::memcpy(d, &opaque, 4);
        });
    } else if (uniform && WORDS) {
        walk([&](int64_t y, int64_t x0, int64_t x1) {
            blend_span(t.pixels + y * t.pitch + x0 * 4, x1 - x0 + 1, rb, ga, a0);
        });
    } else if (uniform) {
        walk([&](int64_t y, int64_t x0, int64_t x1) {
            uint8_t* d = t.pixels + y * t.pitch + x0 * 4;
            for (uint8_t* const end = d + (x1 - x0 + 1) * 4; d != end; d += 4)
                blend(d, v0->r, v0->g, v0->b, v0->a);
        });
    } else if (same_rgb) {  // a rim fading to clear: only alpha changes
        // Only the vertices not clear weigh in (a clear one's term is nought), so each row's
        // first alpha is worked out from those alone: the same sum, fewer terms.
        const Edge* lit_edge[3];
        double lit_a[3];
        int lit = 0;
        for (int i = 0; i < 3; ++i) {
            const double a = i == 0 ? ch0[3] : i == 1 ? ch1[3] : ch2[3];
            if (a != 0) lit_edge[lit] = opposite[i], lit_a[lit++] = a;
        }
        auto rim = [&]<int N>(std::integral_constant<int, N>) {
            walk([&](int64_t y, int64_t x0, int64_t x1) {
                const int64_t px = x0 * SUB + SUB / 2, py = y * SUB + SUB / 2;
                double alpha = double(lit_edge[0]->at(px, py)) * inv * lit_a[0];
                if constexpr (N > 1) alpha += double(lit_edge[1]->at(px, py)) * inv * lit_a[1];
                if constexpr (N > 2) alpha += double(lit_edge[2]->at(px, py)) * inv * lit_a[2];
                uint8_t* d = t.pixels + y * t.pitch + x0 * 4;
                uint8_t* const end = d + (x1 - x0 + 1) * 4;
                if (WORDS) {
                    for (double a = alpha; d != end; d += 4, a += step[3]) {
                        uint32_t w;
                        std::memcpy(&w, d, 4);
                        w = blend_word(w, rb, ga, uint32_t(to8(a)));
                        std::memcpy(d, &w, 4);
                    }
                } else {
                    for (double a = alpha; d != end; d += 4, a += step[3])
                        blend(d, v0->r, v0->g, v0->b, to8(a));
                }
            });
        };
        if (lit == 1)
            rim(std::integral_constant<int, 1>{});
        else if (lit == 2)
            rim(std::integral_constant<int, 2>{});
        else
            rim(std::integral_constant<int, 3>{});
    } else {
        walk([&](int64_t y, int64_t x0, int64_t x1) {
            const int64_t px = x0 * SUB + SUB / 2, py = y * SUB + SUB / 2;
            const double w0 = double(e0.at(px, py)) * inv, w1 = double(e1.at(px, py)) * inv,
                         w2 = double(e2.at(px, py)) * inv;
            uint8_t* d = t.pixels + y * t.pitch + x0 * 4;
            uint8_t* const end = d + (x1 - x0 + 1) * 4;
            double val[4];
            for (int c = 0; c < 4; ++c) val[c] = w0 * ch0[c] + w1 * ch1[c] + w2 * ch2[c];
            for (; d != end; d += 4) {
                blend(d, to8(val[0]), to8(val[1]), to8(val[2]), to8(val[3]));
                for (int c = 0; c < 4; ++c) val[c] += step[c];
            }
        });
    }
}

}  // namespace

bool fill_triangles(const RasterTarget& t, std::span<const RasterVertex> verts,
                    std::span<const int> idx) {
    if (!t.pixels || idx.size() % 3 != 0) return false;
    for (const RasterVertex& v : verts)
        if (!(std::abs(v.x) < LIMIT && std::abs(v.y) < LIMIT)) return false;  // NaN fails too
    for (int i : idx)
        if (i < 0 || size_t(i) >= verts.size()) return false;
    RasterTarget c = t;
    c.clip_x0 = std::max(c.clip_x0, 0);
    c.clip_y0 = std::max(c.clip_y0, 0);
    c.clip_x1 = std::min(c.clip_x1, c.w);
    c.clip_y1 = std::min(c.clip_y1, c.h);
    if (c.clip_x0 >= c.clip_x1 || c.clip_y0 >= c.clip_y1) return true;
    for (size_t i = 0; i + 2 < idx.size(); i += 3)
        fill_one(c, &verts[size_t(idx[i])], &verts[size_t(idx[i + 1])], &verts[size_t(idx[i + 2])]);
    return true;
}

}  // namespace velk
