#pragma once
// The bestiary and skills codex: the creatures of every tier reached and the elites, sin rifts,
// hell-mode and tier-99 creatures met, each with the loot it drops (hidden until once obtained,
// yellow while owned), and the skills list of discovered fusions and base attacks.
//
// What the lists hold is worked out from the profile into plain rows first (`codex_tier_rows`,
// `codex_skill_rows`), so that the rules of the lists are tested without drawing; the panel then
// turns the rows into controls once per opening.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "engine/ui/button.h"
#include "profile/mob_data.h"
#include "ui/overlay_menu.h"

namespace velk {

class Services;
class GameManager;
class SaveManager;
class Tr;
class TouchScroll;

namespace codex {

// The deus cores, each covering the lower ones for "looted" and "owned".
inline constexpr const char* DEUS_CHAIN[3] = {"noyau_end_deus", "noyau_end_deus_hell",
                                              "noyau_end_deus_hell_x"};

// The codex's creatures in their fixed order (regular, tier 99, then one row per elite name),
// and the elites' names with the hell level each first needs, in table order.
struct Creatures {
    std::vector<MobData> mobs;
    struct Elite {
        std::string name;
        int64_t min_hell;
    };
    std::vector<Elite> elites;
    bool is_elite(const std::string& name) const;
};
// Definitions that do not load, and elite entries that are no creature, are left out.
Creatures load_creatures(const GameManager& gm);
// Adds to the seen-records what owned loot proves was met; saves when anything changed.
bool backfill_seen_records(const Creatures& list, SaveManager& save);
// (owned, encountered) items.
std::pair<int, int> item_count(const Creatures& list, const SaveManager& save);
// The last tier the tiers list shows, by simulations completed.
int64_t tier_display_limit(int64_t simulations_completed);

struct LootLine {
    std::string text;
    Color color;
    std::string detail;  // the stat lines; empty while the loot is unknown
};

struct TierRow {
    enum class Kind { Count, Header, Locked, Creature, Deus, Gap };
    Kind kind = Kind::Header;
    std::string text;
    Color color{1, 1, 1, 1};
    const MobData* mob = nullptr;  // Creature and Deus rows: its picture
    bool darkened = false;         // the icon at a fifth of its brightness
    std::optional<LootLine> loot;
    Color deus_body, deus_outline;  // Deus rows: the outline look of the picture
};
// `list` must outlive the rows.
std::vector<TierRow> tier_rows(const Creatures& list, const GameManager& gm,
                               const SaveManager& save, const Tr& tr);

struct SkillRow {
    enum class Kind { Header, Note, Skill, Gap };
    Kind kind = Kind::Skill;
    std::string title, description;
    std::string icon;  // picture path without extension under resources/; empty for none
    int64_t dmg_pct = 0;
    std::vector<std::string> badges;
    double gap = 0;  // Gap rows
};
std::vector<SkillRow> skill_rows(const SaveManager& save, const Tr& tr);

}  // namespace codex

class BestiaryPanel : public OverlayMenu {
public:
    enum class Sub { TIERS, SKILLS };
    explicit BestiaryPanel(Services& services);

    // Both sub-tabs with a close button, as the in-run menus open it.
    void open() override { open(false, true); }
    void open(bool skills_only, bool show_close);
    void set_sub(Sub s);

    Sub sub = Sub::SKILLS;
    bool _skills_only = false;
    bool _show_close = true;
    codex::Creatures _mob_database;
    std::vector<codex::TierRow> tier_rows;
    std::vector<codex::SkillRow> skill_rows;
    NodeRef<TouchScroll> tiers_list, skills_list;
    NodeRef<Button> tiers_button, skills_button, return_button;

private:
    void build();
    void update_view();
    void fill_tiers(Control* list);
    void fill_skills(Control* list);
    Services& services_;
    Lifetime life_;
};

}  // namespace velk
