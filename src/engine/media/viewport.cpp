#include "engine/media/viewport.h"

namespace velk {

void Viewport::set_output_size(int w, int h) {
    out_w_ = std::max(1, w);
    out_h_ = std::max(1, h);
    const double ratio = DESIGN_WIDTH / DESIGN_HEIGHT;
    if (static_cast<double>(out_w_) / out_h_ >= ratio) {
        // Full height; the extra width is shown.
        scale_ = out_h_ / DESIGN_HEIGHT;
        visible_ = {out_w_ / scale_, DESIGN_HEIGHT};
        content_px_ = {0, 0, static_cast<double>(out_w_), static_cast<double>(out_h_)};
    } else {
        // Narrower than a phone: full width, bars above and below.
        scale_ = out_w_ / DESIGN_WIDTH;
        double h_px = DESIGN_HEIGHT * scale_;
        visible_ = {DESIGN_WIDTH, DESIGN_HEIGHT};
        content_px_ = {0, std::floor((out_h_ - h_px) / 2.0), static_cast<double>(out_w_), h_px};
    }
}

}  // namespace velk
