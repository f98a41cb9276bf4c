// A process killed at any moment of a save leaves a complete profile behind: the one before
// the save or the one it was writing, never a mix of the two and never nothing. A run saving
// through the background writer loses at most the last half second of its gains.
#include <gtest/gtest.h>
#include <signal.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>

#include "engine/scene_tree.h"
#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "support/temp_dir.h"

namespace velk {
namespace {

constexpr int ITEMS = 3000;  // makes each save long enough to be cut in the middle

struct DiskProfile {
    Platform platform = Platform::for_tests();
    Services services{platform};
    explicit DiskProfile(const std::string& dir) {
        platform.data = std::make_unique<FsDataDir>(dir, *platform.log);
    }
};

// Every field written in one save carries the same generation number.
void write_generation(SaveManager& save, int64_t gen) {
    save.metacoins = gen;
    save.player_name = "gen" + std::to_string(gen);
    save.collected_equipment_ids.clear();
    for (int i = 0; i < ITEMS; ++i)
        save.collected_equipment_ids.push_back("item_" + std::to_string(i) + "_gen" +
                                               std::to_string(gen));
}

// Reports on `report` once it is about to save ('r') and after every finished save ('s'), so
// the parent can time its kills into the saves whatever the machine's load.
[[noreturn]] void save_forever(const std::string& dir, int report) {
    DiskProfile disk(dir);
    SaveManager save(disk.services);
    (void)!::write(report, "r", 1);
    for (int64_t gen = save.metacoins + 1;; ++gen) {
        write_generation(save, gen);
        save.save_data();
        (void)!::write(report, "s", 1);
    }
}

// Waits (at most 30 s) until the child has sent `want`.
bool wait_for(int fd, char want) {
    for (int waited_ms = 0; waited_ms < 30000;) {
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, 100);
        if (r < 0) return false;
        if (r == 0) {
            waited_ms += 100;
            continue;
        }
        char c = 0;
        if (::read(fd, &c, 1) != 1) return false;
        if (c == want) return true;
    }
    return false;
}

TEST(SaveCrash, AKilledSaveLeavesTheOldOrTheNewProfileComplete) {
    test::TempDir dir;
    {
        DiskProfile disk(dir.path());
        SaveManager save(disk.services);
        write_generation(save, 0);
        ASSERT_TRUE(save.save_data());
    }

    std::mt19937 rng(20261231);
    std::uniform_int_distribution<int> delay_us(0, 25000);
    int64_t last_gen = 0;
    int progressed = 0;
    for (int round = 0; round < 60; ++round) {
        int pipe_fds[2];
        ASSERT_EQ(::pipe(pipe_fds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe_fds[0]);
            save_forever(dir.path(), pipe_fds[1]);
        }
        ::close(pipe_fds[1]);
        EXPECT_TRUE(wait_for(pipe_fds[0], 'r'));
        // Every fourth round lets one save finish first, so the profile is seen to move on.
        if (round % 4 == 3) {
            EXPECT_TRUE(wait_for(pipe_fds[0], 's'));
        }
        ::usleep(static_cast<useconds_t>(delay_us(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(pipe_fds[0]);

        DiskProfile disk(dir.path());
        SaveManager save(disk.services);
        SCOPED_TRACE("round " + std::to_string(round));
        const int64_t gen = save.metacoins;
        ASSERT_GE(gen, last_gen) << "an older profile than one already loaded";
        ASSERT_EQ(save.player_name, "gen" + std::to_string(gen));
        ASSERT_EQ(save.collected_equipment_ids.size(), static_cast<size_t>(ITEMS));
        const std::string suffix = "_gen" + std::to_string(gen);
        for (const auto& id : save.collected_equipment_ids)
            ASSERT_EQ(id.substr(id.size() - suffix.size()), suffix) << "a mix of two saves";
        if (gen > last_gen) ++progressed;
        last_gen = gen;
    }
    EXPECT_GT(progressed, 0);
}

// ---- A run saving through the background writer

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What the child had in its profile after each frame, shared with the parent.
struct Timeline {
    static constexpr int FRAMES = 1 << 14;
    std::atomic<int> ready;
    std::atomic<int> frames;
    // The slowest single write the child's writer made so far: the promise of half a second
    // assumes a disk that writes a profile well within that.
    std::atomic<int64_t> slowest_write_ns;
    struct Frame {
        int64_t at_ns;
        double gold;
    } frame[FRAMES];
};

// A run: every frame kills twenty creatures, each giving matter (and so asking for a save); a
// checkpoint every thirtieth frame; about 400 frames a second.
[[noreturn]] void play_forever(const std::string& dir, Timeline* timeline) {
    Platform platform = Platform::for_tests();
    platform.log->set_quiet(true);
    platform.data = std::make_unique<FsDataDir>(dir, *platform.log);
    SceneTree tree;
    Services services{platform, &tree};
    SaveManager save(services);
    services.add_ref<SaveManager>(save);
    GameManager gm(services);
    gm.gold = save.gold;
    save.start_background_writes();
    timeline->ready.store(1);
    ProfileWriter::Stats seen = save.writer_stats();
    for (int f = 0;; ++f) {
        for (int i = 0; i < 20; ++i) {
            gm.register_kill(99);
            gm.add_gold(3);
        }
        if (f % 30 == 0) gm.save_run_state();
        tree.step(1.0 / 60.0);
        const int n = timeline->frames.load(std::memory_order_relaxed);
        if (n < Timeline::FRAMES) {
            timeline->frame[n] = {now_ns(), save.gold};
            timeline->frames.store(n + 1, std::memory_order_release);
        }
        const ProfileWriter::Stats stats = save.writer_stats();
        if (stats.done > seen.done) {
            const auto took = static_cast<int64_t>((stats.busy_seconds - seen.busy_seconds) /
                                                   double(stats.done - seen.done) * 1e9);
            if (took > timeline->slowest_write_ns.load()) timeline->slowest_write_ns.store(took);
            seen = stats;
        }
        ::usleep(2500);
    }
}

TEST(SaveCrash, AKilledRunLosesAtMostHalfASecondOfItsGains) {
    test::TempDir dir;
    constexpr int64_t ITEMS_IN_RUN = 1000;
    {
        DiskProfile disk(dir.path());
        SaveManager save(disk.services);
        for (int i = 0; i < ITEMS_IN_RUN; ++i)
            save.collected_equipment_ids.push_back("item_" + std::to_string(i));
        ASSERT_TRUE(save.save_data());
    }
    void* shared = ::mmap(nullptr, sizeof(Timeline), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    auto* timeline = static_cast<Timeline*>(shared);

    std::mt19937 rng(20261231);
    std::uniform_int_distribution<int> short_ms(0, 120), long_ms(550, 1200);
    int checked_late = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        timeline->ready.store(0);
        timeline->frames.store(0);
        timeline->slowest_write_ns.store(0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) play_forever(dir.path(), timeline);
        for (int waited = 0; !timeline->ready.load() && waited < 30000; ++waited) ::usleep(1000);
        EXPECT_TRUE(timeline->ready.load());
        // Most kills land early in a run (often in the middle of a write); every fourth comes
        // late enough that half a second of gains must already be on the disk.
        const int ms = round % 4 == 3 ? long_ms(rng) : short_ms(rng);
        ::usleep(static_cast<useconds_t>(ms) * 1000);
        const int64_t killed_at = now_ns();
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        // The profile's matter half a second before the kill. A disk that took longer than that
        // for one write (a machine loaded by other work) is given the hand-over interval and two
        // writes, the most the writer can lag behind: one under way and the newest after it. A
        // machine that stopped the child outright (its frames, 2.5 ms apart, show the longest
        // stop) stopped its writer as well: twice that stop is added.
        const int frames = timeline->frames.load(std::memory_order_acquire);
        int64_t longest_stop_ns = 0;
        for (int i = 1; i < frames; ++i)
            longest_stop_ns = std::max(longest_stop_ns,
                                       timeline->frame[i].at_ns - timeline->frame[i - 1].at_ns);
        const int64_t window_ns = std::max<int64_t>(
            500'000'000,
            100'000'000 + 2 * timeline->slowest_write_ns.load() + 2 * longest_stop_ns);
        double owed = 0;
        for (int i = 0; i < frames; ++i)
            if (timeline->frame[i].at_ns <= killed_at - window_ns) owed = timeline->frame[i].gold;
        if (owed > 0) ++checked_late;

        DiskProfile disk(dir.path());
        SaveManager save(disk.services);
        ASSERT_EQ(save.collected_equipment_ids.size(), static_cast<size_t>(ITEMS_IN_RUN))
            << "not a complete profile";
        ASSERT_GE(save.gold, owed) << "lost more than half a second of gains";
        // The checkpoint is handed after the profile it goes with, so it is never ahead of it.
        if (save.has_run_save()) {
            Json run = save.load_run();
            ASSERT_TRUE(run.is_object() && run.contains("gold")) << "a broken checkpoint";
            ASSERT_LE(json_num(run, "gold", 0), save.gold);
        }
    }
    EXPECT_GT(checked_late, 20);
    ::munmap(shared, sizeof(Timeline));
}

}  // namespace
}  // namespace velk
