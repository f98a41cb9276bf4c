#include "app/app.h"
#include "online/firebase.h"
#include "profile/save_manager.h"
#include "rules/endergy_economy.h"
#include "rules/game_manager.h"
#include "rules/meta_rules.h"
#include "text/tr.h"

namespace velk {

namespace {
// The run rules name their texts through a small seam so they need not know the text service.
class TrTextLookup : public TextLookup {
public:
    explicit TrTextLookup(const Tr& tr) : tr_(tr) {}
    std::string t(const std::string& key) const override { return tr_.t(key); }

private:
    const Tr& tr_;
};

// The permanent-progress rules tell the player's own ranking rows apart by the backend account.
class FirebaseAccount : public MetaAccountHooks {
public:
    explicit FirebaseAccount(const Firebase& firebase) : firebase_(firebase) {}
    std::string user_id() const override { return firebase_.user_id; }
    std::string player_name() const override { return firebase_.player_name; }

private:
    const Firebase& firebase_;
};
// The run rules read the permanent-progress values through their own two seams.
class MetaCombatValues : public CombatMetaValues {
public:
    explicit MetaCombatValues(MetaRules& meta) : m_(meta) {}
    double get_crit_cap() const override { return m_.get_crit_cap(); }
    double metacoin_mult(const std::string& id) const override { return m_.metacoin_mult(id); }
    double get_metacoin_overall_mult() const override { return m_.get_metacoin_overall_mult(); }
    double get_metacoin_tier_echo_chance() const override {
        return m_.get_metacoin_tier_echo_chance();
    }
    double get_metacoin_endergy_flux_mult() const override {
        return m_.get_metacoin_endergy_flux_mult();
    }
    double get_metacoin_endergy_gain_bonus() const override {
        return m_.get_metacoin_endergy_gain_bonus();
    }
    double balance_alter_mult_for_id(const std::string& id) const override {
        return m_.balance_alter_mult_for_id(id);
    }
    double abs_attack_bonus(int64_t slot) const override { return m_.abs_attack_bonus(slot); }
    void advance_quest(const std::string& id, int64_t amount) override {
        m_.advance_quest(id, amount);
    }

private:
    MetaRules& m_;
};

class MetaRunArcValues : public RunArcMeta {
public:
    explicit MetaRunArcValues(MetaRules& meta) : m_(meta) {}
    int64_t get_next_storyteller_hell() const override { return m_.get_next_storyteller_hell(); }
    bool metacoins_unlocked() const override { return m_.metacoins_unlocked(); }
    int64_t get_metacoin_drop_amount() const override { return m_.get_metacoin_drop_amount(); }
    int64_t get_metacoin_flat_drop_level() const override {
        return m_.get_metacoin_flat_drop_level();
    }
    int64_t apply_metacoin_drop_tail(int64_t amount) const override {
        return m_.apply_metacoin_drop_tail(amount);
    }
    void grant_metacoins(int64_t amount) override { m_.grant_metacoins(amount); }
    double get_metacoin_absolute_mult() const override { return m_.get_metacoin_absolute_mult(); }
    std::string pick_singularity_name() override { return m_.pick_singularity_name(); }

private:
    MetaRules& m_;
};
}  // namespace

void create_services(Services& services) {
    services.log().info("App", "starting");
    auto& save = services.emplace<SaveManager>(services);  // first: the others read the profile
    services.add_ref<LeagueAccount>(services.emplace<Firebase>(services));
    services.emplace<Tr>(
        services.resources(), save.language,
        [&save](const std::string& code) {
            save.language = code;
            save.save_data();
        },
        &services.log());
    services.add<TextLookup>(std::make_unique<TrTextLookup>(services.get<Tr>()));
    // The run rules derive their first stats from the page table when they start.
    auto& pages = services.emplace<EndergyPageTable>(
        EndergyPageTable::load(services.resources(), services.log()));
    services.add_ref<EndergyUpgradeTable>(pages);
    auto& game = services.emplace<GameManager>(services);
    services.emplace<EndergyEconomy>(
        save, pages, services.log(),
        EndergyPurchaseHooks{{}, [&game] { game.update_derived_stats(); }});

    // ---- The permanent-progress rules: metacoins, quests, passive endergy, the absolute tree,
    // the storyteller and the singularity names. They answer the run rules through their seams
    // from here on; the backend account tells them which ranking rows are the player's.
    services.add<MetaAccountHooks>(std::make_unique<FirebaseAccount>(services.get<Firebase>()));
    auto& meta = services.emplace<MetaRules>(services);
    services.add<CombatMetaValues>(std::make_unique<MetaCombatValues>(meta));
    services.add<RunArcMeta>(std::make_unique<MetaRunArcValues>(meta));
}

void register_scenes(SceneTree& tree, Services&) {
    // The hub takes this path over once it exists; until then the title is an empty scene.
    tree.register_scene(FIRST_SCENE, [] { return std::make_unique<Node>("TitleScreen"); });
}

}  // namespace velk
