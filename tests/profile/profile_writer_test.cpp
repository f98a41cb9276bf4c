// Saves off the frame: gameplay's writes are coalesced and written by the background writer,
// the newest state winning, and every flush point puts what was asked for on the disk.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "app/app.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "profile/kept_sources.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "rules/run_checkpoint.h"
#include "support/temp_dir.h"

namespace velk {
namespace {

// A game on a real folder: a scene tree, the store with its writer started and the run rules.
struct WriterGame {
    test::TempDir dir;
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    Platform platform = Platform::for_tests(capture);
    SceneTree tree;
    Services services{platform, &tree};
    std::unique_ptr<SaveManager> save;
    std::unique_ptr<GameManager> gm;

    explicit WriterGame(bool dev = false) {
        platform.os.dev_environment = dev;
        platform.data = std::make_unique<FsDataDir>(dir.path(), *platform.log);
        save = std::make_unique<SaveManager>(services);
        services.add_ref<SaveManager>(*save);
        gm = std::make_unique<GameManager>(services);
        save->start_background_writes();
    }
    ~WriterGame() {
        gm.reset();
        save.reset();
    }
    // The file as it is on the disk now.
    Json disk(const std::string& name) {
        auto text = platform.data->read(name);
        if (!text) return Json();
        auto parsed = parse_json(*text);
        return parsed ? *parsed.value : Json();
    }
    double disk_gold(const std::string& name) { return json_num(disk(name), "gold", -1); }
    // A hand-over has just been made, so the next request waits for its interval.
    void hand_over_now() {
        save->save_data();
        ASSERT_TRUE(save->flush());
        handed_at = std::chrono::steady_clock::now();
    }
    // The interval has not passed since: a request is only noted, not yet written.
    bool within_interval() const {
        const std::chrono::duration<double> since = std::chrono::steady_clock::now() - handed_at;
        return since.count() < SaveManager::WRITE_INTERVAL;
    }
    std::chrono::steady_clock::time_point handed_at;
};

TEST(ProfileWriter, ManyKillsInAFrameMakeFewWritesAndTheNewestWins) {
    WriterGame g;
    g.save->save_data();
    g.hand_over_now();
    const auto before = g.save->writer_stats();
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < 5; ++frame) {
        for (int i = 0; i < 100; ++i) {
            g.gm->register_kill(99);
            g.gm->add_gold(3);
        }
        g.tree.step(1.0 / 60.0);
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    const auto during = g.save->writer_stats();
    // At most one snapshot per interval (plus the first): 500 requests, a handful of writes.
    const auto allowed = static_cast<int64_t>(spent.count() / SaveManager::WRITE_INTERVAL) + 2;
    EXPECT_LE(during.handed - before.handed, allowed);
    EXPECT_GT(g.save->gold, 0.0);
    ASSERT_TRUE(g.save->flush());
    EXPECT_EQ(g.disk_gold(g.save->SAVE_PATH), g.save->gold);
    EXPECT_LE(g.save->writer_stats().done - before.done, allowed + 1);
}

TEST(ProfileWriter, FilesLandInTheOrderHandedAndABurstOfOneFileMakesOneWrite) {
    // The writer on its own, with a write that holds the first file until it is let go.
    std::mutex gate;
    gate.lock();
    std::vector<std::string> written;
    ProfileWriter w(
        [&](const std::string& path, const std::string& text, bool) {
            if (path == "first") std::lock_guard hold(gate);
            written.push_back(path + "=" + text);
            return true;
        },
        [&](const std::string& path) { written.push_back(path + " removed"); });
    auto job = [](std::string path, std::string text, bool remove = false) {
        ProfileWriter::Job j;
        j.path = std::move(path);
        j.remove = remove;
        j.content = std::make_shared<const Json>(text);
        j.text = [text] { return text; };
        return j;
    };
    w.submit(job("first", "1"));
    while (!w.pending("first")) std::this_thread::yield();
    for (int i = 0; i < 50; ++i) w.submit(job("profile", std::to_string(i)));
    w.submit(job("ledger", "a"));
    w.submit(job("profile", "last"));
    w.submit(job("run", "x"));
    w.submit(job("run", "", true));
    EXPECT_EQ(*w.pending("profile")->content, Json("last"));
    EXPECT_TRUE(w.pending("run")->remove);
    gate.unlock();
    ASSERT_TRUE(w.flush());
    // Each file waits once: the fifty-one profiles make one write, with the newest content,
    // behind the ledger handed before the last of them.
    EXPECT_EQ(written, (std::vector<std::string>{"first=1", "ledger=a", "profile=last",
                                                 "run removed"}));
    EXPECT_FALSE(w.pending("profile"));
    EXPECT_EQ(w.stats().handed, 55);
    EXPECT_EQ(w.stats().done, 4);
    EXPECT_EQ(w.stats().replaced, 51);
}

// The profile and the checkpoint handed in turn while the writer is busy: one write per file,
// the newest content, and never a checkpoint before the profile handed before it (the profile
// leads: its newest version takes its waiting one's place).
TEST(ProfileWriter, AProfileAndACheckpointInTurnMakeOneWriteEachInASafeOrder) {
    struct Case {
        const char* handed;  // P: a profile, C: a checkpoint, L: endergy log lines
        std::vector<std::string> written;
    };
    const Case cases[] = {
        {"PCPC", {"profile=3", "run=4"}},
        {"PCPCPCPC", {"profile=7", "run=8"}},
        {"CPC", {"profile=2", "run=3"}},
        {"PCP", {"profile=3", "run=2"}},
        {"LPLP", {"log=1", "profile=4", "log=3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handed);
        std::mutex gate;
        gate.lock();
        std::vector<std::string> written;
        auto record = [&](const std::string& path, const std::string& text) {
            if (path == "busy") std::lock_guard hold(gate);
            else written.push_back(path + "=" + text);
            return true;
        };
        ProfileWriter w([&](const std::string& p, const std::string& t, bool) { return record(p, t); },
                        [](const std::string&) {}, record);
        ProfileWriter::Job busy;
        busy.path = "busy";
        w.submit(std::move(busy));
        while (!w.pending("busy")) std::this_thread::yield();
        int n = 0;
        for (const char* k = c.handed; *k; ++k) {
            ProfileWriter::Job j;
            j.path = *k == 'P' ? "profile" : *k == 'C' ? "run" : "log";
            j.leads = *k == 'P';
            j.append = *k == 'L';
            j.text = [text = std::to_string(++n)] { return text; };
            w.submit(std::move(j));
        }
        gate.unlock();
        ASSERT_TRUE(w.flush());
        EXPECT_EQ(written, c.written);
    }
}

// The writer's snapshots are kept records, filled again at each hand-over: whatever changed in
// between (lists that grow and shrink, maps whose keys change, the JSON trees, the account's
// league), every written profile is exactly the live one.
TEST(ProfileWriter, EveryHandOverWritesTheLiveProfileWhateverChangedSinceTheLast) {
    WriterGame g;
    SaveManager& s = *g.save;
    const std::function<void(SaveManager&)> changes[] = {
        [](SaveManager& s) {
            s.collected_equipment_ids = {"item_long_enough_to_leave_the_string_a", "b"};
            s.endergy_purchases = {{"end_radar", 1}, {"end_passive_mult_long_key", 2}};
            s.inactive_profile = Json{{"gold", 5}};
            s.player_name = "a name longer than the small buffer of a text";
        },
        [](SaveManager& s) {
            s.collected_equipment_ids.push_back("c");
            s.endergy_purchases["end_radar"] = 7;  // same keys, new value
            s.achievements_reported["gc"].push_back("ach_1");
        },
        [](SaveManager& s) {
            s.collected_equipment_ids = {"z"};  // shorter
            s.endergy_purchases = {{"end_other", 3}};  // other keys
            s.inactive_profile = Json{{"gold", 6}, {"metacoins", 1}};
            s.player_name = "short";
            s.equipment_sets = {EquipmentSet{"noyau_x", "coeur_y", {"e1", "", "", "", "", "", "", ""}}};
        },
        [](SaveManager& s) {
            s.collected_equipment_ids.clear();
            s.endergy_purchases.clear();
            s.equipment_sets.clear();
            s.speedrun_ledger = Json{{"shards", 4}};
            s.gold = 12345;
        },
    };
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < std::size(changes); ++i) {
            SCOPED_TRACE(::testing::Message() << "round " << round << ", change " << i);
            changes[i](s);
            s.save_data();
            ASSERT_TRUE(s.flush());
            Json disk = g.disk(s.SAVE_PATH);
            Json live = s.save_object();
            // The hand-over stamps the time it was taken; the rest is the live profile.
            disk.erase("saved_at");
            live.erase("saved_at");
            ASSERT_EQ(disk, live);
        }
    }
}

// A kept source is filled again only when no job holds it; they are taken in turn, so each
// follows the content as it grows, and one more is made only while all are held.
TEST(ProfileWriter, AKeptSourceIsNeverTakenWhileAJobHoldsIt) {
    struct Probe {
        int filled = 0;
    };
    KeptSources<Probe> kept;
    kept.keep(KEPT_SOURCES_PER_FILE, [](Probe& p) { p.filled = 1; });
    kept.keep(KEPT_SOURCES_PER_FILE, [](Probe& p) { p.filled = 2; });  // already kept
    ASSERT_EQ(kept.size(), KEPT_SOURCES_PER_FILE);
    std::vector<std::shared_ptr<Probe>> held;
    for (size_t i = 0; i < KEPT_SOURCES_PER_FILE; ++i) held.push_back(kept.take());
    for (size_t i = 0; i < held.size(); ++i) {
        EXPECT_EQ(held[i]->filled, 1);
        for (size_t j = 0; j < i; ++j) EXPECT_NE(held[i], held[j]);
    }
    const std::shared_ptr<Probe> extra = kept.take();  // every kept one is held
    EXPECT_EQ(kept.size(), KEPT_SOURCES_PER_FILE + 1);
    for (const auto& h : held) EXPECT_NE(extra, h);
    // Released in any order, they come back in turn.
    Probe* second = held[1].get();
    Probe* first = held[0].get();
    held[1].reset();
    held[0].reset();
    EXPECT_EQ(kept.take().get(), first);
    EXPECT_EQ(kept.take().get(), second);
}

// A checkpoint at a drop is copied into one of the kept files, filled again once the writer is
// done with it: whatever changed between drops (lists that grow and shrink, texts, the open
// offer, the pickups on the field), every checkpoint reads back and lands as the live run.
TEST(ProfileWriter, EveryCheckpointAtADropIsTheLiveRunWhateverChangedSinceTheLast) {
    WriterGame g;
    GameManager& gm = *g.gm;
    struct Pickup {
        std::string id;
        double value, dx;
    };
    std::vector<Pickup> field;
    int64_t phase = 0;
    gm.phase_pickup_fill = [&](PhasePickupRecord& out) {
        out.phase = phase;
        for (const Pickup& p : field) {
            PhasePickupEntry& e = out.add();
            e.id = p.id;
            e.line1 = "line of " + p.id;
            e.stat = "damage";
            e.value = p.value;
            e.dx = p.dx;
            e.dy = -p.dx;
        }
        return true;
    };
    // The pickups' part as the run scene's record reads.
    auto pickups_json = [&] {
        Json list = Json::array();
        for (const Pickup& p : field)
            list.push_back({{"id", p.id}, {"line1", "line of " + p.id}, {"line2", ""},
                            {"stat", "damage"}, {"value", p.value}, {"pickup_key", ""},
                            {"maxed_from", ""}, {"orig_stat", ""}, {"dx", p.dx}, {"dy", -p.dx}});
        return Json{{"phase", phase}, {"pickups", list}};
    };
    gm.save_run_state();  // the run has its checkpoint: every drop writes it again
    const std::function<void()> changes[] = {
        [&] {
            gm.gold = 10;
            gm.unlocked_attacks = {"projectile_with_a_name_past_the_small_buffer", "orbit"};
            gm.banned_bonuses = {"size"};
            gm.within_rare_name = "a rare name longer than the small buffer of a text";
            gm._saved_tier_choices = {TierBonusOffer::from_json(Json{{"id", "damage"}, {"rarity", 2}})};
            field = {{"pickup_a_with_a_long_identifier", 1.5, 10}, {"b", 2, 20}, {"c", 3, 30}};
        },
        [&] {
            gm.gold = 11;
            gm.unlocked_attacks.push_back("cone");
            gm._elite_spawned_tiers = {3, 4, 5};
            field.pop_back();
            phase = 1;
        },
        [&] {
            gm.gold = 12;
            gm.unlocked_attacks = {"z"};  // shorter
            gm.banned_bonuses.clear();
            gm.within_rare_name = "short";
            gm._saved_tier_choices.clear();
            field.clear();
        },
        [&] {
            gm.gold = 13;
            gm._saved_tier_choices = {TierBonusOffer::from_json(Json{{"id", "size"}}),
                                   TierBonusOffer::from_json(Json{{"id", "crit"}})};
            field = {{"d", 4, 40}};
        },
    };
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < std::size(changes); ++i) {
            SCOPED_TRACE(::testing::Message() << "round " << round << ", change " << i);
            changes[i]();
            // A burst of drops in one frame: the last one's run is what lands.
            for (int drop = 0; drop < 4; ++drop) {
                gm.tier_kill_progress = 10.0 * drop;
                gm.checkpoint_run_if_active();
            }
            Json want = gm.build_run_save();
            want["phase_pickups"] = pickups_json();
            EXPECT_EQ(g.save->load_run(), want) << "read back before it lands";
            ASSERT_TRUE(g.save->flush());
            EXPECT_EQ(g.disk(g.save->run_path()), want);
        }
    }
    // Without the run scene's record (another scene is current), a drop writes none.
    gm.phase_pickup_fill = [](PhasePickupRecord&) { return false; };
    const int64_t asked = g.save->run_saves();
    gm.checkpoint_run_if_active();
    EXPECT_EQ(g.save->run_saves(), asked);
}

