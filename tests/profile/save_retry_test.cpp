// A save the folder refuses (full or read-only) is kept in memory and written again until it
// lands: the writer on its own, then the store with the game's purchases and checkpoint.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/scene_tree.h"
#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"

namespace velk {
namespace {

using namespace std::chrono_literals;

// Polls `done` for up to `seconds` of real time: the writer's retries run on their own clock.
bool eventually(const std::function<bool()>& done, double seconds = 10.0) {
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(seconds));
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// A writer whose writes fail for the paths `refused` names, recording what lands and what was
// tried, in order.
struct RefusingWriter {
    std::mutex mutex;
    std::function<bool(const std::string&)> refused = [](const std::string&) { return false; };
    std::vector<std::string> landed, tried;
    std::unique_ptr<ProfileWriter> writer;

    explicit RefusingWriter(ProfileWriter::RetryTimes retry = {0.01, 0.05}) {
        auto write = [this](const std::string& path, const std::string& text) {
            std::lock_guard lock(mutex);
            tried.push_back(path);
            if (refused(path)) return false;
            landed.push_back(path + "=" + text);
            return true;
        };
        writer = std::make_unique<ProfileWriter>(
            [write](const std::string& p, const std::string& t, bool) { return write(p, t); },
            [](const std::string&) {}, write, retry);
    }
    void refuse(std::function<bool(const std::string&)> f) {
        std::lock_guard lock(mutex);
        refused = std::move(f);
    }
    void submit(const std::string& path, const std::string& text) {
        ProfileWriter::Job j;
        j.path = path;
        j.leads = path == "profile";
        j.append = path == "log";
        j.text = [text] { return text; };
        writer->submit(std::move(j));
    }
    size_t tries(const std::string& path) {
        std::lock_guard lock(mutex);
        return static_cast<size_t>(std::count(tried.begin(), tried.end(), path));
    }
    std::vector<std::string> landed_now() {
        std::lock_guard lock(mutex);
        return landed;
    }
    bool idle() {
        return !writer->pending("profile") && !writer->pending("run") &&
               !writer->pending("ledger") && !writer->pending("log");
    }
};

// Which files a refusing folder holds back, and the order everything lands in once it takes
// writes again, with no flush and nothing handed after.
TEST(WriteRetry, AFailedWriteKeepsItsPlaceAndLandsOnceTheFolderTakesWrites) {
    struct Case {
        const char* label;
        std::function<bool(const std::string&)> refused;
        std::vector<std::string> landed_while_refused;
        std::vector<std::string> landed;
    };
    const Case cases[] = {
        // The whole folder: nothing lands; the newest profile, then the checkpoint and the log
        // handed after it, once it takes writes.
        {"all refused",
         [](const std::string&) { return true; },
         {},
         {"profile=p2", "run=c1", "log=l1", "ledger=g1"}},
        // A failed profile holds back the checkpoint handed after it, never lets it run ahead.
        {"profile refused",
         [](const std::string& p) { return p == "profile"; },
         {},
         {"profile=p2", "run=c1", "log=l1", "ledger=g1"}},
        // A failed checkpoint holds back nothing: the profile may run ahead of it.
        {"checkpoint refused",
         [](const std::string& p) { return p == "run"; },
         {"profile=p1", "log=l1", "ledger=g1", "profile=p2"},
         {"profile=p1", "log=l1", "ledger=g1", "profile=p2", "run=c1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RefusingWriter w;
        w.refuse(c.refused);
        w.submit("profile", "p1");
        w.submit("run", "c1");
        w.submit("log", "l1");
        w.submit("ledger", "g1");
        // The first failure seen, a newer profile takes its waiting version's place.
        ASSERT_TRUE(eventually([&] { return !w.writer->healthy(); }));
        w.submit("profile", "p2");
        ASSERT_TRUE(eventually([&] { return w.tries(c.label[0] == 'c' ? "run" : "profile") >= 3; }))
            << "tried again without anything handed";
        EXPECT_EQ(w.landed_now(), c.landed_while_refused);
        EXPECT_FALSE(w.writer->healthy());
        w.refuse([](const std::string&) { return false; });
        ASSERT_TRUE(eventually([&] { return w.idle(); }));
        EXPECT_EQ(w.landed_now(), c.landed);
        EXPECT_TRUE(w.writer->healthy());
        EXPECT_EQ(w.tries("ledger"), 1u) << "a job that landed is not written again";
    }
}

// The pause between attempts doubles from the first to the longest and starts over once a
// write lands.
TEST(WriteRetry, AttemptsBackOffAndStartOverAfterAWriteLands) {
    RefusingWriter w({0.04, 0.08});
    w.refuse([](const std::string&) { return true; });
    const auto start = std::chrono::steady_clock::now();
    w.submit("profile", "p1");
    ASSERT_TRUE(eventually([&] { return w.tries("profile") >= 4; }));
    // Pauses of 0.04, 0.08 and 0.08 s at least between the four attempts.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
    w.refuse([](const std::string&) { return false; });
    ASSERT_TRUE(eventually([&] { return w.idle(); }));
    EXPECT_EQ(w.landed_now(), std::vector<std::string>{"profile=p1"});
    // Healthy again: a new job is written at once, not after the longest pause.
    w.submit("run", "c1");
    ASSERT_TRUE(w.writer->flush());
    EXPECT_EQ(w.tries("run"), 1u);
}

// A flush while the folder refuses writes tries every waiting job once more at once, whatever
// the pause, and returns with the changes kept; the next flush that lands answers true.
TEST(WriteRetry, AFlushOnARefusingFolderTriesOnceReturnsFalseAndKeepsTheJob) {
    RefusingWriter w({30, 30});  // no retry of its own during the test
    w.refuse([](const std::string&) { return true; });
    w.submit("profile", "p1");
    w.submit("run", "c1");
    EXPECT_FALSE(w.writer->flush());
    const size_t tried = w.tries("profile");
    EXPECT_GE(tried, 1u);
    EXPECT_EQ(w.tries("run"), 0u) << "held back by the profile";
    EXPECT_FALSE(w.writer->flush());
    EXPECT_EQ(w.tries("profile"), tried + 1);
    EXPECT_TRUE(w.writer->pending("profile"));
    EXPECT_TRUE(w.writer->pending("run"));
    w.refuse([](const std::string&) { return false; });
    EXPECT_TRUE(w.writer->flush());
    EXPECT_EQ(w.landed_now(), (std::vector<std::string>{"profile=p1", "run=c1"}));
}

// A checkpoint that could not be written is replaced by the run's end: its removal goes at its
// turn, not after the pause of the failed write, and nothing waits for a retry any more.
TEST(WriteRetry, TheRemovalOfAFailedCheckpointGoesAtOnce) {
    RefusingWriter w({30, 30});
    w.refuse([](const std::string& p) { return p == "run"; });
    w.submit("run", "c1");
    ASSERT_TRUE(eventually([&] { return !w.writer->healthy(); }));
    ProfileWriter::Job removal;
    removal.path = "run";
    removal.remove = true;
    w.writer->submit(std::move(removal));
    ASSERT_TRUE(eventually([&] { return !w.writer->pending("run"); }));
    EXPECT_TRUE(w.writer->healthy());
    EXPECT_EQ(w.tries("run"), 1u);
}

// The store over a folder that refuses writes, with the game's purchases and run checkpoint.
struct RefusingFolderGame {
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    Platform platform = Platform::for_tests(capture);
    SceneTree tree;
    Services services{platform, &tree};
    std::unique_ptr<SaveManager> save;
    std::unique_ptr<GameManager> gm;

    RefusingFolderGame() {
        save = std::make_unique<SaveManager>(services);
        services.add_ref<SaveManager>(*save);
        gm = std::make_unique<GameManager>(services);
        save->start_background_writes();
    }
    ~RefusingFolderGame() {
        gm.reset();
        save.reset();
    }
    MemoryDataDir& files() { return static_cast<MemoryDataDir&>(*platform.data); }
    Json disk(const std::string& name) {
        auto text = files().read(name);
        if (!text) return Json();
        auto parsed = parse_json(*text);
        return parsed ? *parsed.value : Json();
    }
    bool scratch_left() {
        for (const std::string& name : files().list())
            if (name.ends_with(".tmp")) return true;
        return false;
    }
    bool owns(const std::string& name, const std::string& item) {
        const Json file = disk(name);
        const Json* ids = json_find(file, "collected_equipment_ids");
        return ids && ids->is_array() && std::find(ids->begin(), ids->end(), item) != ids->end();
    }
};

TEST(WriteRetry, PurchasesAndTheCheckpointLandOnceTheFolderTakesWritesAgain) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "a full folder" : "a read-only folder");
        RefusingFolderGame g;
        SaveManager& save = *g.save;
        GameManager& gm = *g.gm;
        gm.gold = 1000;
        save.gold = 1000;
        save.save_data();
        ASSERT_TRUE(save.save_run(Json{{"tier", 3}, {"gold", 400.0}}));
        ASSERT_TRUE(save.flush());
        const std::string profile_before = *g.files().read(save.SAVE_PATH);
        const std::string run_before = *g.files().read(save.run_path());

        (full ? g.files().full : g.files().fail_writes) = true;
        for (const char* item : {"sword", "shield", "orb"})
            gm.buy_with_gold(100, [&] { save.add_equipment(item); });
        save.save_run(Json{{"tier", 4}, {"gold", 250.0}});
        g.tree.step(1.0 / 60.0);
        ASSERT_TRUE(eventually([&] { return save.writes_failing(); }));
        EXPECT_FALSE(save.save_data()) << "the caller is told";
        // A flush returns: the changes stay in memory, the files on the disk stay whole.
        EXPECT_FALSE(save.flush());
        EXPECT_TRUE(save.writes_failing());
        EXPECT_EQ(*g.files().read(save.SAVE_PATH), profile_before);
        EXPECT_EQ(*g.files().read(save.run_path()), run_before);
        EXPECT_FALSE(g.scratch_left()) << "a failed write takes its .tmp with it";
        EXPECT_TRUE(g.capture->contains("[Save] Cannot open tmp file: save_data.json.tmp"));
        // What the game reads back meanwhile is what it asked for.
        EXPECT_EQ(json_int(save.load_run(), "tier", 0), 4);

        // The folder takes writes again: nothing more is asked, the writer tries on its own.
        (full ? g.files().full : g.files().fail_writes) = false;
        ASSERT_TRUE(eventually([&] {
            return g.owns(save.SAVE_PATH, "orb") &&
                   json_int(g.disk(save.run_path()), "tier", 0) == 4;
        })) << g.capture->text();
        for (const char* item : {"sword", "shield", "orb"})
            EXPECT_TRUE(g.owns(save.SAVE_PATH, item)) << item;
        EXPECT_DOUBLE_EQ(json_num(g.disk(save.SAVE_PATH), "gold", -1), 700);
        EXPECT_DOUBLE_EQ(json_num(g.disk(save.run_path()), "gold", -1), 250);
        EXPECT_TRUE(eventually([&] { return !save.writes_failing(); }));
        EXPECT_FALSE(g.scratch_left());
        EXPECT_TRUE(save.flush());
    }
}

// Quitting while the folder still refuses writes: one more try, a line in the log, and the
// files on the disk as they were.
TEST(WriteRetry, QuittingWhileWritesFailLogsItAndKeepsTheOldFiles) {
    RefusingFolderGame g;
    g.save->gold = 50;
    g.save->save_data();
    ASSERT_TRUE(g.save->flush());
    const std::string before = *g.files().read(g.save->SAVE_PATH);
    g.files().fail_writes = true;
    g.save->gold = 60;
    g.save->save_data();
    g.tree.step(1.0 / 60.0);
    // The store goes as at quit; the folder stays for the look after.
    g.gm.reset();
    g.save.reset();
    EXPECT_EQ(*g.files().read("save_data.json"), before);
    EXPECT_FALSE(g.files().exists("save_data.json.tmp"));
    EXPECT_TRUE(g.capture->contains("[Save] Quitting with changes that could not be written"));
}

}  // namespace
}  // namespace velk
