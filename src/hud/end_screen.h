#pragma once
// The end-of-run screen: what a run's end reads of the rules and the profile, which blocks it
// shows by mode, the texts of its notes and totals, and the daily record it writes; the screen
// itself (also the last stand's) and the simulation-exit confirmation over it. They reach the
// HUD through hud/hud_port.h only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/node.h"
#include "engine/signal.h"
#include "hud/hud_link.h"
#include "ui/screen_stack.h"
#include "ui/ui_utils.h"

namespace velk {

class GameManager;
class SaveManager;
class HudPort;
class Services;
class Control;
class Label;
class Button;
class VBoxContainer;
class PanelContainer;
class ScrollContainer;
struct RankingEntry;

// An end screen, of a run or (when the run ended in a last stand) of the stand: the screen of
// its own that builds and holds what it shows and counts. The HUD opens it and feeds it the
// frame's step; the league's answers reach it from the backend client, whose connections end
// with it.
class EndScreen : public Screen {
public:
    static constexpr double GO_COUNTUP_DURATION = 1.4;
    // `to_menu` is the MENU button's way back to the hub.
    EndScreen(HudPort& hud, std::function<void()> to_menu);
    Lifetime life;

    // Builds the screen the run's end asks for under the HUD's layer, on its stack.
    static EndScreen* open(HudPort& hud, std::function<void()> to_menu);
    // What follows the opening once the HUD has placed its bar over it: the burst, the league's
    // rankings asked for, and the confirmation that opens by itself at the end of a glitch run.
    void start();
    // The count-up of the large amount, one frame (also while paused).
    void process_countup(double delta);
    // The burst of yellow sparks over the whole view.
    void spawn_burst();
    // The totals written again from the profile and the rules (after a menu spent over it).
    void refresh_totals();
    // The menus over the screen are gone: it shows again with fresh totals.
    void show_again();
    // Keys: arrows move the focus between its buttons, Enter and Space press the focused one
    // (MENU when none is). True when the key was used.
    bool key(const InputEvent& ev);
    // Its keys, only while it is the top screen: a menu or the damage meter over it has them.
    InputAnswer input(const InputEvent& ev) override;
    // The league's answers: the run's pool, and the last stand's.
    void show_pool_rankings(const std::vector<RankingEntry>& rankings, const std::string& my_id,
                            int64_t total_pool_size);
    void show_stand_rankings(const std::vector<RankingEntry>& rankings, const std::string& my_id);
    // The pool's REFRESH: the score sent again, the loading text back, the retry armed anew.
    void refresh_pool();

    // The totals and the count-up of the large amount (endergy, or absolute on the last-stand
    // screen).
    NodeRef<Label> _go_endergy_total_lbl, _go_matter_total_lbl, _go_countup_lbl_endergy;
    double _go_countup_target_endergy = 0.0, _go_countup_endergy = 0.0, _go_countup_elapsed = 0.0;
    bool _go_countup_active = false;
    NodeRef<Label> _go_rank_lbl, _go_rank_section_lbl;
    NodeRef<Button> _go_menu_btn, _go_sim_exit_btn, _go_replay_btn;
    // The league pool section.
    NodeRef<Label> _go_pool_header_lbl, _go_pool_count_lbl, _go_pool_loading_lbl;
    NodeRef<Button> _go_pool_refresh_btn;
    NodeRef<ScrollContainer> _go_pool_scroll;
    NodeRef<VBoxContainer> _go_pool_rankings_box;
    // The last-stand screen.
    NodeRef<Label> _go_ls_absolute_total_lbl;
    NodeRef<VBoxContainer> _ls_rankings_box;
    // What the opening decided, and what the screen did (read by tests).
    bool _go_new_record = false;
    bool last_stand = false;
    int go_bursts = 0;
    int go_pool_scrolls = 0;

private:
    // The HUD while its layer lives; null once it started going.
    HudPort* hud() const { return hud_.get(); }
    void build_run();
    void build_stand();
    // The league pool section (league_pool_section.cpp).
    void build_pool_section(VBoxContainer* col);
    void arm_pool_retry();
    void connect_pool_feed();
    std::unique_ptr<Control> make_section_header(const std::string& section, bool is_first);
    std::unique_ptr<Control> make_pool_row(int64_t rank, const std::string& name, double level,
                                           bool is_me);
    void scroll_to_player(NodeRef<Control> row);
    // The last stand's ranking and replay (last_stand_end_screen.cpp).
    void connect_stand_feed();
    std::unique_ptr<Control> make_stand_row(int64_t rank, const std::string& name, int64_t wave,
                                            bool is_me);
    void replay_stand();