// The game's start hands its saves (here a migration's, which raises the reality levels) to the
// writer: none waits for the disk before the first frame.
TEST(ProfileWriter, TheStartsSaveGoesToTheWriterBeforeTheFirstFrame) {
    test::TempDir dir;
    auto platform = std::make_unique<Platform>(Platform::for_tests());
    platform->data = std::make_unique<FsDataDir>(dir.path(), *platform->log);
    platform->resources = std::make_unique<DirResources>(VELK_SOURCE_DIR);
    const std::string name = platform->os.dev_environment ? "save_data_editor.json" : "save_data.json";
    ASSERT_TRUE(platform->data->write(
        name, to_json_text(Json{{"simulations_completed", 3},
                                {"collected_equipment_ids", {"item_a"}},
                                {"equipment_reality_levels", {{"item_a", 1}}}})));
    AppOptions o;
    o.headless = true;
    o.frames = 1;
    o.fixed_dt = 1.0 / 60.0;
    App app(o, std::move(platform));
    SaveManager& save = app.services().get<SaveManager>();
    EXPECT_EQ(save.equipment_reality_levels["item_a"], 3);
    EXPECT_GE(save.writer_stats().handed, 1) << "the migration's save was written at once";
    ASSERT_TRUE(save.flush());
    auto text = app.services().data().read(name);
    ASSERT_TRUE(text);
    EXPECT_EQ(json_int((*parse_json(*text).value)["equipment_reality_levels"], "item_a", 0), 3);
}

