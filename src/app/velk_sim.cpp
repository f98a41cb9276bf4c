#include "app/velk_sim.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <ostream>
#include <random>
#include <system_error>

#include "engine/data_dir.h"
#include "engine/resources.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/bosses.h"
#include "rules/game_manager.h"

namespace velk {
namespace {

namespace fs = std::filesystem;

constexpr double FRAME = 1.0 / 60.0;
constexpr int BOSS_HITS = 10;
constexpr double BOSS_DEATH_ANIMATION = 1.2;
// Steps without a kill, a pick or a boss before the run counts as stuck.
constexpr int STUCK_STEPS = 1000;

// The data folder, counting the checkpoint files that were put in place.
class CountingDataDir : public DataDir {
public:
    CountingDataDir(std::unique_ptr<DataDir> inner) : inner_(std::move(inner)) {}
    void watch(std::string path) { watched_ = std::move(path); }
    int64_t writes() const { return writes_; }

    std::optional<std::string> read(std::string_view n) override { return inner_->read(n); }
    bool write(std::string_view n, std::string_view d, WriteOptions o) override {
        return inner_->write(n, d, o);
    }
    bool append(std::string_view n, std::string_view d) override { return inner_->append(n, d); }
    bool rename(std::string_view from, std::string_view to) override {
        const bool ok = inner_->rename(from, to);
        if (ok && to == watched_ && from == watched_ + ".tmp") ++writes_;
        return ok;
    }
    bool remove(std::string_view n) override { return inner_->remove(n); }
    bool exists(std::string_view n) override { return inner_->exists(n); }
    std::vector<std::string> list(std::string_view d) override { return inner_->list(d); }
    std::optional<int64_t> modified_time(std::string_view n) override {
        return inner_->modified_time(n);
    }
    std::optional<int64_t> size(std::string_view n) override { return inner_->size(n); }
    bool make_dir(std::string_view d) override { return inner_->make_dir(d); }
    bool sync() override { return inner_->sync(); }

private:
    std::unique_ptr<DataDir> inner_;
    std::string watched_;
    int64_t writes_ = 0;
};

struct Headless {
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    Platform platform;
    CountingDataDir* data = nullptr;
    SceneTree tree;
    std::unique_ptr<Services> services;