    HudLink hud_;
    std::function<void()> to_menu_;
    bool reality_run_ = false, auto_sim_exit_ = false;
};

using TextOf = std::function<std::string(const std::string&)>;

// The confirmation that leaves a simulation for the next reality, over the end screen: a screen
// of its own whose Back (Escape, the pad's back) is its "stay" answer.
class SimExitConfirm : public Screen {
public:
    explicit SimExitConfirm(HudPort& hud);
    // Opens it on the HUD's stack; the one standing when there is one.
    static SimExitConfirm* open(HudPort& hud);
    bool back(BackKind) override {
        stay();
        return true;
    }
    InputAnswer input(const InputEvent& ev) override;
    // Keys: arrows move the focus between its buttons, Enter and Space press the focused one
    // (the first when none is). True when the key was used; Escape is Back's.
    bool key(const InputEvent& ev);
    // "Stay": it closes and the pad's focus goes back to the end screen's MENU button.
    void stay();
    // "Exit": it closes and the simulation resets for the next reality.
    void leave();

private:
    void build();
    HudPort* hud() const { return hud_.get(); }
    HudLink hud_;
    Lifetime life_;
};

// What quitting a run from a menu sends and drops: a stand not yet ended keeps its record and
// sends its weighted wave score as a death would, the checkpoint goes, the run's score and the
// cloud copy go out. `stand_standing`: the run is in a last stand whose end screen is not shown.
void send_run_quit(Services& services, GameManager& gm, bool stand_standing);

// The values the end screen reads when it opens.
struct RunSummary {
    double league_score = 0.0;
    int64_t player_level = 1;
    int64_t hell_level = 0;
    int64_t hell_score_mult = 1;
    double endergy_gained = 0.0, matter_gained = 0.0;
    double endergy_balance = 0.0, gold = 0.0;
    int64_t simulations_completed = 0;
    bool simulation_mode = false, speedrun_active = false, sim_exit_available = false;
    bool in_glitch_phase = false;
    // The notes' multipliers: the endergy note's reality factor (2^simulations_completed, 1
    // with none completed), then the ones the matter and hell gains were made with.
    double endergy_mult = 1.0, matter_mult = 1.0, hell_mult = 1.0;
};
RunSummary read_run_summary(const GameManager& gm, const SaveManager& save);

// What the end screen shows for a summary.
struct EndBlocks {
    bool reality_run = false;      // league card and pool section
    bool record_eligible = false;  // the daily record is compared and written
    bool speedrun_line = false;
    bool sim_exit_button = false;
    bool auto_sim_exit = false;  // the confirmation opens by itself at the end of the frame
    std::string level_value;     // the level card's large value
    std::string hell_line;       // "" outside hell levels
    std::string endergy_note;    // "" when no multiplier applies
    std::string matter_note;
};
EndBlocks decide_end_blocks(const RunSummary& s, const TextOf& t);

// A multiplier as a note shows it: whole numbers plain, others with their decimals ("2.5").
std::string mult_text(double v);
std::string endergy_total_text(double balance, const TextOf& t);
std::string matter_total_text(double gold, const TextOf& t);

// The UTC date as year-month-day with leading zeros.
std::string utc_date_text(double unix_time);
// Compares the league score with today's best and stores it; true when a new record was marked.
bool update_daily_record(SaveManager& save, double league_score, const std::string& today);

// Pieces the two end screens share.
namespace end_kit {
inline Label* add_label(Control* parent, const std::string& name, const std::string& text,
                        double size, Color color, int outline = 0) {
    return UIUtils::add_label(parent, name, text, size, color, outline);
}
// The end screens' card and cell look.
StyleBoxFlat panel_style(double bg_alpha = 0.55);
// A stacked button of the end screens in the kit's look, registered for focus navigation.
Button* add_button(Services& services, Control* parent, const std::string& name,
                   const std::string& text, Color color, const std::string& pad_key, bool first,
                   double delay);
// The root that lets touches through, its backdrop that swallows them, and the column pinned to
// the phone column below the HUD's top bar.
VBoxContainer* build_frame(Services& services, Control* root);
PanelContainer* add_card(Control* parent, const std::string& name, Color bg);
// Arrows step the focus through the visible focusable buttons under `root` in order; Enter and
// Space press the focused one, else `fallback`, else the first. True when the key was used.
bool step_focus(Node* root, const InputEvent& ev, Services& services, Button* fallback);
// The yellow card of a counted-up gain: its title, the amount that counts up (returned, from
// "+0") with its note beside it, and the total line under it (in `total`).
Label* add_gain_card(Control* parent, const std::string& name, const std::string& title,
                     const std::string& note, const std::string& total_text, Label** total);
}  // namespace end_kit

}  // namespace velk
