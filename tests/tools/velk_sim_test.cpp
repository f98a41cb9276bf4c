/*
 * Plays and inspects saved games in process, inside temporary data folders, and checks the exit
 * code, the JSON report and the files left behind. Some tests pass a config from run_config
 * straight to sim_run; others go through cli to velk_sim_main, which adds argument parsing and the
 * printed text. State passes from one run to the next through the data folder alone, so a resume
 * needs a run_save.json left by an earlier run or written by hand. The expected exit codes are 0
 * for a run that ended normally, 2 for refused arguments or folders and 3 for a run that broke.
 */
#include "app/velk_sim.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "support/temp_dir.h"

using namespace velk;
using velk::test::TempDir;

namespace {

// The game's own data: its creatures, bosses, items and endergy pages.
const std::string RESOURCES = VELK_SOURCE_DIR;

// The summary of seed 42 from 2026-06-01 12:00 UTC until tier 3, past the first boss.
constexpr const char* GOLDEN_SUMMARY = R"({
    "bosses_defeated": 1, "bosses_missing": 0, "checkpoint": true, "checkpoint_writes": 5,
    "deaths": 0, "endergy": 4.0, "kills": 55, "level": 23, "matter": 2820.6350647362947,
    "phase": "tiers", "resumed": false, "seed": 42, "stop": "tier reached", "tier": 3})";

// The seed is fixed so that a test repeats; fields not set here keep their defaults. The config
// names the folder without owning it, so dir must stay in scope for as long as the config is run.
SimRunConfig run_config(const TempDir& dir) {
    SimRunConfig c;
    c.data_dir = dir.path();
    c.resources_root = RESOURCES;
    c.seed = 7;
    return c;
}

// Maps each file name to its bytes, so comparing two snapshots with == shows a file that was
// added, removed, renamed or rewritten. Only the top level is walked.
std::map<std::string, std::string> folder_contents(const std::string& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        out[e.path().filename().string()] = ss.str();
    }
    return out;
}

// The stream is a temporary that closes at the end of the statement, so the text is on disk before
// the simulator opens the file. An existing file is replaced.
void write_file(const TempDir& dir, const std::string& name, const std::string& text) {
    std::ofstream(dir.file(name), std::ios::binary) << text;
}

// When the parse gives no value the result is a null Json, so a missing or damaged file raises
// nothing here and shows up in the caller's checks.
Json read_json(const TempDir& dir, const std::string& name) {
    std::ifstream in(dir.file(name));
    std::stringstream ss;
    ss << in.rdbuf();
    return parse_json(ss.str()).value.value_or(Json());
}

// Both strings are overwritten, not appended to, so a test can pass the same pair to several calls
// and see just the last one's output.
int cli(const std::vector<std::string>& args, std::string& out, std::string& err) {
    std::ostringstream o, e;
    const int rc = velk_sim_main(args, RESOURCES, false, o, e);
    out = o.str();
    err = e.str();
    return rc;
}

}  // namespace

TEST(VelkSimRun, PlaysASeededRunThroughABossIntoTheNextTierTheSameWayTwice) {
    TempDir a, b;
    SimRunConfig cfg = run_config(a);
    cfg.until_tier = 3;
    const SimOutcome first = sim_run(cfg);
    ASSERT_EQ(first.exit_code, 0) << first.report.dump();
    EXPECT_EQ(first.report["stop"], "tier reached");
    EXPECT_EQ(first.report["tier"], 3);
    EXPECT_EQ(first.report["bosses_defeated"], 1);
    EXPECT_EQ(first.report["bosses_missing"], 0);
    EXPECT_EQ(first.report["kills"], 20 + 35);  // the boss registers no kill
    EXPECT_EQ(first.report["deaths"], 0);
    EXPECT_TRUE(first.report["checkpoint"].get<bool>());
    EXPECT_GE(first.report["checkpoint_writes"].get<int64_t>(), 3);
    EXPECT_GT(first.report["level"].get<int64_t>(), 1);
    EXPECT_GT(first.report["matter"].get<double>(), 0);

    // The first folder now holds a profile from the finished run, so the repeat needs an empty
    // one. Whole reports are compared, which means nothing in them may depend on the folder's
    // path.
    cfg.data_dir = b.path();
    EXPECT_EQ(sim_run(cfg).report, first.report);
}

