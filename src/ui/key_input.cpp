/*
 * Decides which keys steer, which belong to the game and how they are named, all from one layout
 * decision. `layout` takes the saved choice first, then the desktop's report, then the game's
 * language. The left and freeze keys and the labels are derived from it at each call, so they
 * change together. `keys_changed` is emitted when a new layout is saved or a keyboard first shows
 * itself, the moment to read the key texts again.
 */
#include "ui/key_input.h"

#include <cctype>

#include "engine/log.h"
#include "engine/services.h"
#include "profile/save_manager.h"
#include "text/text_fill.h"
#include "text/tr.h"

namespace velk {

namespace {
constexpr PhysicalKey TOP_ROW_1 = 30;                   // the position of the top-row 1
constexpr KeyCode KEYPAD_1 = keys::from_scancode(89);  // keypad 1, 2, 3 follow
}  // namespace

KeyInput::KeyInput(SaveManager& save, Input& input, Logger& log, bool likely,
                   std::string os_layout, std::function<std::string(const std::string&)> tr)
    : save_(save),
      input_(input),
      log_(log),
      likely_(likely),
      os_layout_(std::move(os_layout)),
      tr_(std::move(tr)) {}

std::unique_ptr<KeyInput> KeyInput::from_services(Services& services, bool has_display) {
    const OsInfo& os = services.os();
    bool phone = os.platform_name == "Android" || os.platform_name == "iOS";
    bool likely = !phone || SaveManager::is_pc_emulator(os);
    bool desktop = os.platform_name == "Windows" || os.platform_name == "macOS" ||
                   os.platform_name == "Linux";
    std::string reported;
    // The key at the W position types z on an AZERTY desktop; any other letter counts as QWERTY.
    // Phones and headless runs report nothing, which leaves the choice to the language.
    if (desktop && has_display && !os.headless)
        reported = Input::key_for_physical(scancodes::W) == 'z' ? AZERTY : QWERTY;
    Services* s = &services;
    // Looks the translator up at each call, so one registered later is still found; until then the
    // key itself comes back. The services must outlive this object.
    auto tr = [s](const std::string& key) {
        const Tr* t = s->find<Tr>();
        return t ? t->t(key) : key;
    };
    return std::make_unique<KeyInput>(services.get<SaveManager>(), services.get<Input>(),
                                      services.log(), likely, reported, tr);
}

// A physical key press proves the keyboard. `likely_` goes from false to true once and never back,
// so the signal is emitted at most once from here.
void KeyInput::note_keyboard(const InputEvent& ev) {
    if (likely_ || ev.physical == 0) return;
    likely_ = true;
    keys_changed.emit();
}

std::string KeyInput::saved_layout() const {
    const std::string& v = save_.kb_layout;
    if (v == AZERTY || v == QWERTY || v.empty()) return v;
    // Remembers the refused value, because `layout` is asked again and again and would otherwise
    // repeat the warning each time.
    if (bad_layout_logged_ != v) {
        bad_layout_logged_ = v;
        log_.warn("Keys", "unknown saved keyboard layout \"" + v + "\", taken as not chosen");
    }
    return "";
}

std::string KeyInput::layout() const {
    std::string saved = saved_layout();
    if (!saved.empty()) return saved;
    if (os_layout_ == AZERTY || os_layout_ == QWERTY) return os_layout_;
    return save_.language == "fr" ? AZERTY : QWERTY;
}

void KeyInput::set_layout(const std::string& code) {
    if (code == save_.kb_layout) return;
    if (code != AZERTY && code != QWERTY) {
        log_.warn("Keys", "refused keyboard layout \"" + code + "\"");
        return;
    }
    save_.kb_layout = code;
    save_.save_data();
    keys_changed.emit();
}

// Learns the layout from the first z or w pressed while no valid choice is saved. `set_layout`
// saves it, so later presses change nothing.
void KeyInput::note_move_key(KeyCode key) {
    if (!saved_layout().empty()) return;
    if (key == 'z')
        set_layout(AZERTY);
    else if (key == 'w')
        set_layout(QWERTY);
}

bool KeyInput::is_move_key(KeyCode key) const {
    // Both z and w count as up in either layout; only the left key depends on it, because the
    // other one of a and q is the freeze key.
    return key == keys::UP || key == keys::DOWN || key == keys::LEFT || key == keys::RIGHT ||
           key == 'z' || key == 'w' || key == 's' || key == 'd' || key == left_key();
}

bool KeyInput::is_game_key(const InputEvent& ev) const {
    if (ev.type != InputEvent::Type::Key) return false;
    KeyCode k = ev.key;
    if (is_move_key(k)) return true;
    switch (k) {
        case keys::SPACE:
        case keys::RETURN:
        case keys::KP_ENTER:
        case keys::ESCAPE:
        case 'a':
        case 'q':
        case HOLD_KEY:
        case DPS_KEY:
        case EVENT_KEY:
        case FUSION_KEY:
        case QUEST_KEY:
            return true;
        default:
            return set_index(ev) != -1;
    }
}

int KeyInput::set_index(const InputEvent& ev) {
    if (ev.type != InputEvent::Type::Key) return -1;
    // The position test catches the top row of an AZERTY keyboard, whose unshifted keys type no
    // digits.
    for (int i = 0; i < 3; ++i)
        if (ev.physical == TOP_ROW_1 + i || ev.key == '1' + i || ev.key == KEYPAD_1 + i) return i;
    return -1;
}

Vec2 KeyInput::move_vector() const {
    auto held = [&](KeyCode k) { return input_.is_key_pressed(k); };
    double x = 0, y = 0;
    if (held(keys::LEFT) || held(left_key())) x -= 1;
    if (held(keys::RIGHT) || held('d')) x += 1;
    if (held(keys::UP) || held('z') || held('w')) y -= 1;
    if (held(keys::DOWN) || held('s')) y += 1;
    Vec2 v{x, y};
    // Opposite keys cancel to zero, which must not be divided. Right and up give (1, -1), scaled
    // to about (0.71, -0.71), so diagonals are no faster.
    return v.length() > 0 ? v / v.length() : Vec2{};
}

std::string KeyInput::key_text(KeyCode key) {
    if (key >= 'a' && key <= 'z') return std::string(1, char(std::toupper(key)));
    return Input::key_name(key);
}

std::string KeyInput::role_text(const std::string& role) const {
    if (role == "hold") return key_text(HOLD_KEY);
    if (role == "freeze") return key_text(freeze_key());
    if (role == "dps") return key_text(DPS_KEY);
    if (role == "event") return key_text(EVENT_KEY);
    return "?";
}

std::string KeyInput::hint_text() const {
    std::string format = tr_ ? tr_("OPT_KB_HINT") : "OPT_KB_HINT";
    return fill(format, {move_label(), key_text(freeze_key())});
}

}  // namespace velk
