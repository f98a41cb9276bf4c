// A seeded run played by script, with every offer it shows and every checkpoint file it writes
// kept as text: what the rules decide (the offers, their order and rarities, each checkpoint to
// the byte) must not move when the way they are stored changes. The expected text is
// tests/fixtures/seeded_run.txt; VELK_WRITE_SEEDED_RUN=1 writes it again from this build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "rules/run_arcs_rig.h"
#include "rules/run_checkpoint.h"

using namespace velk;
using velk::test::ArcRig;

namespace {

const std::string EXPECTED_PATH = std::string(VELK_SOURCE_DIR) + "/tests/fixtures/seeded_run.txt";

// The run: kills in a stream, each offer answered with a choice that moves along the list (so
// that attacks, fusion parts and rarity-rolled stats are all picked), each boss beaten at once.
std::string play_seeded_run() {
    ArcRig rig;
    rig.platform.random->set_seed(20270101);
    GameManager& gm = rig.gm();
    rig.save->attack_slots_unlocked = 4;
    gm.reset();
    gm.base_luck = 400;  // rarities above normal come up
    gm.update_derived_stats();
    // The run scene's record, as the game hands it over.
    gm.phase_pickup_fill = [&gm](PhasePickupRecord& r) {
        r.phase = gm.current_max_tier;
        PhasePickupEntry& p = r.add();
        p.id = "pickup_" + std::to_string(gm.total_kills);
        p.stat = "damage";
        p.value = 2.5;
        p.dx = 10;
        p.dy = -4;
        return true;
    };
    std::ostringstream out;
    auto checkpoint = [&](const char* when) {
        const std::optional<std::string> text = rig.disk().read(rig.save->run_path());
        out << when << ' ' << text.value_or("(none)") << '\n';
    };
    std::vector<TierBonusOffer> open;
    gm.tier_bonus_choices.connect([&](const std::vector<TierBonusOffer>& o) {
        Json list = Json::array();
        for (const TierBonusOffer& c : o) list.push_back(c.to_json());
        out << "offer " << to_json_text(list) << '\n';
        checkpoint("at offer");
        open = o;
    });
    bool boss_due = false;
    gm.boss_spawn_needed.connect([&] { boss_due = true; });

    gm.unlock_attack("projectile");
    gm.save_run_state();
    int picks = 0;
    for (int kill = 0; kill < 900 && gm.current_max_tier < 8; ++kill) {
        gm.register_kill(gm.current_max_tier);
        gm.add_xp(3.0 * double(gm.current_max_tier));
        gm.add_gold(2);
        if (!open.empty()) {
            const TierBonusOffer choice = open[static_cast<size_t>(picks++) % open.size()];
            open.clear();
            out << "pick " << choice.id.view() << ' ' << choice.rarity_or(0) << '\n';
            gm.apply_tier_bonus(choice.id.str(), choice.rarity_or(0));
            rig.frame();
            checkpoint("after pick");
        }
        if (boss_due) {
            boss_due = false;
            gm.activate_boss(100);
            gm.on_boss_defeated();
            rig.frame();
            out << "boss beaten at tier " << gm.current_max_tier << '\n';
        }
    }
    out << "end tier " << gm.current_max_tier << " kills " << gm.total_kills << " picks " << picks
        << '\n';
    return out.str();
}

}  // namespace

TEST(SeededRun, ShowsTheSameOffersAndWritesTheSameCheckpoints) {
    const std::string played = play_seeded_run();
    if (std::getenv("VELK_WRITE_SEEDED_RUN")) {
        std::ofstream(EXPECTED_PATH, std::ios::binary) << played;
        GTEST_SKIP() << "wrote " << EXPECTED_PATH;
    }
    std::ifstream in(EXPECTED_PATH, std::ios::binary);
    ASSERT_TRUE(in) << EXPECTED_PATH;
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Compared line by line: a failure names the first offer or checkpoint that moved.
    std::istringstream a(played), b(expected);
    std::string got, want;
    for (int line = 1; std::getline(b, want); ++line) {
        ASSERT_TRUE(std::getline(a, got)) << "the run ended early, before line " << line;
        ASSERT_EQ(got, want) << "line " << line;
    }
    EXPECT_FALSE(std::getline(a, got)) << "the run went on past the expected record: " << got;
}