TEST(VelkSimRun, AResumeContinuesFromTheCheckpointAndGetsTheDueBoss) {
    TempDir dir;
    SimRunConfig cfg = run_config(dir);
    // 55 is tier 1's 20 kills plus tier 2's 35, so the run stops with the quota full and the boss
    // still to come.
    cfg.max_kills = 55;  // killed right after the boss tier's quota is met
    SimOutcome killed = sim_run(cfg);
    ASSERT_EQ(killed.exit_code, 0);
    EXPECT_EQ(killed.report["tier"], 2);
    EXPECT_EQ(killed.report["bosses_defeated"], 0);
    const Json checkpoint = read_json(dir, "run_save.json");
    // Progress counts within the tier: 35 of the 55 kills belong to tier 2.
    EXPECT_EQ(checkpoint["tier_kill_progress"], 35.0);
    EXPECT_FALSE(checkpoint["_saved_tier_choices"].empty()) << "the boss tier's offer was open";

    cfg.max_kills = 20000;
    cfg.until_tier = 3;
    cfg.resume = true;
    SimOutcome resumed = sim_run(cfg);
    ASSERT_EQ(resumed.exit_code, 0) << resumed.report.dump();
    EXPECT_TRUE(resumed.report["resumed"].get<bool>());
    EXPECT_EQ(resumed.report["tier"], 3);
    EXPECT_EQ(resumed.report["bosses_defeated"], 1);
    // The count carries over from the checkpoint, and the boss adds nothing to it, so reaching
    // tier 3 leaves it at 55.
    EXPECT_EQ(resumed.report["kills"], 55);

    // Killed during the fight itself, after the offer was picked: the boss comes back.
    TempDir fight;
    // Starting from a new config also clears resume and the target tier; this folder is empty, so
    // there is no checkpoint to resume yet.
    cfg = run_config(fight);
    cfg.max_kills = 55;
    ASSERT_EQ(sim_run(cfg).exit_code, 0);
    Json record = read_json(fight, "run_save.json");
    // Just the offer is cleared. The tier and its 35 kills stay in the record, and the resumed run
    // has to tell from them that the boss is still due.
    record["_saved_tier_choices"] = Json::array();
    write_file(fight, "run_save.json", record.dump());
    cfg.resume = true;
    cfg.until_tier = 3;
    cfg.max_kills = 20000;
    SimOutcome boss = sim_run(cfg);
    ASSERT_EQ(boss.exit_code, 0) << boss.report.dump();
    EXPECT_EQ(boss.report["bosses_defeated"], 1);
    EXPECT_EQ(boss.report["tier"], 3);
    EXPECT_EQ(boss.report["kills"], 55) << "the boss came before any further kill";
}

TEST(VelkSimRun, TheFirstRealityEndsInTheGlitchPhaseAndTheRunEndsWithTheDeath) {
    TempDir dir;
    // No target tier is set, so the run goes on until the player dies, and a death counts as a
    // normal end with exit code 0.
    const SimOutcome out = sim_run(run_config(dir));
    ASSERT_EQ(out.exit_code, 0) << out.report.dump();
    EXPECT_EQ(out.report["stop"], "died");
    EXPECT_EQ(out.report["tier"], 20) << "the sun closes the first reality";
    EXPECT_EQ(out.report["phase"], "glitch");
    // The bosses of tiers 2, 6, 8, 11, 14, 16, 18, 19 and 20 fell.
    EXPECT_EQ(out.report["bosses_defeated"], 9);
    EXPECT_EQ(out.report["bosses_missing"], 0);
    EXPECT_EQ(out.report["deaths"], 1);
    EXPECT_FALSE(out.report["checkpoint"].get<bool>()) << "a death removes the checkpoint";
    // The profile is read back from disk: the unlocks must have been saved there, since the
    // checkpoint is gone after the death.
    const Json profile = read_json(dir, "save_data.json");
    EXPECT_TRUE(profile["sim_exit_available"].get<bool>());
    EXPECT_TRUE(profile["soleil_ever_killed"].get<bool>());
    EXPECT_TRUE(profile["dash_unlocked"].get<bool>());
    EXPECT_TRUE(profile["ray_unlocked"].get<bool>());
    EXPECT_EQ(profile["best_tier_reached"], 20);
}