TEST(ProfileWriter, FlushWaitsUntilTheFilesHoldTheNewestState) {
    WriterGame g;
    g.hand_over_now();
    g.save->gold = 777;
    g.save->add_matrix("matrix_flushed");
    g.gm->save_run_state();
    g.save->gold = 778;
    g.save->save_data();
    // Read back before the writer is done: the checkpoint reads as it will be.
    EXPECT_TRUE(g.save->has_run_save());
    EXPECT_FALSE(g.save->load_run().empty());
    ASSERT_TRUE(g.save->flush());
    Json disk = g.disk(g.save->SAVE_PATH);
    EXPECT_EQ(json_num(disk, "gold", 0), 778);
    EXPECT_TRUE(disk["collected_matrix_ids"].dump().find("matrix_flushed") != std::string::npos);
    EXPECT_TRUE(g.disk(g.save->run_path()).is_object());
    // A new start on the same folder loads it.
    g.gm.reset();
    g.save.reset();
    SaveManager again(g.services);
    EXPECT_EQ(again.gold, 778);
    EXPECT_TRUE(again.has_run_save());
}

TEST(ProfileWriter, TheRunsEndRemovesTheCheckpointAfterItsLastWrite) {
    WriterGame g;
    g.gm->save_run_state();
    g.gm->save_run_state();
    g.save->clear_run_save();  // flushes: the removal is on the disk when it returns
    EXPECT_FALSE(g.platform.data->exists(g.save->run_path()));
    EXPECT_FALSE(g.save->has_run_save());
    EXPECT_TRUE(g.save->load_run().empty());
}

