#pragma once
// A loot notice over the field: an icon (or a text in its place), a name, and under it a
// description, the endergy and matter a duplicate paid, and the endergy multipliers. The HUD
// keeps two and fills them again for each notice, so a drop in the frame makes no node.
#include <string>
#include <string_view>
#include <vector>

#include "engine/signal.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "ui/ui_utils.h"

namespace velk {

class LootPopup : public PanelContainer {
public:
    // Without `ui` (no pictures) the icon is always a text.
    LootPopup(const UIUtils* ui, double icon_size);

    // Empties the popup for a new notice: name only, no icon, no lines under it.
    void clear();
    void set_icon(const UIUtils::IconRecipe& recipe);
    void set_icon_text(std::string_view text);
    Label& name() { return *name_; }
    void set_desc(std::string_view text);
    // The endergy and matter lines side by side; fill their texts.
    Label& endergy_gain() { return *endergy_; }
    Label& matter_gain() { return *matter_; }
    void show_gains();
    // Up to MOST_TAGS are made with the popup; more are added when asked for.
    void set_tags(const std::vector<std::string>& tags);
    static constexpr size_t MOST_TAGS = 4;  // reality, hell, absolute flux, metacoin gain

    // Measures every text once, so that the labels' measures take their room when the popup
    // is made rather than at its first notice.
    void take_room() const;

    // Shows it for `seconds`, counting also while the run is paused; then it hides and `ended`
    // fires.
    void start(double seconds);
    // Hides it at once, without `ended` (pushed out by a newer notice).
    void stop();
    bool running() const { return running_; }
    Signal<> ended;

protected:
    void _process(double dt) override;

private:
    void add_tag();
    const UIUtils* ui_;
    double icon_size_;
    Control* icon_ = nullptr;  // the picture badge, refit for each item
    Label* icon_text_ = nullptr;
    Label* name_ = nullptr;
    Label* desc_ = nullptr;
    HBoxContainer* gains_ = nullptr;
    Label* endergy_ = nullptr;
    Label* matter_ = nullptr;
    HBoxContainer* tags_ = nullptr;
    double left_ = 0;
    bool running_ = false;
};

// The texts of the endergy multiplier tags, made again only when one of their inputs changes:
// a run's drops all show the same tags.
class EndergyTagTexts {
public:
    struct Inputs {
        int64_t simulations = 0;
        double hell = 1, gain_bonus = 0, flux = 1, gain_pct = 0;
        std::string_view lang;
    };
    // True when `in` differs from what the texts were made from (and then remembers it).
    bool stale(const Inputs& in);
    std::vector<std::string> texts;

private:
    Inputs made_;
    std::string lang_;
    bool valid_ = false;
};

}  // namespace velk