TEST(VelkSimRun, ALaterTierMeetsAnEarlierBossAsAnOrdinaryCreature) {
    // Tier 25's creatures are "Galaxy" and "Trou Noir", the bosses of tiers 24 and 22.
    TempDir dir;
    // Two fields are enough for a checkpoint to be resumed from; it records no earlier kills, so
    // the count starts at zero.
    write_file(dir, "run_save.json", R"({"current_max_tier": 25, "player_level": 100})");
    SimRunConfig cfg = run_config(dir);
    cfg.resume = true;
    cfg.until_tier = 26;
    const SimOutcome out = sim_run(cfg);
    ASSERT_EQ(out.exit_code, 0) << out.report.dump();
    EXPECT_EQ(out.report["tier"], 26);
    // All 80 kills are made in tier 25. A boss registers no kill, so creatures treated as bosses
    // here would leave the count short.
    EXPECT_EQ(out.report["kills"], 80);
}

TEST(VelkSimRun, ABossWithoutItsDefinitionDoesNotBlockTheTier) {
    // A data folder whose tiers 1 and 2 have creatures but no boss.
    TempDir data, res;
    // This also creates the resources folder itself, which has to exist before the recursive
    // copies below can make their subfolders in it.
    std::filesystem::create_directories(res.file("resources/mobs"));
    for (const char* items : {"equipment", "matrices"})
        std::filesystem::copy(RESOURCES + "/resources/" + items, res.file("resources/") + items,
                              std::filesystem::copy_options::recursive);
    // Tier 2 is a boss tier, and its boss file is left out of the copy on purpose, while both
    // tiers keep a creature to fill their quotas.
    for (const char* mob : {"t1_gluon", "t2_proton"})
        std::filesystem::copy_file(RESOURCES + "/resources/mobs/" + mob + ".json",
                                   res.file("resources/mobs/") + mob + ".json");
    SimRunConfig cfg = run_config(data);
    cfg.resources_root = res.path();
    cfg.until_tier = 3;
    const SimOutcome out = sim_run(cfg);
    ASSERT_EQ(out.exit_code, 0) << out.report.dump();
    EXPECT_EQ(out.report["tier"], 3);
    // Tier 1 has no boss to miss, so the one counted is tier 2's. The run records it and moves on
    // to tier 3 instead of waiting.
    EXPECT_EQ(out.report["bosses_missing"], 1);
    EXPECT_EQ(out.report["bosses_defeated"], 0);

    // A tier without any creature is a broken run.
    std::filesystem::remove(res.file("resources/mobs/t2_proton.json"));
    // A new data folder makes the run start over from tier 1, which still has its creature, so it
    // gets as far as tier 2 before it breaks.
    TempDir again;
    cfg.data_dir = again.path();
    const SimOutcome stuck = sim_run(cfg);
    EXPECT_EQ(stuck.exit_code, 3);
    EXPECT_EQ(stuck.report["broken"], "no creature of tier 2 to spawn");
}

