// The cost of one quest advance on a kill, which writes the whole profile: once on the real
// disk and once in memory (the JSON build and the atomic-write dance alone); and a frame of
// kills in the game, whose quest advances share one write at the end of the frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "bench_game.h"

#include "engine/data_dir.h"
#include "engine/resources.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/endergy_economy.h"
#include "rules/game_manager.h"
#include "rules/meta_quests.h"
#include "rules/meta_rules.h"

using namespace velk;

namespace {

struct FlatEndergy : MetaEndergyHooks {
    int64_t last_page_cost() const override { return 300; }
    int64_t count_stat_purchases(std::string_view) const override { return 0; }
    int64_t purchase_count(std::string_view) const override { return 0; }
    std::optional<std::string> upgrade_stat(std::string_view) const override { return {}; }
    int64_t pages_unlocked_count() const override { return 1; }
    bool infinite_costs_maxed() const override { return false; }
};

void advance_kills(benchmark::State& state, bool on_disk) {
    Platform platform = Platform::for_tests();
    std::optional<bench::BenchFolder> folder;
    if (on_disk) platform.data = std::make_unique<FsDataDir>(folder.emplace().path, *platform.log);
    {
        Services services(platform);
        SaveManager save(services);
        // A profile of some weight: a long collection and a full tree.
        for (int i = 0; i < 300; ++i)
            save.collected_equipment_ids.push_back("item_" + std::to_string(i));
        for (int i = 0; i < 60; ++i) save.absolute_nodes.push_back({"overall", "dmg", 10});
        save.quests_unlocked = true;
        FlatEndergy endergy;
        Quests quests(save, *platform.clock, *platform.random, endergy);
        quests.check_quest_reset();
        save.daily_quest_ids[0] = "kill_enemies";
        for (auto _ : state) quests.advance_quest("kill_enemies");
    }
}

}  // namespace

static void BM_KillQuestAdvanceOnDisk(benchmark::State& state) {
    advance_kills(state, true);
}
BENCHMARK(BM_KillQuestAdvanceOnDisk);

static void BM_KillQuestAdvanceInMemory(benchmark::State& state) {
    advance_kills(state, false);
}
BENCHMARK(BM_KillQuestAdvanceInMemory);

// Arg: kills in the frame, each advancing the kill quest; the frame ends with the shared write.
static void BM_FrameOfKillQuestAdvancesOnDisk(benchmark::State& state) {
    Platform platform = Platform::for_tests();
    platform.log->set_quiet(true);
    platform.resources = std::make_unique<DirResources>(VELK_SOURCE_DIR);
    bench::BenchFolder folder;
    platform.data = std::make_unique<FsDataDir>(folder.path, *platform.log);
    {
        SceneTree tree;
        Services services(platform, &tree);
        auto& save = services.emplace<SaveManager>(services);
        auto& pages = services.emplace<EndergyPageTable>(
            EndergyPageTable::load(services.resources(), services.log()));
        services.add_ref<EndergyUpgradeTable>(pages);
        services.emplace<GameManager>(services);
        services.emplace<EndergyEconomy>(save, pages, services.log());
        auto& rules = services.emplace<MetaRules>(services);
        for (int i = 0; i < 300; ++i)
            save.collected_equipment_ids.push_back("item_" + std::to_string(i));
        save.quests_unlocked = true;
        rules.meta().quests.check_quest_reset();
        save.daily_quest_ids[0] = "kill_enemies";
        for (auto _ : state) {
            for (int64_t i = 0; i < state.range(0); ++i) rules.advance_quest("kill_enemies", 1);
            tree.step(1.0 / 60.0);
        }
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }
}
BENCHMARK(BM_FrameOfKillQuestAdvancesOnDisk)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);
