// The cost of the run rules' frequent calls: formatting an amount (every floating damage number)
// and deriving the stats with every slot filled and a full endergy table bought.
#include <benchmark/benchmark.h>

#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"

using namespace velk;

static void BM_FormatAmount(benchmark::State& state) {
    // The value grows about 1.37 times a pass, 1234.5 then 1692.265, so the timing averages over
    // some 270 magnitudes instead of one repeated input; past 1e40 it starts again, long before a
    // double could overflow.
    double v = 1234.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fmt(v));
        v = v * 1.37 + 1.0;
        if (v > 1e40) v = 1234.5;
    }
}
BENCHMARK(BM_FormatAmount);

namespace {

// Both getters return references to the vectors held here, so the table must outlive its readers.
// The benchmark fills `pages` alone and leaves `infinite` empty.
struct FullTable : EndergyUpgradeTable {
    std::vector<EndergyUpgradeRecord> pages, infinite;
    const std::vector<EndergyUpgradeRecord>& page_records() const override { return pages; }
    const std::vector<EndergyUpgradeRecord>& infinite_upgrades() const override { return infinite; }
};

}  // namespace

static void BM_UpdateDerivedStats(benchmark::State& state) {
    Platform platform = Platform::for_tests();
    auto resources = std::make_unique<MemoryResources>();
    std::vector<std::string> owned;
    for (std::string_view path : EQUIPMENT_RESOURCES) {
        // The id is what follows the last slash; without a slash, npos + 1 wraps to 0 and the
        // whole path is kept.
        std::string id(path.substr(path.rfind('/') + 1));
        // `rfind(prefix, 0) == 0` tests the start of the id: "noyau_lithium" gives "noyau", and an
        // id with neither prefix falls to "element".
        const char* slot = id.rfind("noyau", 0) == 0   ? "noyau"
                           : id.rfind("coeur", 0) == 0 ? "coeur"
                                                       : "element";
        resources->files[std::string(path) + ".json"] =
            R"({"item_id": ")" + id + R"(", "slot_type": ")" + slot +
            R"(", "flat_atk": 12, "percent_hp": 7.5, "crit_chance": 1.5, "lifesteal": 0.5})";
        owned.push_back(id);
    }
    platform.resources = std::move(resources);
    Services services(platform);
    SaveManager& save = services.emplace<SaveManager>(services);
    FullTable table;
    const char* kinds[] = {"pct_atk", "pct_hp", "pct_damage", "pct_crit_damage", "pct_xp"};
    // The kinds take turns, so end_r0 and end_r5 are both pct_atk; 889 records give 178 to the
    // first four kinds and 177 to pct_xp.
    for (int i = 0; i < 889; ++i) {
        std::string id = "end_r" + std::to_string(i);
        table.pages.push_back({id, kinds[i % 5], 1.0});
        save.endergy_purchases[id] = 3;
    }
    services.add_ref<EndergyUpgradeTable>(table);
    GameManager& gm = services.emplace<GameManager>(services);
    save.collected_equipment_ids = owned;
    save.element_slots_unlocked = 7;
    save.equipped_noyau_id = "noyau_lithium";
    save.equipped_coeur_id = "coeur_fer";
    save.equipped_element_ids = {"elem_photon", "elem_neutron", "elem_positron", "elem_deuterium",
                                 "elem_ozone",  "elem_peptide", "elem_goldfish", "elem_coccinelle"};
    // Runs after the profile's fields are filled and outside the loop, so its cost stays out of
    // the measure.
    gm._load_saved_equipment();
    for (auto _ : state) {
        gm.update_derived_stats();
        benchmark::DoNotOptimize(gm.player_max_hp);
    }
}
BENCHMARK(BM_UpdateDerivedStats);