TEST(VelkSimInspect, ReportsWhichCopyOfTheProfileLoadedAndLeavesTheFolderAsItWas) {
    // Half of the first endergy page bought (the second unlocks) and its attack levels maxed.
    const std::string good = R"({"gold": 4321, "simulations_completed": 2, "hell_max_unlocked": 3,
        "endergy_purchases": {"end_atk1": 5, "end_hp1": 5, "end_def1": 5},
        "saved_at": 1767000000})";
    // Its single completed simulation is what tells this copy from the defaults, which give the
    // same pages, reward, rate and attack.
    const std::string older = R"({"gold": 99, "simulations_completed": 1, "saved_at": 1766000000})";
    // Each row lists the files to write and the figures expected from the copy that should win.
    // The good save differs from the defaults in every figure, such as 350 against 300 for the
    // reward base and 60 against 10 for attack, so a report made from the wrong copy fails. Where
    // both spare copies exist the .tmp one is expected, and it also has the later saved_at.
    const struct {
        const char* label;
        std::map<std::string, std::string> files;
        const char* source;
        int64_t sims, pages, reward_base, passive_rate;
        double atk;
    } cases[] = {
        {"main save", {{"save_data.json", good}}, "main", 2, 2, 350, 7, 60},
        {"corrupt main, backup",
         {{"save_data.json", "{\"gold\": 12"}, {"save_data.json.bak", older}},
         "backup",
         1,
         1,
         300,
         5,
         10},
        {"corrupt main, temporary copy",
         {{"save_data.json", "garbage!!!!!"},
          {"save_data.json.tmp", good},
          {"save_data.json.bak", older}},
         "temporary",
         2,
         2,
         350,
         7,
         60},
        {"nothing readable", {{"save_data.json", "x"}}, "defaults", 0, 1, 300, 5, 10},
        {"empty folder", {}, "defaults", 0, 1, 300, 5, 10},
    };
    for (const auto& c : cases) {
        TempDir dir;
        for (const auto& [name, text] : c.files) write_file(dir, name, text);
        // Taken after the row's files are written and before the command runs, so any later
        // difference was made by inspect.
        const auto before = folder_contents(dir.path());
        std::string out, err;
        ASSERT_EQ(cli({"inspect", "--data-dir", dir.path()}, out, err), 0) << c.label << err;
        const Json report = parse_json(out).value.value_or(Json());
        EXPECT_EQ(report["loaded_from"], c.source) << c.label;
        // This stays the main file's name even when a backup, a temporary copy or the defaults
        // were loaded; loaded_from tells which.
        EXPECT_EQ(report["save_file"], "save_data.json") << c.label;
        EXPECT_TRUE(report["stats"].contains("crit_chance")) << c.label;
        EXPECT_TRUE(report["stats"].contains("player_max_hp")) << c.label;
        EXPECT_TRUE(report["weight"].is_number_integer()) << c.label;
        EXPECT_EQ(report["summary"]["weight"], report["weight"]) << c.label;
        EXPECT_EQ(report["endergy_pages_unlocked"], c.pages) << c.label;
        EXPECT_EQ(report["reward_base"], c.reward_base) << c.label;
        EXPECT_DOUBLE_EQ(report["stats"]["atk"].get<double>(), c.atk) << c.label;
        EXPECT_EQ(report["passive_rate"], c.passive_rate) << c.label;
        EXPECT_EQ(folder_contents(dir.path()), before) << c.label;
        EXPECT_EQ(report["summary"]["normal"]["sims"], c.sims) << c.label;
    }
}

TEST(VelkSimCommandLine, BadArgumentsAndFoldersGetAMessageAndAFailingExit) {
    TempDir dir;
    // Each message is a fragment looked for anywhere in the error text, so a row can pin as much
    // or as little of the wording as it needs. The last row's arguments are well formed, but its
    // folder has no checkpoint, and that is refused with the same exit code.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{}, "a subcommand is needed"},
        {{"play"}, "a subcommand is needed"},
        {{"run"}, "--data-dir is required"},
        {{"run", "--data-dir", "/nonexistent/velk"}, "is not a readable folder"},
        {{"inspect", "--data-dir", dir.file("missing")}, "is not a readable folder"},
        {{"run", "--data-dir", dir.path(), "--seed", "abc"}, "bad argument \"--seed\""},
        {{"run", "--data-dir", dir.path(), "--until-tier", "0"}, "bad argument"},
        {{"run", "--data-dir"}, "bad argument"},
        {{"inspect", "--data-dir", dir.path(), "--resume"}, "bad argument \"--resume\""},
        {{"run", "--data-dir", dir.path(), "--resume"}, "no run checkpoint to resume"},
    };
    for (const auto& c : cases) {
        std::string out, err;
        EXPECT_EQ(cli(c.args, out, err), 2) << c.message;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // Nothing goes to standard output on a refusal, so a script that reads the report from
        // there gets no half-made JSON.
        EXPECT_TRUE(out.empty()) << c.message;
    }
}

