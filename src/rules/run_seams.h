#pragma once
// What the run rules read of their neighbours: the permanent-progress half, the translations and
// the cloud-save sync. Each neighbour implements its interface and registers it in Services
// under the interface type (services.add_ref<EndergyUpgradeTable>(pages)); GameManager looks
// them up when it needs them and, while one is missing, reads "nothing bought", "no absolute
// node", the translation key itself, and "no cloud sync".
#include <cstdint>
#include <string>
#include <vector>

#include "engine/signal.h"

namespace velk {

// One endergy upgrade record as the run rules read it: its id (the key of the purchase counts),
// its stat kind and its amount per level.
struct EndergyUpgradeRecord {
    std::string id;
    std::string stat;
    double value = 0.0;
};

// The endergy upgrade table: every record of the upgrade pages in page order, and the
// infinite upgrades.
class EndergyUpgradeTable {
public:
    virtual ~EndergyUpgradeTable() = default;
    virtual const std::vector<EndergyUpgradeRecord>& page_records() const = 0;
    virtual const std::vector<EndergyUpgradeRecord>& infinite_upgrades() const = 0;
};

// The absolute tree's bonuses, in percent, and its slot-cap migration.
class AbsoluteTreeBonuses {
public:
    virtual ~AbsoluteTreeBonuses() = default;
    // `slot` is "noyau", "coeur", "element_1", "element_2", ...
    virtual double abs_equip_bonus(const std::string& slot) const = 0;
    // `stat` is "dmg", "res" or "vie".
    virtual double abs_overall_bonus(const std::string& stat) const = 0;
    virtual void abs_migrate_caps() = 0;
};

// The text of a translation key in the current language; the key itself when there is none.
class TextLookup {
public:
    virtual ~TextLookup() = default;
    virtual std::string t(const std::string& key) const = 0;
};

// The cloud-save sync's report of every finished cloud load (true when a cloud save was
// applied).
class CloudLoadEvents {
public:
    virtual ~CloudLoadEvents() = default;
    virtual Signal<bool>& cloud_load_completed() = 0;
};

// What the run rules report of the player's progress to the achievements service.
class AchievementEvents {
public:
    virtual ~AchievementEvents() = default;
    // A boss was beaten ("Storyteller" for the storyteller boss); true when newly unlocked.
    virtual bool on_boss_defeated(const std::string& boss_name) = 0;
    // Completing hell level next_hell - 1 unlocked next_hell; the newly unlocked ids.
    virtual std::vector<std::string> on_hell_unlocked(int64_t next_hell) = 0;
};

}  // namespace velk
