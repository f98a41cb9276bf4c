#include "app/app.h"
#include "online/firebase.h"
#include "online/league_seams.h"
#include "online/speedrun.h"
#include "online/speedrun_seams.h"
#include "platform/achievements.h"
#include "platform/play_games_manager.h"
#include "platform/promo_banner.h"
#include "profile/save_manager.h"
#include "rules/endergy_economy.h"
#include "rules/game_manager.h"
#include "rules/meta_rules.h"
#include "rules/bosses.h"
#include "run/run_scene.h"
#include "text/tr.h"
#include "ui/audio_manager.h"
#include "ui/key_input.h"
#include "ui/pad_input.h"
#include "hub/hub_screen.h"
#include "hud/hud.h"
#include "ui/ui_utils.h"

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

class MetaRewardBases : public SpeedrunRewardRules {
public:
    explicit MetaRewardBases(const MetaRules& meta) : meta_(meta) {}
    double endergy_page_cost() const override { return meta_.endergy_page_cost(); }
    double endergy_page_cost_for(const Json& purchases) const override {
        return meta_.endergy_page_cost_for(purchases);
    }
    double abs_node_cost() const override { return meta_.abs_node_cost(); }
    bool absolute_unlocked() const override { return meta_.absolute_unlocked(); }

private:
    const MetaRules& meta_;
};

class SpeedrunForMeta : public MetaSpeedrunHooks {
public:
    explicit SpeedrunForMeta(Speedrun& speedrun) : speedrun_(speedrun) {}
    bool altered() const override { return speedrun_.altered(); }
    void add_grant(const std::string& kind, int64_t amount) override {
        speedrun_.add_grant(kind, amount);
    }

private:
    Speedrun& speedrun_;
};
// The weekly speedrun waits for the account switch of the backend client and tells it when a
// speedrun ends.
class FirebaseAccountSwitch : public AccountSwitch {
public:
    explicit FirebaseAccountSwitch(Firebase& firebase) : firebase_(firebase) {}
    bool identity_pending() const override { return firebase_.identity_pending(); }
    Signal<std::string, std::string>& identity_changed() override {
        return firebase_.identity_changed;
    }
    void on_speedrun_left() override { firebase_.on_speedrun_left(); }

private:
    Firebase& firebase_;
};

// ... and holds its entry while the cloud-save sync's start-up check has not settled.
class CloudSyncOfGameServices : public CloudSyncState {
public:
    explicit CloudSyncOfGameServices(const PlayGamesManager& cloud) : cloud_(cloud) {}
    bool has_cloud() const override { return cloud_.has_cloud(); }
    bool service_available() const override { return cloud_.is_available(); }
    bool auth_known() const override { return cloud_.auth_known; }
    bool is_startup_check_running() const override { return cloud_.is_startup_check_running(); }
    bool has_pending_conflict() const override { return cloud_.has_pending_conflict(); }
    bool startup_check_done() const override { return cloud_.startup_check_done; }
    bool startup_check_failed() const override { return cloud_.startup_check_failed; }

private:
    const PlayGamesManager& cloud_;
};

// The league side of the backend client reports a joined pool and the tier it reached.
class AchievementsOfTheLeague : public LeagueAchievements {
public:
    explicit AchievementsOfTheLeague(Achievements& achievements) : achievements_(achievements) {}
    void on_pool_joined(bool banner) override { achievements_.on_pool_joined(banner); }
    void on_pvp_tier(int64_t tier, bool banner) override {
        achievements_.on_pvp_tier(tier, banner);
    }

private:
    Achievements& achievements_;
};
}  // namespace

void create_services(Services& services, bool background_writes, bool hold_start_saves) {
    services.log().info("App", "starting");
    // First: the others read the profile.
    auto& save = services.emplace<SaveManager>(services, background_writes);
    if (hold_start_saves) save.hold_hand_overs(true);
    auto& firebase = services.emplace<Firebase>(services);
    services.add_ref<LeagueAccount>(firebase);
    services.add<AccountSwitch>(std::make_unique<FirebaseAccountSwitch>(firebase));
    auto& cloud = services.emplace<PlayGamesManager>(services);
    services.add_ref<CloudLoadEvents>(cloud);
    services.add<CloudSyncState>(std::make_unique<CloudSyncOfGameServices>(cloud));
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

    // ---- The weekly speedrun: it pays its rewards as shares of the permanent-progress bases,
    // and those rules read its altered week and queue the metacoins earned inside it.
    services.add<SpeedrunRewardRules>(std::make_unique<MetaRewardBases>(meta));
    auto& speedrun = services.emplace<Speedrun>(services);
    services.add<MetaSpeedrunHooks>(std::make_unique<SpeedrunForMeta>(speedrun));

    // Platform services: Achievements after PlayGamesManager, whose achievements bridge it asks
    // for at its start; then the banner feed.
    auto& achievements = services.emplace<Achievements>(services);
    services.add_ref<AchievementEvents>(achievements);
    services.add<LeagueAchievements>(std::make_unique<AchievementsOfTheLeague>(achievements));
    services.emplace<PromoBanner>(services);

    // The UI kit's global objects, over the input devices and sound of the media services.
    services.add(UIUtils::from_services(services));
    if (services.has<Input>()) {
        Display* display = services.find<Display>();
        services.add(KeyInput::from_services(services, display && display->ok()));
        services.add(PadInput::from_services(services));
    }
    if (services.has<Audio>())
        services.add_ref<AudioOutput>(services.add(AudioManager::from_services(services)));

    // The run's HUD over the run scene's seam.
    register_run_hud(services);
}

void register_scenes(SceneTree& tree, Services& services) {
    tree.register_scene(FIRST_SCENE, [&services] { return make_hub_scene(services); });
    tree.register_scene(RUN_SCENE_PATH, [&services] { return std::make_unique<RunScene>(services); });
}

}  // namespace velk
