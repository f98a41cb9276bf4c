/*
 * Builds the permanent-progress rules on in-memory fakes, so a test controls what the rules read
 * and can see what they did. The fakes answer from plain fields that a test sets directly, and
 * they count or store the calls that would change something. The fixture owns the platform, the
 * profile and the fakes, and hands them to the rules last. A test then changes the save or a fake,
 * calls a rule, and checks balances, recorded calls, signals or the written profile.
 */
#pragma once
// Stand-ins for the neighbours of the permanent-progress rules, and a fixture that builds the
// rules on a fresh profile with a manual clock and a seeded random source.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/clock.h"
#include "engine/data_dir.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/meta_progression.h"

namespace velk::test {

struct FakeRun : MetaRunHooks {
    int derives = 0, checkpoints = 0;
    bool last_stand = false, singularity = false;
    std::string singularity_label;
    // In percentage points: with loot_link at 2, a value of 100 adds 1.0 to the drop chance.
    double loot_bonus = 0;
    std::map<std::string, std::string> fused_into;  // consumed attack -> owned fusion
    std::set<std::string> fusions{"bastion", "knock", "nova", "astral"};
    std::set<std::string> item_defs{"elem_storyteller"};
    // Starts empty and is independent of item_defs, so an item can be defined without being owned.
    std::set<std::string> owned;
    std::map<std::string, std::string> attack_keys, matrix_names, item_names;

    void update_derived_stats() override { ++derives; }
    void checkpoint_run_if_active() override { ++checkpoints; }
    bool in_last_stand() const override { return last_stand; }
    bool in_singularity() const override { return singularity; }
    std::string singularity_name() const override { return singularity_label; }
    double loot_chance_bonus() const override { return loot_bonus; }
    std::string resolve_fusion_id(const std::string& id) const override {
        auto it = fused_into.find(id);
        // An attack that no fusion has consumed resolves to itself. Only one step is followed: if
        // a maps to b and b to c, asking for a gives b.
        return it == fused_into.end() ? id : it->second;
    }
    bool is_fusion_attack(const std::string& id) const override { return fusions.contains(id); }
    bool has_equipment_definition(const std::string& id) const override {
        return item_defs.contains(id);
    }
    bool owns_equipment(const std::string& id) const override { return owned.contains(id); }
    void add_owned_equipment(const std::string& id) override { owned.insert(id); }
    static std::optional<std::string> lookup(const std::map<std::string, std::string>& m,
                                             const std::string& id) {
        auto it = m.find(id);
        // nullopt keeps an id without an entry apart from one whose stored name is empty.
        if (it == m.end()) return std::nullopt;
        return it->second;
    }
    std::optional<std::string> attack_name_key(const std::string& id) const override {
        return lookup(attack_keys, id);
    }
    std::optional<std::string> matrix_display_name(const std::string& id) const override {
        return lookup(matrix_names, id);
    }
    std::optional<std::string> item_display_name(const std::string& id) const override {
        return lookup(item_names, id);
    }
    // Cuts toward zero without grouping, so 1234.9 gives "1234". The value must fit in a long
    // long, as the cast is undefined beyond that.
    std::string fmt(double v) const override { return std::to_string(static_cast<long long>(v)); }
    // The text table answers "<key>" so tests see which key was asked for; a few formats are real.
    std::string tr(const std::string& key) const override {
        if (key == "UNLOCK_METACOIN_AMOUNT") return "Bosses can now drop up to %d metacoins.";
        if (key == "STATS_FMT") return "ATK %s  HP %s  DEF %s  LCK %s";
        return "<" + key + ">";
    }
};

struct FakeEndergy : MetaEndergyHooks {
    int64_t base = 300;
    int64_t pages = 1;
    bool infinite_maxed = false;
    // The transparent comparator lets find take a string_view directly, without building a
    // std::string for the lookup.
    std::map<std::string, int64_t, std::less<>> stat_counts;
    std::map<std::string, int64_t, std::less<>> counts;
    std::map<std::string, std::string, std::less<>> stats_by_id;

