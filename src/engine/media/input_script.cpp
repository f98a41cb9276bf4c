/*
 * Turns a text script into a time-ordered list of synthetic input events and hands them out as a
 * clock advances. parse() splits each line into words, checks them with small helpers and expands
 * the command into one or more timed events; the first bad line abandons the whole script. The
 * list is sorted once at the end, and take_due() relies on that order as it moves next_ forward.
 */
#include "engine/media/input_script.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <charconv>
#include <sstream>

namespace velk {

namespace {

std::optional<double> number(const std::string& s) {
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole word must be a finite number: "1.5x" stops short of the end, and "inf" or "nan",
    // which from_chars accepts, fails the last test.
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Matching is exact and case-sensitive, so "A" finds nothing; parse() turns the nullopt into its
// own message.
std::optional<PadButton> pad_button_named(const std::string& n) {
    static const std::pair<const char*, PadButton> names[] = {
        {"a", PadButton::A},
        {"b", PadButton::B},
        {"x", PadButton::X},
        {"y", PadButton::Y},
        {"back", PadButton::Back},
        {"guide", PadButton::Guide},
        {"start", PadButton::Start},
        {"left_stick", PadButton::LeftStick},
        {"right_stick", PadButton::RightStick},
        {"left_shoulder", PadButton::LeftShoulder},
        {"right_shoulder", PadButton::RightShoulder},
        {"dpad_up", PadButton::DpadUp},
        {"dpad_down", PadButton::DpadDown},
        {"dpad_left", PadButton::DpadLeft},
        {"dpad_right", PadButton::DpadRight},
    };
    for (auto& [name, b] : names)
        if (n == name) return b;
    return std::nullopt;
}

std::optional<PadAxis> pad_axis_named(const std::string& n) {
    static const std::pair<const char*, PadAxis> names[] = {
        {"left_x", PadAxis::LeftX},
        {"left_y", PadAxis::LeftY},
        {"right_x", PadAxis::RightX},
        {"right_y", PadAxis::RightY},
        {"trigger_left", PadAxis::TriggerLeft},
        {"trigger_right", PadAxis::TriggerRight},
    };
    for (auto& [name, a] : names)
        if (n == name) return a;
    return std::nullopt;
}

// Which of press, release or both a trailing word asks for.
std::optional<std::vector<bool>> phases(const std::vector<std::string>& w, size_t i) {
    // No word at i means both, press first; words after i are not looked at.
    if (i >= w.size()) return std::vector<bool>{true, false};
    if (w[i] == "down") return std::vector<bool>{true};
    if (w[i] == "up") return std::vector<bool>{false};
    return std::nullopt;
}

}  // namespace

std::optional<InputScript> InputScript::parse(const std::string& text, std::string& error) {
    InputScript s;
    std::istringstream in(text);
    std::string line;
    int line_no = 0;
    constexpr double STEP = 1.0 / 60.0;
    while (std::getline(in, line)) {
        ++line_no;
        // The cut comes before any splitting, so the characters of a text command can't include
        // '#' either.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream ws(line);
        std::vector<std::string> w;
        for (std::string t; ws >> t;) w.push_back(t);
        if (w.empty()) continue;
        // Gives back nullopt so that a call site can report and leave in one statement. Blank and
        // comment lines count towards line_no.
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(line_no) + ": " + why;
            return std::nullopt;
        };
        auto t = number(w[0]);
        if (!t || *t < 0) return fail("a time in seconds must come first, not \"" + w[0] + "\"");
        if (w.size() < 2) return fail("a command must follow the time");
        const std::string& cmd = w[1];
        // Reads count numbers starting at word from; nullopt if one is missing or malformed. Words
        // after them are ignored.
        auto nums = [&](size_t from, size_t count) -> std::optional<std::vector<double>> {
            if (w.size() < from + count) return std::nullopt;
            std::vector<double> v;
            for (size_t i = from; i < from + count; ++i) {
                auto n = number(w[i]);
                if (!n) return std::nullopt;
                v.push_back(*n);
            }
            return v;
        };
        auto add = [&](double at, InputEvent e) {
            e.synthetic = true;
            s.events_.push_back({at, std::move(e)});
        };
        if (cmd == "tap" || cmd == "click") {
            auto p = nums(2, 2);
            if (!p) return fail(cmd + " takes X Y");
            Vec2 pos{(*p)[0], (*p)[1]};
            // Press and release share one time; the stable sort below keeps the press first.
            for (bool down : {true, false})
                add(*t, cmd == "tap" ? InputEvent::touch(0, pos, down)
                                     : InputEvent::mouse_button(pos, down));
        } else if (cmd == "drag") {
            auto p = nums(2, 5);
            if (!p || (*p)[4] < 0) return fail("drag takes X0 Y0 X1 Y1 SECONDS");
            Vec2 a{(*p)[0], (*p)[1]}, b{(*p)[2], (*p)[3]};
            double dur = (*p)[4];
            add(*t, InputEvent::touch(0, a, true));
            Vec2 last = a;
            // Moves are about 1/60 s apart or closer, and even a drag of 0 seconds makes one. A
            // 0.04 s drag gives ceil(2.4) = 3 moves, each a third of the way.
            int steps = std::max(1, int(std::ceil(dur / STEP)));
            for (int i = 1; i <= steps; ++i) {
                Vec2 q = a.lerp(b, double(i) / steps);
                // The relative part is the movement since the previous event, so over the drag
                // these add up to b - a.
                add(*t + dur * i / steps, InputEvent::drag(0, q, q - last));
                last = q;
            }
            add(*t + dur, InputEvent::touch(0, b, false));
        } else if (cmd == "touch") {
            if (w.size() < 6) return fail("touch takes FINGER down|up|move X Y");
            auto f = number(w[2]);
            auto p = nums(4, 2);
            if (!f || *f < 0 || !p) return fail("touch takes FINGER down|up|move X Y");
            Vec2 pos{(*p)[0], (*p)[1]};
            // A move carries a zero relative, since the finger's earlier place isn't tracked here.
            if (w[3] == "move")
                add(*t, InputEvent::drag(int(*f), pos, {}));
            else if (w[3] == "down" || w[3] == "up")
                add(*t, InputEvent::touch(int(*f), pos, w[3] == "down"));
            else
                return fail("touch takes FINGER down|up|move X Y");
        } else if (cmd == "key") {
            if (w.size() < 3) return fail("key takes a key name");
            // SDL resolves the name to a key code, from which the physical position is then
            // derived through the current layout.
            SDL_Keycode k = SDL_GetKeyFromName(w[2].c_str());
            if (k == SDLK_UNKNOWN) return fail("unknown key \"" + w[2] + "\"");
            auto ph = phases(w, 3);
            if (!ph) return fail("key takes NAME [down|up]");
            for (bool down : *ph)
                add(*t, InputEvent::key_event(k, down, SDL_GetScancodeFromKey(k)));
        } else if (cmd == "text") {
            // Taken from the line, not from w, so that runs of spaces inside survive. The first
            // "text" is the command itself, since the word before it parsed as a number.
            auto pos = line.find("text");
            std::string rest = line.substr(pos + 4);
            rest.erase(0, rest.find_first_not_of(" \t"));
            // getline leaves the '\r' of a CRLF line end in place, so it is trimmed with the
            // blanks.
            while (!rest.empty() &&
                   (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
                rest.pop_back();
            if (rest.empty()) return fail("text takes the characters to type");
            add(*t, InputEvent::text_event(rest));
        } else if (cmd == "pad") {
            auto b = w.size() > 2 ? pad_button_named(w[2]) : std::nullopt;
            auto ph = phases(w, 3);
            if (!b || !ph)
                return fail(
                    "pad takes a button (a b x y back start left_shoulder ... dpad_left) "
                    "[down|up]");
            for (bool down : *ph) add(*t, InputEvent::pad_button_event(0, *b, down));
            s.uses_pad_ = true;
        } else if (cmd == "axis") {
            auto a = w.size() > 2 ? pad_axis_named(w[2]) : std::nullopt;
            auto v = w.size() > 3 ? number(w[3]) : std::nullopt;
            if (!a || !v)
                return fail(
                    "axis takes an axis (left_x left_y right_x right_y trigger_left trigger_right) "
                    "and a value");
            add(*t, InputEvent::pad_axis_event(0, *a, *v));
            s.uses_pad_ = true;
        } else {
            return fail("unknown command \"" + cmd + "\"");
        }
    }
    // Lines may be written in any order, and a drag's moves may overlap later lines. Stability
    // keeps events of equal time in written order.
    std::stable_sort(s.events_.begin(), s.events_.end(),
                     [](const Timed& a, const Timed& b) { return a.time < b.time; });
    return s;
}

// Copies events out and leaves events_ whole. next_ only grows, so a now earlier than the last one
// yields an empty list.
std::vector<InputEvent> InputScript::take_due(double now) {
    std::vector<InputEvent> out;
    // A small allowance so that a step of 1/60 s lands events written at exact frame times.
    while (next_ < events_.size() && events_[next_].time <= now + 1e-9)
        out.push_back(events_[next_++].event);
    return out;
}

}  // namespace velk