TEST(ProfileWriter, PauseAndFocusLossFlushASceneSwitchHandsOver) {
    Signal<bool> paused, focus;
    WriterGame g;
    g.save->follow_app_events(paused, focus);
    g.tree.register_scene("scenes/next", [] { return std::make_unique<Node>(); });
    // A switch leaves a scene; the start's first scene follows none and flushes nothing.
    g.tree.change_scene_now("scenes/next");
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"pause", [&] { paused.emit(true); }},
        {"focus loss", [&] { focus.emit(false); }},
    };
    double gold = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.hand_over_now();
        g.save->gold = ++gold;
        g.save->save_data();  // within the interval: only asked for
        c.act();
        EXPECT_EQ(g.disk_gold(g.save->SAVE_PATH), gold);
    }
    {
        // A switch hands the save over at once, ahead of the next scene's, and waits for no
        // disk: it lands with the writer.
        SCOPED_TRACE("scene switch");
        g.hand_over_now();
        g.save->gold = ++gold;
        g.save->save_data();
        const auto handed = g.save->writer_stats().handed;
        g.tree.change_scene_now("scenes/next");
        EXPECT_EQ(g.save->writer_stats().handed, handed + 1);
        g.save->flush();
        EXPECT_EQ(g.disk_gold(g.save->SAVE_PATH), gold);
    }
    // Coming back and regaining focus write nothing.
    g.hand_over_now();
    const auto before = g.save->writer_stats();
    g.save->gold = ++gold;
    g.save->save_data();
    paused.emit(false);
    focus.emit(true);
    if (g.within_interval()) {
        EXPECT_EQ(g.save->writer_stats().handed, before.handed);
    }
}

