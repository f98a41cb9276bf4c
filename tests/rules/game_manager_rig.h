#pragma once
// A GameManager over an in-memory platform, the profile store and the small item catalogue of
// tests/fixtures/catalogue; no screen, no scene.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene_tree.h"
#include "engine/services.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"

namespace velk::test {

// Endergy records and absolute bonuses that a test sets by hand.
struct TestEndergyTable : EndergyUpgradeTable {
    std::vector<EndergyUpgradeRecord> pages, infinite;
    const std::vector<EndergyUpgradeRecord>& page_records() const override { return pages; }
    const std::vector<EndergyUpgradeRecord>& infinite_upgrades() const override { return infinite; }
};

struct TestAbsoluteTree : AbsoluteTreeBonuses {
    std::map<std::string, double> equip, overall;
    int migrations = 0;
    double abs_equip_bonus(const std::string& slot) const override {
        auto it = equip.find(slot);
        return it == equip.end() ? 0.0 : it->second;
    }
    double abs_overall_bonus(const std::string& stat) const override {
        auto it = overall.find(stat);
        return it == overall.end() ? 0.0 : it->second;
    }
    void abs_migrate_caps() override { ++migrations; }
};

struct GameRig {
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    Platform platform = Platform::for_tests(capture);
    Services services{platform};
    SaveManager* save = nullptr;
    std::unique_ptr<GameManager> gm_ptr;

    GameRig() {
        platform.resources = std::make_unique<DirResources>(std::string(VELK_SOURCE_DIR) +
                                                            "/tests/fixtures/catalogue");
        save = &services.emplace<SaveManager>(services);
    }
    GameManager& start() {
        gm_ptr = std::make_unique<GameManager>(services);
        return *gm_ptr;
    }
    GameManager& gm() { return *gm_ptr; }
    // Owns `ids` in the profile and rebuilds the live collections.
    void own(const std::vector<std::string>& items, const std::vector<std::string>& matrices = {}) {
        save->collected_equipment_ids = items;
        save->collected_matrix_ids = matrices;
        gm()._load_saved_equipment();
        gm()._load_saved_matrices();
    }
};

}  // namespace velk::test
