#pragma once
// The keyboard: whether one is likely present, its letter layout (AZERTY or QWERTY), the game's
// keys and their roles, the movement the held keys give, and the texts that name keys.
#include <functional>
#include <string>

#include "engine/media/input.h"
#include "engine/signal.h"

namespace velk {

class Services;
class SaveManager;
class Logger;

class KeyInput {
public:
    static constexpr const char* AZERTY = "azerty";
    static constexpr const char* QWERTY = "qwerty";
    static constexpr KeyCode HOLD_KEY = 'e';
    static constexpr KeyCode DPS_KEY = keys::TAB;
    static constexpr KeyCode EVENT_KEY = 'v';
    static constexpr KeyCode FUSION_KEY = 'f';
    static constexpr KeyCode QUEST_KEY = 'j';

    // `likely`: a keyboard is expected on this platform; `os_layout`: what the desktop reports
    // ("" when it reports nothing); `tr` gives the options hint's format.
    KeyInput(SaveManager& save, Input& input, Logger& log, bool likely, std::string os_layout,
             std::function<std::string(const std::string&)> tr = {});
    // From the services: likely on every platform but the phones (and on a phone emulator on a
    // PC); the desktop's layout asked only when there is a display.
    static std::unique_ptr<KeyInput> from_services(Services& services, bool has_display);

    Signal<> keys_changed;

    bool likely() const { return likely_; }
    void note_keyboard(const InputEvent& ev);
    std::string layout() const;
    bool is_azerty() const { return layout() == AZERTY; }
    void set_layout(const std::string& code);
    void note_move_key(KeyCode key);

    KeyCode left_key() const { return is_azerty() ? 'q' : 'a'; }
    KeyCode freeze_key() const { return is_azerty() ? 'a' : 'q'; }
    bool is_move_key(KeyCode key) const;
    bool is_game_key(const InputEvent& ev) const;
    static int set_index(const InputEvent& ev);
    Vec2 move_vector() const;

    static std::string key_text(KeyCode key);
    std::string role_text(const std::string& role) const;
    std::string move_label() const { return is_azerty() ? "ZQSD" : "WASD"; }
    std::string hint_text() const;

    const std::string& os_layout() const { return os_layout_; }

private:
    // The saved choice when it is a layout; anything else counts as none (logged once).
    std::string saved_layout() const;

    SaveManager& save_;
    Input& input_;
    Logger& log_;
    bool likely_;
    std::string os_layout_;
    std::function<std::string(const std::string&)> tr_;
    mutable std::string bad_layout_logged_;
};

}  // namespace velk