TEST(ProfileWriter, EveryProfileSwapPutsTheGainsAskedForOnTheDiskFirst) {
    struct Case {
        const char* name;
        std::function<void(WriterGame&)> setup;  // before the gains
        std::function<void(WriterGame&)> swap;
        std::function<double(WriterGame&)> gold_of_the_profile_left;  // as on the disk
    };
    const Case cases[] = {
        {"speedrun entry", nullptr,
         [](WriterGame& g) { ASSERT_TRUE(g.save->enter_speedrun(true, "sim", "2026-12-28")); },
         [](WriterGame& g) { return g.disk_gold(g.save->SAVE_PATH); }},
        {"speedrun exit",
         [](WriterGame& g) { ASSERT_TRUE(g.save->enter_speedrun(true, "sim", "2026-12-28")); },
         [](WriterGame& g) { g.save->exit_speedrun(); },
         [](WriterGame& g) { return g.disk_gold("speedrun_save_editor.json"); }},
        {"ascension", [](WriterGame& g) { g.save->ascension_unlocked = true; },
         [](WriterGame& g) { g.save->switch_ascension_mode(); },
         [](WriterGame& g) {
             return json_num(g.disk(g.save->SAVE_PATH)["inactive_profile"], "gold", -1);
         }},
        {"developer slot backup", nullptr,
         [](WriterGame& g) { ASSERT_TRUE(g.save->dev_backup_slot(1)); },
         [](WriterGame& g) { return g.disk_gold("dev_save_slot_1.json"); }},
        {"developer slot restore",
         [](WriterGame& g) {
             g.save->gold = 5;
             ASSERT_TRUE(g.save->dev_backup_slot(2));
         },
         [](WriterGame& g) { ASSERT_TRUE(g.save->dev_restore_slot(2)); },
         // The gains reached the disk before the slot replaced it: they are the backup copy.
         [](WriterGame& g) { return g.disk_gold(g.save->SAVE_PATH + ".bak"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriterGame g(true);  // developer slots exist in development builds only
        if (c.setup) c.setup(g);
        g.hand_over_now();
        g.save->gold = 4242;
        g.save->save_data();
        // Only asked for (unless this slow machine let the interval pass meanwhile).
        if (g.within_interval()) {
            EXPECT_NE(g.disk_gold(g.save->save_path()), 4242);
        }
        c.swap(g);
        EXPECT_EQ(c.gold_of_the_profile_left(g), 4242);
    }
}

// The endergy log's lines leave the frame with the writer too: none is written in the frame,
// none replaces another, and they land in order by the next flush.
TEST(ProfileWriter, EndergyLogLinesAreAppendedOffTheFrameInOrderAndNoneIsLost) {
    WriterGame g;
    g.hand_over_now();
    const std::string before = g.platform.data->read("endergy_log.txt").value_or("");
    for (int i = 0; i < 5; ++i) {
        g.save->endergy_log_hint = "drop_ennemi";
        g.save->endergy += 10.0;
        g.save->save_data();  // as the drop does: the same interval holds the profile back
    }
    if (g.within_interval()) {
        EXPECT_EQ(g.platform.data->read("endergy_log.txt").value_or(""), before);
    }
    ASSERT_TRUE(g.save->flush());
    const std::string text = g.platform.data->read("endergy_log.txt").value_or("");
    ASSERT_GE(text.size(), before.size());
    const std::string added = text.substr(before.size());
    std::vector<std::string> lines;
    for (size_t at = 0, nl; (nl = added.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(added.substr(at, nl - at));
    ASSERT_EQ(lines.size(), 5u) << added;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string want = "| drop_ennemi | +10 | " + std::to_string(10 * i) + " -> " +
                                 std::to_string(10 * (i + 1));
        EXPECT_NE(lines[i].find(want), std::string::npos) << lines[i];
    }
}

TEST(ProfileWriter, AFailedWriteIsLoggedAndAnsweredByTheBlockingPaths) {
    auto capture = std::make_shared<CaptureSink>();
    Platform platform = Platform::for_tests(capture);
    SceneTree tree;
    Services services{platform, &tree};
    auto& files = static_cast<MemoryDataDir&>(*platform.data);
    SaveManager save(services);
    save.start_background_writes();
    files.fail_writes = true;  // the writer is idle: nothing touches the folder now
    save.gold = 9;
    save.save_data();
    EXPECT_FALSE(save.flush());
    EXPECT_TRUE(capture->contains("[Save] Cannot open tmp file: save_data.json.tmp"));
    // A swap that needs the profile on the disk first refuses.
    EXPECT_FALSE(save.enter_speedrun(true, "sim", "2026-12-28"));
    EXPECT_FALSE(save.speedrun_active);
    files.fail_writes = false;
    save.save_data();
    EXPECT_TRUE(save.flush());
    EXPECT_TRUE(save.save_data());
}

TEST(ProfileWriter, WithoutTheWriterEverySaveIsWrittenAtOnce) {
    Platform platform = Platform::for_tests();
    Services services{platform};
    auto& files = static_cast<MemoryDataDir&>(*platform.data);
    SaveManager save(services);
    const int before = files.writes;
    save.gold = 3;
    EXPECT_TRUE(save.save_data());
    save.gold = 4;
    EXPECT_TRUE(save.save_data());
    EXPECT_EQ(files.writes, before + 2);
    EXPECT_TRUE(save.flush());
}

}  // namespace
}  // namespace velk
