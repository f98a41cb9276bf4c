#pragma once
// The hub's options tab: the player's settings in seven foldable sections, each change applied
// and saved at once; the cloud save buttons, renaming and the achievements list. What the tab
// keeps across the hub's rebuilds (folded sections, the renderer hint) the hub screen holds.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "hub/hub_port.h"
#include "ui/touch_scroll.h"

namespace velk {

class Services;
class DataDir;
struct OsInfo;

namespace hub {

// The cycles of the option buttons, each from the current value (an old or edited save's value
// outside a cycle is taken back into it by the next press).
int64_t next_edge_mode(int64_t mode);          // 1, 2, 0, 1 ...
const char* edge_mode_key(int64_t mode);       // "Always", "Never", else "Tier bonus"
int64_t next_projectiles_pct(int64_t pct);     // 100, 75, 50, 25, 0, 100
int64_t next_fx_opacity(int64_t pct);          // 100, 50, 25, 0, 100
// A volume after a "-" (delta -0.1) or "+" press, within 0 .. 1, and its readout ("30%").
double volume_step(double volume, double delta);
std::string volume_text(double volume);
std::string projectiles_text(int64_t pct);    // "75%"
std::string fx_opacity_text(int64_t pct);     // "50 %"

// The renderer override file: present, the next start uses the compatibility renderer.
struct RenderOverride {
    static constexpr const char* PATH = "render_override.cfg";
    static constexpr const char* CONTENT =
        "[rendering]\n\nrenderer/rendering_method=\"gl_compatibility\"\n";
    static bool exists(DataDir& data);
    // Writes the file when it is absent, deletes it when present; false when that failed.
    static bool toggle(DataDir& data);
    // The button is offered on phones of that system and in the development environment.
    static bool offered(const OsInfo& os);
};

}  // namespace hub

class OptionsTab : public Control {
public:
    // The section keys, top to bottom.
    static constexpr const char* SECTIONS[7] = {"OPT_SEC_INTERFACE", "OPT_SEC_CONTROLS",
                                                "OPT_SEC_GRAPHICS",  "OPT_SEC_AUDIO",
                                                "OPT_SEC_LANGUAGE",  "OPT_SEC_SAVE",
                                                "OPT_SEC_ACCOUNT"};

    // What outlives a rebuild of the tab: folded sections by key (absent: open); the renderer
    // button was pressed during this hub's life, its last press failed.
    struct Kept {
        std::map<std::string, bool> sections_expanded;
        bool render_restart_needed = false, render_change_failed = false;
    };
    // What the rows do beyond the tab, which the hub gives.
    struct Hooks {
        Kept* kept = nullptr;
        // True: a press too soon after the last one, which is ignored.
        std::function<bool()> guard;
        std::function<void()> rebuild;
        std::function<double()> now_ms;
        std::function<void(Button*)> toggle_sound, toggle_menu_sounds, toggle_selection_sounds;
        std::function<void()> cloud_save, cloud_load, achievements;
        // The cloud status line was built.
        std::function<void(Label*)> status_built;
        std::function<int64_t()> rename_cost;
        std::function<void()> rename, icloud_diag, gc_diag;
    };
    OptionsTab(HubPort& hub, Services& services, Hooks hooks);

    // `_make_opt_section`: the header and the content column appended to `parent`, in that
    // order; returns the content.
    VBoxContainer* make_section(VBoxContainer* parent, const std::string& key);

    struct Section {
        NodeRef<Button> header;
        NodeRef<VBoxContainer> content;
    };
    std::map<std::string, Section> sections;
    // The button of each row by its label key (the language buttons by their code, the volume
    // buttons as "SFX_VOLUME-", "SFX_VOLUME+" ...).
    std::map<std::string, NodeRef<Button>> buttons;
    NodeRef<Label> sfx_readout, music_readout, kb_hint, render_hint;
    NodeRef<TouchScroll> scroll;

private:
    using Press = std::function<void(Button*)>;
    HBoxContainer* row(VBoxContainer* into, const std::string& label_key);
    Button* add_button(HBoxContainer* into, const std::string& key, const std::string& text,
                       Press press, bool guarded = true, double min_w = 90);
    Label* hint(VBoxContainer* into, const std::string& text, Color color);
    // An on/off row of a profile field: the text ON or OFF, highlighted while on.
    void on_off(VBoxContainer* into, const std::string& key, bool& field);
    void build_interface(VBoxContainer* c);
    void build_controls(VBoxContainer* c);
    void build_graphics(VBoxContainer* c);
    void build_audio(VBoxContainer* c);
    void build_language(VBoxContainer* c);
    void build_save(VBoxContainer* c);
    void build_account(VBoxContainer* c);
    void volume_row(VBoxContainer* c, const std::string& key, bool music);
    std::string t(const std::string& key) const;

    // The kept state, while the hub lives.
    Kept* kept() const { return hub_ ? hooks_.kept : nullptr; }
    double now_ms() const { return hooks_.now_ms ? hooks_.now_ms() : 0.0; }
    static void call(const std::function<void()>& f) {
        if (f) f();
    }

    HubLink hub_;
    Services& services_;
    Hooks hooks_;
};

}  // namespace velk
