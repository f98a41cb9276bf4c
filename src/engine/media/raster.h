#pragma once
// Plain triangles filled straight into a 32-bit RGBA picture, blended over what is there.
// SDL's software renderer fills every blended triangle through a temporary picture the size of
// its bounding box, so the long, thin rims of the canvas's shapes cost it many times their area;
// this fills row spans only, with nothing allocated.
#include <cstdint>
#include <span>

namespace velk {

// Laid out as the renderer's own vertex, so a batch is sent to either without copying.
struct RasterVertex {
    float x, y;
    uint8_t r, g, b, a;
    float u, v;
};

struct RasterTarget {
    uint8_t* pixels = nullptr;  // bytes R, G, B, A per pixel
    int pitch = 0;              // bytes per row
    int w = 0, h = 0;
    int clip_x0 = 0, clip_y0 = 0, clip_x1 = 0, clip_y1 = 0;  // pixels drawn: [x0, x1) × [y0, y1)
};

// Fills the triangles `idx` names (three indices each), in order. A pixel belongs to a triangle
// when its centre is inside, or on an edge the top-left rule gives it, so triangles sharing an
// edge cover each of its pixels once: a translucent shape made of many shows no seams. Colours
// are interpolated between the vertices and blended as SDL's "blend" mode does. Returns false,
// drawing nothing, when a vertex is not a finite number within 2^23 pixels of the origin (the
// caller then draws the batch another way).
bool fill_triangles(const RasterTarget& t, std::span<const RasterVertex> verts,
                    std::span<const int> idx);

}  // namespace velk
