#pragma once
// Timed synthetic input read from a text file, replayed against the game's clock. One event a
// line, "SECONDS COMMAND ARGS", positions in layout units; '#' starts a comment:
//   0.5 tap 270 480              a touch of finger 0, pressed and released
//   0.6 click 270 480            a mouse press and release
//   1.0 drag 100 800 100 300 0.4 finger 0 down, moved over 0.4 s, up
//   1.2 touch 1 down 400 900     finger 1 pressed (or up, or move)
//   1.5 key Return               press and release ("down"/"up" for one of them); names as
//                                printed on the key ("Space", "Escape", "A", "F1", "Left")
//   1.6 text Élan                characters typed
//   2.0 pad a                    a pad button pressed and released, or "pad start down"
//   2.1 axis left_x 0.8          a pad axis (left_x left_y right_x right_y trigger_left
//   trigger_right)
#include <optional>
#include <string>
#include <vector>

#include "engine/media/input_event.h"

namespace velk {

class InputScript {
public:
    struct Timed {
        double time;
        InputEvent event;
    };

    // The script in `text`; nullopt with `error` naming the line when it can't be read.
    static std::optional<InputScript> parse(const std::string& text, std::string& error);

    // The events due by `now` (seconds since the start), each once, in order.
    std::vector<InputEvent> take_due(double now);
    bool done() const { return next_ >= events_.size(); }
    bool uses_pad() const { return uses_pad_; }
    const std::vector<Timed>& events() const { return events_; }

private:
    std::vector<Timed> events_;
    size_t next_ = 0;
    bool uses_pad_ = false;
};

}  // namespace velk
