#include "app/velk_sim.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <ostream>
#include <random>
#include <system_error>

#include "app/app.h"
#include "app/app_options.h"
#include "engine/data_dir.h"
#include "engine/resources.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/bosses.h"
#include "rules/endergy_economy.h"
#include "rules/game_manager.h"
#include "rules/meta_rules.h"
#include "rules/phases_events.h"
#include "rules/run_driver.h"

namespace velk {
namespace {

namespace fs = std::filesystem;

constexpr double FRAME = 1.0 / 60.0;
constexpr int BOSS_HITS = 10;
constexpr int64_t KILLS_PER_FRAME = 4;
// The tier of the glitch, within, event and rift creatures.
constexpr int64_t PHASE_CREATURE_TIER = 99;
// The member of the checkpoint's pickup record that holds the run's seed.
constexpr const char* SEED_MEMBER = "velk_sim_seed";
// Steps without a kill, a pick or a boss before the run counts as stuck.
constexpr int STUCK_STEPS = 1000;

struct Headless {
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    Platform platform;
    SceneTree tree;
    std::unique_ptr<Services> services;

    Headless(const std::string& dir, const std::string& resources_root, bool dev_files,
             uint64_t seed, double now, const SimFolderOpener& open_folder = {}) {
        platform.log = std::make_unique<Logger>(capture);
        platform.clock = std::make_unique<ManualClock>(now);
        platform.random = std::make_unique<Random>(seed);
        platform.data = open_folder ? open_folder(dir, *platform.log)
                                    : std::make_unique<FsDataDir>(dir, *platform.log);
        platform.resources = std::make_unique<DirResources>(resources_root);
        platform.os.headless = true;
        platform.os.dev_environment = dev_files;
        services = std::make_unique<Services>(platform, &tree);
        // The game's own start-up, so that the profile, the page table and the rules are
        // exactly those a player's session has.
        // Saves as the game does: the writer takes them off the run, coalesced.
        create_services(*services, true);
    }
    ~Headless() {
        // What the run asked to be saved is on the disk before anything else goes.
        if (services) services->get<SaveManager>().flush();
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

// The creature definitions of the resources, as the run scene's creature table holds them.
struct CreatureTable {
    std::vector<MobData> mobs;

    explicit CreatureTable(const GameManager& gm, Resources& resources) {
        for (const std::string& file : resources.list("resources/mobs")) {
            if (!file.ends_with(".json")) continue;
            const std::string path = "resources/mobs/" + file.substr(0, file.size() - 5);
            if (std::optional<MobData> mob = gm.load_mob_data(path)) mobs.push_back(*mob);
        }
    }

    // The first definition with this name and tier, as the boss arrival takes it.
    const MobData* find(const std::string& name, int64_t tier) const {
        for (const MobData& m : mobs)
            if (m.mob_name == name && m.tier == tier) return &m;
        return nullptr;
    }

    // A creature of `tier` drawn by spawn weight among those the run meets: not the boss of its
    // tier (a later tier meets an earlier boss again as an ordinary creature), no elite, the
    // run's path or none, hard-mode creatures only in hell; none when the tier has none.
    const MobData* draw(int64_t tier, const GameManager& gm, const SaveManager& save,
                        Random& rng) const {
        std::vector<const MobData*> pool;
        std::vector<double> weights;
        double total = 0;
        for (const MobData& m : mobs) {
            if (m.tier != tier || m.is_elite || m.spawn_weight <= 0) continue;
            if (m.hard_mode_only && save.hell_level < 1) continue;
            if (m.mob_name == gm.get_boss_name(m.tier)) continue;
            const auto path = static_cast<int64_t>(m.path_tag);
            if (path != 0 && gm.chosen_path != Path::NONE &&
                path != static_cast<int64_t>(gm.chosen_path))
                continue;
            pool.push_back(&m);
            weights.push_back(static_cast<double>(m.spawn_weight));
            total += weights.back();
        }
        if (pool.empty()) return nullptr;
        return pool[pick_by_weight(weights, rng.randf() * total)];
    }
};

// The seed that the folder's run checkpoint says its run started with, if it says.
std::optional<uint64_t> recorded_seed(Headless& h) {
    Services& services = *h.services;
    const std::optional<std::string> text =
        services.data().read(services.get<SaveManager>().run_path());
    if (!text) return std::nullopt;
    const auto parsed = parse_json(*text);
    if (!parsed || !parsed.value->is_object()) return std::nullopt;
    const Json* pickups = json_find(*parsed.value, "phase_pickups");
    const Json* seed = pickups && pickups->is_object() ? json_find(*pickups, SEED_MEMBER) : nullptr;
    if (!seed || !seed->is_number_unsigned()) return std::nullopt;
    return seed->get<uint64_t>();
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
    std::string check(const GameManager& gm, SaveManager& save, bool offer_seen) {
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
        // A hand-edited save may hold negative matter; say so rather than blame the sync.
        if (save.gold < 0)
            return "the profile's matter is negative (" + Json(save.gold).dump() + ")";
        if (gm.gold < 0) return "the run's matter is negative (" + Json(gm.gold).dump() + ")";
        if (std::abs(gm.gold - save.gold) > 1e-6 * std::max(1.0, gm.gold))
            return "the run's matter and the profile's differ";
        if (gm.boss_current_hp > gm.boss_max_hp) return "boss hit points above their maximum";
        if (offer_seen && !gm.is_dead && !gm.run_resume_disabled && !save.has_run_save())
            return "no checkpoint after the first offer";
        return {};
    }
};

}  // namespace

SimOutcome sim_run(const SimRunConfig& cfg) {
    if (std::string bad = check_folder(cfg.data_dir); !bad.empty()) return {2, {}, bad};
    uint64_t seed = cfg.seed.value_or(SimRunConfig::DEFAULT_SEED);
    auto headless = std::make_unique<Headless>(cfg.data_dir, cfg.resources_root, cfg.dev_files,
                                               seed, cfg.now_unix);
    // A resume plays on with the seed its run started with, unless one was asked for: the
    // session starts again on that seed, as if it had been given.
    if (cfg.resume && !cfg.seed)
        if (const std::optional<uint64_t> recorded = recorded_seed(*headless);
            recorded && *recorded != seed) {
            seed = *recorded;
            headless.reset();
            headless = std::make_unique<Headless>(cfg.data_dir, cfg.resources_root, cfg.dev_files,
                                                  seed, cfg.now_unix);
        }
    Headless& h = *headless;
    Services& services = *h.services;
    SaveManager& save = services.get<SaveManager>();
    GameManager& gm = services.get<GameManager>();
    Random& rng = services.random();
    RunDriver driver(services);
    const int64_t checkpoints_before = save.run_saves();
    h.step(0);  // the start-up frame
    // The sim stands for the run scene: checkpoints are allowed, with no pickups to keep; the
    // record carries the run's seed so that a resume reports and replays it.
    gm.phase_pickup_source = [&seed] { return std::optional<Json>(Json{{SEED_MEMBER, seed}}); };
    const CreatureTable creatures(gm, services.resources());

    std::vector<TierBonusOffer> offer;
    bool offer_seen = false, boss_due = false, storyteller_due = false, final_dialogue = false,
         game_end = false;
    int64_t bosses = 0, bosses_missing = 0, deaths = 0;
    Lifetime life;
    gm.tier_bonus_choices.connect(life, [&](const std::vector<TierBonusOffer>& o) {
        offer = o;
        offer_seen = true;
    });
    gm.boss_spawn_needed.connect(life, [&] { boss_due = true; });
    gm.storyteller_boss_requested.connect(life, [&] { storyteller_due = true; });
    gm.storyteller_final_dialogue_requested.connect(life, [&] { final_dialogue = true; });
    gm.deus_cinematic_started.connect(life, [&] { game_end = true; });
    gm.player_died.connect(life, [&] {
        ++deaths;
        save.clear_run_save();
    });
    gm.attack_chosen.connect(life, [&] { driver.first_attack_chosen(); });
    gm.tier_bonus_chosen.connect(life, [&] { driver.tier_bonus_chosen(); });

    bool resumed = false;
    if (cfg.resume) {
        save.flush();  // the checkpoint is read back
        if (!driver.resume())
            return {2, {}, "no run checkpoint to resume in \"" + cfg.data_dir + "\""};
        resumed = true;
    } else {
        driver.start_fresh();
        // The policy's pick: the first of the offered attacks.
        if (driver.first_attack_pending())
            if (const std::vector<std::string> first = driver.first_attack_choices();
                !first.empty())
                gm.unlock_attack(first.front());
    }

    // A boss fight as the director and the creature play it: arrival with the definition's hit
    // points, hits down to 0, the death's gains and unlock, the death animation, the defeat.
    auto fight = [&](const MobData& boss, double hp) {
        gm.activate_boss(hp);
        for (int i = 1; i <= BOSS_HITS; ++i) gm.update_boss_hp(hp * (1.0 - double(i) / BOSS_HITS));
        driver.boss_killed(boss);
        h.step(RunDriver::BOSS_DEATH_ANIMATION);
        ++bosses;
        driver.boss_death_finished();
    };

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
        if (driver.free_tier_offer_due()) {  // the frame of the last pick has ended
            driver.offer_free_tier_bonus();
            idle = 0;
            continue;
        }
        if (!offer.empty()) {
            const TierBonusOffer pick = offer.front();
            offer.clear();
            gm.apply_tier_bonus(pick.id.str(), pick.rarity_or(0));
            h.step(FRAME);  // a tier echo opens at the end of the frame
            idle = 0;
            continue;
        }
        if (gm.waiting_for_tier_bonus) {
            h.step(FRAME);
            continue;
        }
        if (final_dialogue) {  // the dialogue is closed at once
            final_dialogue = false;
            gm.complete_storyteller_final();
            continue;
        }
        if (storyteller_due) {
            storyteller_due = false;
            const MobData* last = creatures.find(gm.get_boss_name(LAST_TIER), LAST_TIER);
            if (!last) {
                gm.storyteller_boss_active = false;
                gm.deus_cinematic_started.emit();
                continue;
            }
            fight(*last,
                  gm._storyteller_boss_hp > 0 ? gm._storyteller_boss_hp : last->get_max_hp());
            idle = 0;
            continue;
        }
        if (boss_due) {
            boss_due = false;
            const MobData* boss =
                creatures.find(gm.get_boss_name(gm.current_max_tier), gm.current_max_tier);
            if (!boss) {
                ++bosses_missing;
                gm.on_boss_unavailable();
            } else {
                fight(*boss, boss->get_max_hp());
            }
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
        const MobData* mob = nullptr;
        MobData elite;
        if (!gm.elite_pending_mobs.empty()) {
            elite = gm.elite_pending_mobs.front();
            gm.elite_pending_mobs.erase(gm.elite_pending_mobs.begin());
            mob = &elite;
        } else {
            const bool phase = gm.in_glitch_phase || gm.in_within_phase || gm.in_special_event;
            const int64_t tier = phase ? PHASE_CREATURE_TIER : gm.current_max_tier;
            mob = creatures.draw(tier, gm, save, rng);
            if (!mob) {
                broken = "no creature of tier " + std::to_string(tier) + " to spawn";
                break;
            }
        }
        driver.creature_killed(*mob);
        ++kills;
        idle = 0;
        // Several deaths share a frame, and so one profile write, until something opens.
        if (kills % KILLS_PER_FRAME == 0 || !offer.empty() || boss_due || gm.waiting_for_tier_bonus)
            h.step(FRAME);
    }
    h.step(0);  // the end of the last frame: its deferred profile write
    save.flush();

    Json report = {
        {"seed", seed},
        {"resumed", resumed},
        {"stop", broken.empty() ? stop : "broken invariant"},
        {"tier", gm.current_max_tier},
        {"phase", phase_name(gm)},
        {"level", gm.player_level},
        {"kills", gm.total_kills},
        {"matter", gm.gold},
        {"endergy", save.endergy.value()},
        {"bosses_defeated", bosses},
        {"bosses_missing", bosses_missing},
        {"deaths", deaths},
        {"checkpoint_writes", save.run_saves() - checkpoints_before},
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
    // Whether the load will take the main file, read before the game starts on the copy: its
    // own start-up saves rename the file (a migration's), so reading it later may fall between
    // the two renames. The main file loads as the store reads it: ten characters or more of a
    // JSON object.
    bool main_loads = false;
    {
        Logger quiet(std::make_shared<CaptureSink>());
        FsDataDir folder(copy.string(), quiet);
        if (std::optional<std::string> text =
                folder.read(cfg.dev_files ? "save_data_editor.json" : "save_data.json");
            text && text->size() >= 10)
            if (auto parsed = parse_json(*text); parsed && parsed.value->is_object())
                main_loads = true;
    }
    Json report;
    {
        Headless h(copy.string(), cfg.resources_root, cfg.dev_files, 1, 1767225600.0,
                   cfg.open_folder);
        Services& services = *h.services;
        SaveManager& save = services.get<SaveManager>();
        // Which copy the load took: the main file, else the store's own recovery report.
        const char* source = "defaults";
        if (main_loads)
            source = "main";
        else if (h.capture->contains("[Save] Main save missing, restored from tmp"))
            source = "temporary";
        else if (h.capture->contains("[Save] Main save corrupted, restored from backup"))
            source = "backup";
        const Json profile = save.save_object();
        GameManager& gm = services.get<GameManager>();
        const EndergyEconomy& economy = services.get<EndergyEconomy>();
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
            {"_equipment_event_chance_bonus", gm._equipment_event_chance_bonus},
            {"equip_overall_dmg", gm.equip_overall_dmg},
            {"equip_overall_res", gm.equip_overall_res},
            {"projectile_count", gm.projectile_count},
            {"attack_delay", gm.attack_delay},
            {"projectile_size", gm.projectile_size},
            {"projectile_speed", gm.projectile_speed},
            {"aura_size", gm.aura_size},
            {"damage_percent", gm.damage_percent},
            {"extra_phase_pickup", gm.extra_phase_pickup},
            {"_total_life_percent", gm._total_life_percent},
            {"player_max_hp", gm.player_max_hp},
        };
        const SaveSummary summary = save.summarize_save(profile);
        report = {
            {"loaded_from", source},
            {"save_file", save.save_path()},
            {"summary", summary.to_json()},
            {"weight", summary.weight},
            {"stats", stats},
            {"endergy_pages_unlocked", economy.get_endergy_pages_unlocked_count()},
            {"reward_base", economy._get_last_page_cost()},
            {"passive_rate", services.get<MetaRules>().meta().passive.get_passive_endergy_rate()},
        };
    }
    fs::remove_all(copy, ec);
    return {0, report, {}};
}

namespace {

std::string usage() {
    return "usage: velk-sim run --data-dir DIR [--seed N] [--now ISO-8601] [--until-tier T]\n"
           "                    [--max-kills N] [--resume]\n"
           "       velk-sim inspect --data-dir DIR\n"
           "       velk-sim --help\n"
           "  --data-dir DIR    the data folder to play or inspect (a player's save folder)\n"
           "  --seed N          seed of the random source; a resume keeps its run's seed\n"
           "  --now ISO-8601    start the UTC clock there, e.g. 2026-12-31T12:00:00Z\n"
           "  --until-tier T    stop on reaching tier T\n"
           "  --max-kills N     stop after N kills (20000)\n"
           "  --resume          continue the folder's run checkpoint\n"
           "Every flag also takes the form --flag=value.\n";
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

// The flags velk-sim shares with the game, read by the game's own parser.
bool shared_with_game(const std::string& flag) {
    return flag == "--data-dir" || flag == "--seed" || flag == "--now";
}

}  // namespace

int velk_sim_main(const std::vector<std::string>& args, const std::string& resources_root,
                  bool dev_files, std::ostream& out, std::ostream& err) {
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            out << usage();
            return 0;
        }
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
        std::string flag = a, v;
        bool inline_value = false;
        if (const size_t eq = a.find('='); a.starts_with("--") && eq != std::string::npos) {
            flag = a.substr(0, eq);
            v = a.substr(eq + 1);
            inline_value = true;
        }
        auto bad = [&](const std::string& why) {
            err << "velk-sim: bad argument \"" << flag << "\"" << (why.empty() ? "" : ": " + why)
                << "\n"
                << usage();
            return 2;
        };
        const bool takes_value = flag == "--until-tier" || flag == "--max-kills";
        if (shared_with_game(flag) && (run || flag == "--data-dir")) {
            std::vector<std::string> one{a};
            if (!inline_value && i + 1 < args.size()) one.push_back(args[++i]);
            auto parsed = parse_app_options(one);
            if (const OptionsError* e = std::get_if<OptionsError>(&parsed)) return bad(e->message);
            const AppOptions& o = std::get<AppOptions>(parsed);
            if (o.data_dir) rc.data_dir = *o.data_dir;
            if (o.seed) rc.seed = *o.seed;
            if (o.now_unix) rc.now_unix = *o.now_unix;
        } else if (run && takes_value) {
            if (!inline_value) {
                if (i + 1 >= args.size()) return bad(flag + " needs a value");
                v = args[++i];
            }
            int64_t n = 0;
            const bool until = flag == "--until-tier";
            if (!parse_whole(v, n) || n < (until ? 1 : 0))
                return bad(flag + " takes a whole number >= " + (until ? "1" : "0") + ", not \"" +
                           v + "\"");
            if (until)
                rc.until_tier = n;
            else
                rc.max_kills = n;
        } else if (run && a == "--resume") {
            rc.resume = true;
        } else {
            return bad(std::string(run ? "unknown" : "not an inspect") + " option");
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