TEST(VelkSimRun, ABrokenInvariantIsReportedWithAFailingExit) {
    TempDir dir;
    // The checkpoint is readable, so the resume is accepted and the failure comes from the run
    // itself: exit code 3, not the 2 of a refused command line.
    write_file(dir, "run_save.json", R"({"current_max_tier": 40, "player_level": 3})");
    SimRunConfig cfg = run_config(dir);
    cfg.resume = true;
    const SimOutcome out = sim_run(cfg);
    EXPECT_EQ(out.exit_code, 3);
    EXPECT_EQ(out.report["stop"], "broken invariant");
    EXPECT_NE(out.report["broken"].get<std::string>().find("tier 40"), std::string::npos);
}

TEST(VelkSimRun, ASeededRunPastTheFirstBossGivesThePinnedSummary) {
    TempDir dir;
    std::string out, err;
    // The start time is fixed as well as the seed, so neither the random draws nor the clock can
    // vary between runs.
    ASSERT_EQ(cli({"run", "--data-dir", dir.path(), "--seed", "42", "--now", "2026-06-01T12:00:00Z",
                   "--until-tier", "3"},
                  out, err),
              0)
        << err;
    Json expected = parse_json(GOLDEN_SUMMARY).value.value_or(Json());
    Json summary = parse_json(out).value.value_or(Json());
    // Stops here with the printed output if the report did not parse, before the number is read
    // from a missing key.
    ASSERT_TRUE(summary.contains("matter")) << out;
    // Matter is a sum of products: pinned to a few ulps so that a compiler's rounding choices
    // do not fail it; everything else exactly.
    EXPECT_NEAR(summary["matter"].get<double>(), expected["matter"].get<double>(), 1e-9);
    // Matter has been checked on its own, so it is taken out of both sides; the rest then compares
    // as whole objects, where an extra or missing key also fails.
    summary.erase("matter");
    expected.erase("matter");
    EXPECT_EQ(summary, expected) << out;
}