    Headless(const std::string& dir, const std::string& resources_root, bool dev_files,
             uint64_t seed, double now) {
        platform.log = std::make_unique<Logger>(capture);
        platform.clock = std::make_unique<ManualClock>(now);
        platform.random = std::make_unique<Random>(seed);
        auto counting =
            std::make_unique<CountingDataDir>(std::make_unique<FsDataDir>(dir, *platform.log));
        data = counting.get();
        platform.data = std::move(counting);
        platform.resources = std::make_unique<DirResources>(resources_root);
        platform.os.headless = true;
        platform.os.dev_environment = dev_files;
        services = std::make_unique<Services>(platform, &tree);
    }
    ~Headless() {
        while (tree.root()->child_count() > 0) tree.root()->remove_child(tree.root()->child(0));
        services.reset();
    }
    void step(double dt) {
        tree.step(dt);
        static_cast<ManualClock&>(*platform.clock).advance(dt);
    }
};

std::string check_folder(const std::string& dir) {
    std::error_code ec;
    if (dir.empty()) return "--data-dir is required";
    if (!fs::is_directory(dir, ec)) return "\"" + dir + "\" is not a readable folder";
    fs::directory_iterator probe(dir, ec);
    if (ec) return "\"" + dir + "\" cannot be read: " + ec.message();
    return {};
}

const char* phase_name(const GameManager& gm) {
    if (gm.in_last_stand) return "last_stand";
    if (gm.in_within_phase) return "within";
    if (gm.in_glitch_phase) return "glitch";
    if (gm.in_special_event) return gm.is_faille_mode ? "rift" : "special_event";
    if (gm.boss_active) return "boss";
    return "tiers";
}

// The run's invariants; the first broken one, or "".
struct InvariantWatch {
    int64_t last_tier = 1;
    std::string check(const GameManager& gm, const SaveManager& save, bool offer_seen) {
        if (gm.current_max_tier < 1 || gm.current_max_tier > LAST_TIER)
            return "tier " + std::to_string(gm.current_max_tier) + " is outside 1.." +
                   std::to_string(LAST_TIER);
        if (gm.current_max_tier < last_tier) return "the tier went down";
        last_tier = gm.current_max_tier;
        if (!gm.in_last_stand &&
            (gm.tier_kill_progress < 0 ||
             gm.tier_kill_progress > static_cast<double>(gm.get_kills_to_advance())))
            return "tier progress is outside its quota";
        if (gm.player_level < 1 || gm.player_xp < 0) return "level or experience below its start";
        if (gm.gold < 0 || std::abs(gm.gold - save.gold) > 1e-6 * std::max(1.0, gm.gold))
            return "the run's matter and the profile's differ";
        if (gm.boss_current_hp > gm.boss_max_hp) return "boss hit points above their maximum";
        if (offer_seen && !gm.is_dead && !gm.run_resume_disabled &&
            !const_cast<SaveManager&>(save).has_run_save())
            return "no checkpoint after the first offer";
        return {};
    }
};

}  // namespace

SimOutcome sim_run(const SimRunConfig& cfg) {
    if (std::string bad = check_folder(cfg.data_dir); !bad.empty()) return {2, {}, bad};
    Headless h(cfg.data_dir, cfg.resources_root, cfg.dev_files, cfg.seed, cfg.now_unix);
    Services& services = *h.services;
    SaveManager& save = services.emplace<SaveManager>(services);
    GameManager& gm = services.emplace<GameManager>(services);
    h.data->watch(save.run_path());
    h.step(0);  // the start-up frame
    // The sim stands for the run scene: checkpoints are allowed, with no pickups to keep.
    gm.phase_pickup_source = [] { return std::optional<Json>(Json::object()); };

    std::vector<TierBonusOffer> offer;
    bool offer_seen = false, boss_due = false, game_end = false;
    int64_t bosses = 0, deaths = 0;
    Lifetime life;
    gm.tier_bonus_choices.connect(life, [&](const std::vector<TierBonusOffer>& o) {
        offer = o;
        offer_seen = true;
    });
    gm.boss_spawn_needed.connect(life, [&] { boss_due = true; });
    gm.boss_defeated.connect(life, [&] { ++bosses; });
    gm.deus_cinematic_started.connect(life, [&] { game_end = true; });
    gm.player_died.connect(life, [&] {
        ++deaths;
        save.clear_run_save();
    });

    bool resumed = false;
    if (cfg.resume) {
        if (!gm.restore_run_state())
            return {2, {}, "no run checkpoint to resume in \"" + cfg.data_dir + "\""};
        resumed = true;
        // As the run director does: the open offer first, else the boss that was due.
        if (!gm._saved_tier_choices.empty()) {
            gm._trigger_tier_bonus(true);
        } else {
            gm.waiting_for_tier_bonus = false;
            if (gm.waiting_for_boss_spawn) {
                gm.waiting_for_boss_spawn = false;
                gm.boss_spawn_needed.emit();
            }
        }
    } else {
        gm.reset();
        const std::vector<std::string> first = gm.get_available_attack_choices(true);
        gm.unlock_attack(first.empty() ? std::string("projectile") : first.front());
        gm._try_spawn_elite();
    }

    InvariantWatch watch;
    watch.last_tier = gm.current_max_tier;
    std::string stop = "kill budget spent", broken;
    int64_t kills = 0;
    int idle = 0;
    while (true) {
        broken = watch.check(gm, save, offer_seen);
        if (!broken.empty()) break;
        if (gm.is_dead) {
            stop = "died";
            break;
        }
        if (game_end) {
            stop = "game completed";
            break;
        }
        if (cfg.until_tier && gm.current_max_tier >= *cfg.until_tier) {
            stop = "tier reached";
            break;
        }
        if (kills >= cfg.max_kills) break;
        if (++idle > STUCK_STEPS) {
            broken = "the run is stuck";
            break;
        }
        if (!offer.empty()) {
            const TierBonusOffer pick = offer.front();
            offer.clear();
            gm.apply_tier_bonus(json_str(pick, "id"), json_int(pick, "rarity", 0));
            h.step(FRAME);  // a tier echo opens at the end of the frame
            idle = 0;
            continue;
        }
        if (gm.waiting_for_tier_bonus) {
            h.step(FRAME);
            continue;
        }
        if (boss_due) {
            boss_due = false;
            const int64_t tier = gm.current_max_tier;
            const double hp = 1000.0 * static_cast<double>(tier);
            gm.activate_boss(hp);
            for (int i = 1; i <= BOSS_HITS; ++i)
                gm.update_boss_hp(hp * (1.0 - double(i) / BOSS_HITS));
            gm.add_xp(static_cast<double>(10 * tier));
            if (!gm.in_within_phase && !gm.in_glitch_phase && !save.simulation_mode)
                gm.add_gold(static_cast<double>(10 * tier));
            gm.add_endergy(static_cast<double>(tier));
            gm._check_boss_unlock(tier);
            h.step(BOSS_DEATH_ANIMATION);
            gm.on_boss_defeated();
            idle = 0;
            continue;
        }
        if (gm.boss_spawned && !gm.boss_active) {
            broken = "the boss was called but never came";
            break;
        }
        // The glitch phase lasts until death: one wave of it, then the player falls.
        if (gm.in_glitch_phase && gm.glitch_wave >= 2) {
            gm.has_second_chance = false;
            gm.player_invincible = false;
            gm.take_damage(1e300);
            continue;
        }
        int64_t tier = gm.current_max_tier;
        if (!gm.elite_pending_mobs.empty()) {
            tier = gm.elite_pending_mobs.front().tier;
            gm.elite_pending_mobs.erase(gm.elite_pending_mobs.begin());
        } else if (gm.in_glitch_phase || gm.in_within_phase || gm.in_special_event) {
            tier = 99;
        }
        gm.register_kill(tier);
        gm.add_xp(static_cast<double>(1 + std::min<int64_t>(tier, 40)));
        if (!gm.in_within_phase && !gm.in_glitch_phase && !save.simulation_mode &&
            !gm.in_last_stand)
            gm.add_gold(static_cast<double>(std::min<int64_t>(tier, 40)));
        ++kills;
        idle = 0;
        h.step(FRAME);
    }

    Json report = {
        {"seed", cfg.seed},
        {"resumed", resumed},
        {"stop", broken.empty() ? stop : "broken invariant"},
        {"tier", gm.current_max_tier},
        {"phase", phase_name(gm)},
        {"level", gm.player_level},
        {"kills", gm.total_kills},
        {"matter", gm.gold},
        {"endergy", save.endergy.value()},
        {"bosses_defeated", bosses},
        {"deaths", deaths},
        {"checkpoint_writes", h.data->writes()},
        {"checkpoint", save.has_run_save()},
    };
    if (!broken.empty()) report["broken"] = broken;
    return {broken.empty() ? 0 : 3, report, {}};
}

SimOutcome sim_inspect(const SimInspectConfig& cfg) {
    if (std::string bad = check_folder(cfg.data_dir); !bad.empty()) return {2, {}, bad};
    // A folder of our own: never one that already exists.
    std::error_code ec;
    fs::path copy;
    const fs::path base = fs::temp_directory_path(ec);
    for (int attempt = 0; attempt < 8 && copy.empty() && !ec; ++attempt) {
        fs::path candidate = base / ("velk-sim-inspect-" + std::to_string(std::random_device{}()));
        if (fs::create_directory(candidate, ec)) copy = candidate;
    }
    if (!copy.empty()) fs::copy(cfg.data_dir, copy, fs::copy_options::recursive, ec);
    if (copy.empty() || ec) {
        if (!copy.empty()) fs::remove_all(copy, ec);
        return {2, {}, "cannot copy \"" + cfg.data_dir + "\" to a temporary folder"};
    }
    Json report;
    {
        Headless h(copy.string(), cfg.resources_root, cfg.dev_files, 1, 1767225600.0);
        Services& services = *h.services;
        SaveManager& save = services.emplace<SaveManager>(services);
        // Which copy the load took, from the store's own recovery report.
        const char* source = "defaults";
        if (h.capture->contains("[Save] Main save missing, restored from tmp"))
            source = "temporary";
        else if (h.capture->contains("[Save] Main save corrupted, restored from backup"))
            source = "backup";
        else if (save._read_json_file(save.SAVE_PATH))
            source = "main";
        const Json profile = save.save_object();
        GameManager& gm = services.emplace<GameManager>(services);
        h.step(0);
        gm.reset();
        Json stats = {
            {"atk", gm.atk},
            {"hp_stat", gm.hp_stat},
            {"def_stat", gm.def_stat},
            {"luck", gm.luck},
            {"crit_chance", gm.crit_chance},
            {"crit_damage", gm.crit_damage},
            {"xp_bonus", gm.xp_bonus},
            {"move_speed_percent", gm.move_speed_percent},
            {"attack_speed_percent", gm.attack_speed_percent},
            {"lifesteal_percent", gm.lifesteal_percent},
            {"resilience_percent", gm.resilience_percent},
            {"matter_bonus", gm.matter_bonus},
            {"endergy_bonus", gm.endergy_bonus},
            {"loot_chance_bonus", gm.loot_chance_bonus},
            {"equip_overall_dmg", gm.equip_overall_dmg},
            {"equip_overall_res", gm.equip_overall_res},
            {"projectile_count", gm.projectile_count},
            {"attack_delay", gm.attack_delay},
            {"projectile_size", gm.projectile_size},
            {"projectile_speed", gm.projectile_speed},
            {"aura_size", gm.aura_size},
            {"damage_percent", gm.damage_percent},
            {"player_max_hp", gm.player_max_hp},
            {"_equipment_event_chance_bonus", gm._equipment_event_chance_bonus},
            {"extra_phase_pickup", gm.extra_phase_pickup},
        };
        const SaveSummary summary = save.summarize_save(profile);
        const EndergyProgressReadout* readout = services.find<EndergyProgressReadout>();
        auto value_or_null = [readout](int64_t (EndergyProgressReadout::*f)() const) {
            return readout ? Json((readout->*f)()) : Json(nullptr);
        };
        report = {
            {"loaded_from", source},
            {"save_file", save.SAVE_PATH},
            {"summary", summary.to_json()},
            {"weight", summary.weight},
            {"stats", stats},
            {"endergy_pages_unlocked",
             value_or_null(&EndergyProgressReadout::endergy_pages_unlocked)},
            {"reward_base", value_or_null(&EndergyProgressReadout::endergy_reward_base)},
            {"passive_rate", value_or_null(&EndergyProgressReadout::passive_endergy_rate)},
        };
    }
    fs::remove_all(copy, ec);
    return {0, report, {}};
}

namespace {

std::string usage() {
    return "usage: velk-sim run --data-dir DIR [--seed N] [--now UNIX] [--until-tier T]\n"
           "                    [--max-kills N] [--resume]\n"
           "       velk-sim inspect --data-dir DIR\n";
}

bool parse_whole(const std::string& text, int64_t& out) {
    try {
        size_t used = 0;
        const long long v = std::stoll(text, &used);
        if (used != text.size()) return false;
        out = v;
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

int velk_sim_main(const std::vector<std::string>& args, const std::string& resources_root,
                  bool dev_files, std::ostream& out, std::ostream& err) {
    if (args.empty() || (args[0] != "run" && args[0] != "inspect")) {
        err << "velk-sim: a subcommand is needed: run or inspect\n" << usage();
        return 2;
    }
    const bool run = args[0] == "run";
    SimRunConfig rc;
    rc.resources_root = resources_root;
    rc.dev_files = dev_files;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        std::string v;
        int64_t n = 0;
        if (a == "--data-dir" && value(v)) {
            rc.data_dir = v;
        } else if (run && a == "--seed" && value(v) && parse_whole(v, n) && n >= 0) {
            rc.seed = static_cast<uint64_t>(n);
        } else if (run && a == "--now" && value(v) && parse_whole(v, n)) {
            rc.now_unix = static_cast<double>(n);
        } else if (run && a == "--until-tier" && value(v) && parse_whole(v, n) && n >= 1) {
            rc.until_tier = n;
        } else if (run && a == "--max-kills" && value(v) && parse_whole(v, n) && n >= 0) {
            rc.max_kills = n;
        } else if (run && a == "--resume") {
            rc.resume = true;
        } else {
            err << "velk-sim: bad argument \"" << a << "\"" << (v.empty() ? "" : " " + v) << "\n"
                << usage();
            return 2;
        }
    }
    SimOutcome outcome =
        run ? sim_run(rc) : sim_inspect({rc.data_dir, rc.resources_root, rc.dev_files});
    if (!outcome.error.empty()) {
        err << "velk-sim: " << outcome.error << "\n";
        return outcome.exit_code ? outcome.exit_code : 2;
    }
    out << to_json_text(outcome.report, 2) << "\n";
    if (outcome.report.contains("broken"))
        err << "velk-sim: broken invariant: " << outcome.report["broken"].get<std::string>()
            << "\n";
    return outcome.exit_code;
}

}  // namespace velk