    int64_t last_page_cost() const override { return base; }
    int64_t count_stat_purchases(std::string_view stat) const override {
        // A stat without an entry counts as zero purchases, so a test fills in only the ones it
        // needs.
        auto it = stat_counts.find(stat);
        return it == stat_counts.end() ? 0 : it->second;
    }
    int64_t purchase_count(std::string_view id) const override {
        auto it = counts.find(id);
        return it == counts.end() ? 0 : it->second;
    }
    std::optional<std::string> upgrade_stat(std::string_view id) const override {
        auto it = stats_by_id.find(id);
        if (it == stats_by_id.end()) return std::nullopt;
        return it->second;
    }
    int64_t pages_unlocked_count() const override { return pages; }
    bool infinite_costs_maxed() const override { return infinite_maxed; }
};

struct FakeSpeedrun : MetaSpeedrunHooks {
    bool is_altered = false;
    std::vector<std::pair<std::string, int64_t>> grants;
    bool altered() const override { return is_altered; }
    void add_grant(const std::string& kind, int64_t amount) override {
        // Zero and negative amounts leave no entry, so the size of grants counts only real
        // payments.
        if (amount > 0) grants.emplace_back(kind, amount);
    }
};

struct FakeAccount : MetaAccountHooks {
    std::string uid, name = "Z_No_Name";
    std::string user_id() const override { return uid; }
    std::string player_name() const override { return name; }
};

// The GameManager signals that the rules send.
struct OwnedMetaSignals {
    Signal<> metacoins_changed;
    Signal<int64_t> metacoins_gained;
    Signal<const std::string&, const std::string&> boss_ability_unlocked;
    Signal<> run_counters_changed;
    Signal<> hold_activated;
    Signal<> freeze_activated;
    MetaSignals refs() {
        // The arguments are matched by position, and four of these signals share the type
        // Signal<>, so swapping two of them would still compile but send the wrong notification.
        return {metacoins_changed,    metacoins_gained, boss_ability_unlocked,
                run_counters_changed, hold_activated,   freeze_activated};
    }
};

class MetaTest : public ::testing::Test {
protected:
    // Puts the save in a speedrun: the given upgrades and hells go into the wallet and the live
    // ones are cleared. Live upgrades or hells set before this call are lost; those set after it
    // belong to the speedrun.
    void enter_speedrun(Json wallet_upgrades, std::vector<int64_t> wallet_hells) {
        save.speedrun_active = true;
        save.speedrun_wallet = Json{{"metacoin_upgrades", std::move(wallet_upgrades)},
                                    {"dev_hells_met", wallet_hells}};
        save.metacoin_upgrades.clear();
        save.dev_hells_met.clear();
    }
    // Profile writes since the test started.
    int saves() const { return files().writes - writes_at_start; }
    // The profile as it stands on disk.
    Json saved() const {
        auto it = files().files.find(save.save_path());
        // A profile that was never written is parsed as empty text, and a failed parse gives a
        // default Json instead of stopping the test.
        auto parsed = parse_json(it == files().files.end() ? "" : it->second.data);
        return parsed ? *parsed.value : Json();
    }
    // The cast is unchecked and holds only while Platform::for_tests supplies a MemoryDataDir.
    MemoryDataDir& files() const { return static_cast<MemoryDataDir&>(*platform.data); }

    // Members are built in the order they are declared, and each one below may use those above it:
    // the platform takes the sink, the services the platform, the save the services. Reordering
    // them would hand out objects that are not built yet.
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    Platform platform = Platform::for_tests(capture, 42);
    Services services{platform};
    SaveManager save{services};
    // Read after the save is built, so writes made during its construction are not counted by
    // saves().
    int writes_at_start = files().writes;
    ManualClock& clock = static_cast<ManualClock&>(*platform.clock);
    Random& random = *platform.random;
    Logger& log = *platform.log;
    FakeRun run;
    FakeEndergy endergy;
    FakeSpeedrun speedrun;
    FakeAccount account;
    std::vector<std::string> top_names;
    OwnedMetaSignals signals;
    // Declared last because it is given the save, the fakes and the signals; being last, it is
    // also destroyed before them.
    MetaProgression meta{save, clock, random, log,
                         MetaHooks{run, endergy, speedrun, account, signals.refs(), top_names}};
};

}  // namespace velk::test