TEST(VelkSimRun, AResumeReportsAndReplaysTheSeedItsRunStartedWith) {
    TempDir a, b;
    SimRunConfig cfg = run_config(a);
    cfg.seed = 9;
    cfg.max_kills = 55;
    ASSERT_EQ(sim_run(cfg).exit_code, 0);
    // The copy is made before the first resume, because that resume changes the folder and both
    // have to start from the same checkpoint.
    std::filesystem::copy(a.path(), b.path(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    // With no seed in the config, the 9 can come only from the checkpoint.
    cfg.seed.reset();
    cfg.resume = true;
    cfg.max_kills = 20000;
    cfg.until_tier = 3;
    const SimOutcome kept = sim_run(cfg);
    ASSERT_EQ(kept.exit_code, 0) << kept.report.dump();
    EXPECT_EQ(kept.report["seed"], 9);
    // The same as a resume told the seed outright.
    cfg.data_dir = b.path();
    cfg.seed = 9;
    // Equal reports show that the draws themselves follow seed 9, not just that the number is
    // printed.
    EXPECT_EQ(sim_run(cfg).report, kept.report);

    // A checkpoint that does not say (written by the game): the default seed, as drawn from.
    TempDir game;
    write_file(game, "run_save.json", R"({"current_max_tier": 1, "player_level": 2})");
    cfg = run_config(game);
    // run_config sets seed 7, which would hide the default this part is about.
    cfg.seed.reset();
    cfg.resume = true;
    cfg.until_tier = 2;
    const SimOutcome plain = sim_run(cfg);
    ASSERT_EQ(plain.exit_code, 0) << plain.report.dump();
    EXPECT_EQ(plain.report["seed"], SimRunConfig::DEFAULT_SEED);
}

TEST(VelkSimRun, NegativeMatterInAHandEditedSaveIsNamedAsSuch) {
    // Matter of -50 in the profile, for a fresh run and for a resumed one.
    for (const bool resume : {false, true}) {
        TempDir dir;
        write_file(dir, "save_data.json", R"({"gold": -50, "has_played": true})");
        // The checkpoint has a positive amount of its own, 10, so the message must come from the
        // profile's -50 and not from the run's matter.
        if (resume) write_file(dir, "run_save.json", R"({"current_max_tier": 1, "gold": 10})");
        SimRunConfig cfg = run_config(dir);
        cfg.resume = resume;
        const SimOutcome out = sim_run(cfg);
        EXPECT_EQ(out.exit_code, 3) << resume;
        EXPECT_EQ(out.report["stop"], "broken invariant") << resume;
        // If the report has no such key this gives an empty string, so the comparison fails with a
        // readable message instead of throwing.
        const std::string broken = out.report.value("broken", "");
        EXPECT_EQ(broken, "the profile's matter is negative (-50.0)") << resume;
    }
}

TEST(VelkSimCommandLine, HelpPrintsTheUsageAndSucceeds) {
    // Help is accepted with or without a subcommand and needs no data folder. The first entry
    // spells out its type because the loop deduces the list's element type from it; the bare
    // braces could not supply one.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"-h"}, {"run", "--help"}, {"inspect", "-h"}}) {
        std::string out, err;
        EXPECT_EQ(cli(args, out, err), 0) << args.back();
        EXPECT_NE(out.find("usage: velk-sim run --data-dir DIR"), std::string::npos) << out;
        EXPECT_NE(out.find("--now ISO-8601"), std::string::npos) << out;
        EXPECT_TRUE(err.empty()) << err;
    }
}

TEST(VelkSimCommandLine, FlagsTakeTheGamesFormsAndItsDates) {
    // One folder for flags with the value as the next argument, one for flags joined by an equals
    // sign, so that neither run finds the other's files.
    TempDir spaced, joined;
    std::string a, b, err;
    ASSERT_EQ(cli({"run", "--data-dir", spaced.path(), "--seed", "7", "--until-tier", "2", "--now",
                   "2026-06-01T12:00:00Z", "--max-kills", "500"},
                  a, err),
              0)
        << err;
    ASSERT_EQ(cli({"run", "--data-dir=" + joined.path(), "--seed=7", "--until-tier=2",
                   "--now=2026-06-01T12:00:00Z", "--max-kills=500"},
                  b, err),
              0)
        << err;
    // The printed text is compared as it stands, so the two spellings must lead to the same run
    // and the same report.
    EXPECT_EQ(a, b);
    // The clock started where --now said: 2026-06-01 12:00 UTC.
    const int64_t saved_at = read_json(joined, "save_data.json")["saved_at"].get<int64_t>();
    // The number is the --now instant in Unix seconds. The run may move its clock on from there,
    // but by less than an hour; a save stamped with the machine's own time would normally fall
    // outside.
    EXPECT_GE(saved_at, 1780315200);
    EXPECT_LT(saved_at, 1780315200 + 3600);
    std::string out;
    EXPECT_EQ(cli({"inspect", "--data-dir=" + joined.path()}, out, err), 0) << err;

    // Each row has one flag at fault: bare Unix seconds for a date, an empty value, a negative or
    // non-numeric count, a value given to a plain switch, and a run flag passed to inspect.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } refused[] = {
        {{"run", "--data-dir", spaced.path(), "--now", "1767225600"},
         "--now takes a UTC date and time such as 2026-12-31T12:00:00Z, not \"1767225600\""},
        {{"run", "--data-dir=", "--seed", "1"}, "--data-dir needs a value"},
        {{"run", "--data-dir", spaced.path(), "--seed=-3"}, "--seed takes a whole number >= 0"},
        {{"run", "--data-dir", spaced.path(), "--max-kills=x"}, "--max-kills takes a whole number"},
        {{"run", "--data-dir", spaced.path(), "--resume=yes"}, "bad argument \"--resume\""},
        {{"inspect", "--data-dir", spaced.path(), "--seed", "3"}, "bad argument \"--seed\""},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(cli(c.args, out, err), 2) << c.message;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}
