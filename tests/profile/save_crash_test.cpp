// A process killed at any moment of a save leaves a complete profile behind: the one before
// the save or the one it was writing, never a mix of the two and never nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "engine/services.h"
#include "profile/save_manager.h"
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

}  // namespace
}  // namespace velk
