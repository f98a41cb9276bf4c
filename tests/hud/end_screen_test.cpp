// The end-of-run screen over the real HUD, rules and run scene: the blocks by mode, the daily
// record, the looted items, the count-up and the totals; the league pool drawn from canned
// answers of the backend client; the last-stand screen; quitting and leaving a simulation.
#include "hud/end_screen.h"

#include <gtest/gtest.h>

#include <cctype>

#include "engine/ui/scroll_container.h"
#include "hud/hud_fixture.h"
#include "hud/last_stand_end_screen.h"
#include "hud/league_pool_section.h"
#include "online/firebase.h"
#include "rules/run_arc_seams.h"
#include "text/tr.h"
#include "ui/pad_input.h"
#include "ui/ranking_rows.h"
#include "ui/ui_utils.h"

using namespace velk;
using velk::test::HudEnv;

namespace {

// Offline settings: the backend client sends nothing, so each test hands it its answers.
constexpr const char* OFFLINE = "{}";

// Searches depth-first, the node itself before its children, and returns the first match. A match
// queued for deletion is passed over, though its children are still searched. Null input gives
// null, so calls can be nested: a missing card makes the lookup inside it come back null rather
// than crash.
Node* find_named(Node* n, const std::string& name) {
    if (!n) return nullptr;
    if (n->name() == name && !n->is_queued_for_deletion()) return n;
    for (auto& c : n->children())
        if (Node* f = find_named(c.get(), name)) return f;
    return nullptr;
}
// The name is matched first and the type second: when the first node of that name has another type
// the result is null, even if a later node of the same name would fit.
template <class T>
T* find_as(Node* n, const std::string& name) {
    return dynamic_cast<T*>(find_named(n, name));
}
std::string label_text(Node* n, const std::string& name) {
    const Label* l = find_as<Label>(n, name);
    return l ? l->text : "<none>";
}
// The pool rows box as a list: "H:TOP5" for a header, "#3*" for a row (the star: the player's),
// "..." for the separator, "E" for the empty text, "L" for the loading block.
std::vector<std::string> rows_of(const Control* box) {
    std::vector<std::string> out;
    for (auto& c : box->children()) {
        // Nodes replaced by a newer drawing can still be children until they are freed. Leaving
        // them out lets a test read the list straight after a delivery, with no frame in between.
        if (c->is_queued_for_deletion()) continue;
        std::string n = c->name();
        // Reduces "PlayerRow12" to "PlayerRow" so that siblings compare equal. The cast is needed
        // because std::isdigit is undefined for negative char values, and the empty test guards
        // back() on a name made of digits alone.
        while (!n.empty() && std::isdigit(static_cast<unsigned char>(n.back())))
            n.pop_back();  // sibling numbering
        if (n == "SectionHeader")
            out.push_back("H:" + c->get_meta("section", "").get<std::string>());
        else if (n == "PlayerRow")
            out.push_back(c->get_meta("rank_text", "").get<std::string>() +
                          (c->get_meta("mine", false).get<bool>() ? "*" : ""));
        else if (n == "Separator")
            out.push_back("...");
        else if (n == "Empty")
            out.push_back("E");
        else if (n == "Loading")
            out.push_back("L");
        else if (n == "Waiting")
            out.push_back("W");
        else
            out.push_back("?" + n);
    }
    return out;
}
// Builds an answer with ranks 1 to `listed` and a level of 100 - rank. The player takes the place
// of the row at my_rank: pool(3, "me", 2) gives u1, me, u3 with 99, 98, 97. A my_rank of 0 matches
// no row, so the player is absent.
std::vector<RankingEntry> pool(int64_t listed, const std::string& me, int64_t my_rank) {
    std::vector<RankingEntry> rows;
    for (int64_t r = 1; r <= listed; ++r)
        rows.push_back({r == my_rank ? me : "u" + std::to_string(r), r,
                        "player" + std::to_string(r), double(100 - r), 0});
    // A negative rank stands for a player outside the listed rows and is added after them:
    // pool(50, "me", -50) has 51 rows, and the last is expected on screen as "+50".
    if (my_rank < 0) rows.push_back({me, my_rank, "me", 3.0, 0});
    return rows;
}

// Adds a shortcut to an opened end screen. The order in end() matters: the run is opened first,
// `before` then changes its state, and the screen is built from that state afterwards. The pause
// is set by hand because these tests call show_game_over() directly instead of dying.
struct EndEnv : HudEnv {
    EndEnv() : HudEnv(7, OFFLINE) {}
    Firebase& fb() { return services->get<Firebase>(); }
    // A run in progress, then its end screen as a death opens it.
    Hud& end(const std::function<void()>& before = {}) {
        open();
        if (before) before();
        hud().show_game_over();
        tree.set_paused(true);
        return hud();
    }
    // Null while no end screen is open, which find_named() accepts.
    Control* screen() { return hud().game_over_overlay().get(); }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The blocks by mode

TEST(EndScreenBlocks, SummaryToBlocksByRealityModeHellAndSpeedrun) {
    // The first six fields are the state put into the save and the game manager; the rest is what
    // decide_end_blocks() must make of it.
    struct Case {
        int64_t sims;
        bool sim_mode;
        int64_t hell;
        bool speedrun;
        bool glitch, exit_available;
        // In the table a speedrun turns off the reality run, the record and both exits, even with
        // two simulations completed. Simulation mode keeps the reality run and the exit button but
        // loses the record and the automatic exit.
        bool reality, record, speedrun_line, exit_button, auto_exit;
        const char* endergy_note;
        // The matter note has its own reality factor: with five simulations it reads x8 where the
        // endergy note reads x32. With one or two simulations the two agree, at x2 and x4.
        const char* matter_note;
    };
    // The endergy note's reality factor is 2 to the count of completed simulations, with no
    // reality part when none was completed; the hell multiplier keeps its decimal.
    const Case cases[] = {
        {0, false, 0, false, false, false, false, false, false, false, false, "", ""},
        {2, false, 0, false, false, false, true, true, false, false, false, "(Reality x4)",
         "(x4 Reality)"},
        {5, true, 0, false, false, false, true, false, false, false, false, "(Reality x32)",
         "(x8 Reality)"},
        {1, false, 3, false, false, false, true, true, false, false, false,
         "(Reality x2, Hell x2.5)", "(x2 Reality, Hell x2.5)"},
        {0, false, 2, false, false, false, false, false, false, false, false, "(Hell x2)",
         "(Hell x2)"},
        {2, false, 0, true, true, true, false, false, true, false, false, "(Reality x4)",
         "(x4 Reality)"},
        {1, false, 0, false, true, true, true, true, false, true, true, "(Reality x2)",
         "(x2 Reality)"},
        {1, true, 0, false, true, true, true, false, false, true, false, "(Reality x2)",
         "(x2 Reality)"},
    };
    // A new environment per case keeps the flags and the save of one case from leaking into the
    // next.
    for (const Case& c : cases) {
        EndEnv env;
        env.open();
        SaveManager& s = env.save();
        s.simulations_completed = c.sims;
        s.simulation_mode = c.sim_mode;
        s.hell_level = c.hell;
        s.speedrun_active = c.speedrun;
        s.sim_exit_available = c.exit_available;
        env.gm().in_glitch_phase = c.glitch;
        env.gm().player_level = 1234;
        // The decision is tested without building a screen: the summary is read from the game
        // state and turned into blocks, with the HUD's translations for the notes. The state must
        // therefore be complete before this call.
        const EndBlocks b = decide_end_blocks(read_run_summary(env.gm(), s),
                                              [&](const std::string& k) { return env.hud().t(k); });
        const std::string where = "sims " + std::to_string(c.sims) + " hell " +
                                  std::to_string(c.hell) + (c.sim_mode ? " sim" : "") +
                                  (c.speedrun ? " speedrun" : "");
        EXPECT_EQ(b.reality_run, c.reality) << where;
        EXPECT_EQ(b.record_eligible, c.record) << where;
        EXPECT_EQ(b.speedrun_line, c.speedrun_line) << where;
        EXPECT_EQ(b.sim_exit_button, c.exit_button) << where;
        EXPECT_EQ(b.auto_sim_exit, c.auto_exit) << where;
        EXPECT_EQ(b.endergy_note, c.endergy_note) << where;
        EXPECT_EQ(b.matter_note, c.matter_note) << where;
    }
}

TEST(EndScreenBlocks, HellLevelShowsTheLeagueScoreAndItsMultiplier) {
    EndEnv env;
    env.end([&] {
        env.save().hell_level = 3;
        env.save().simulations_completed = 1;
        env.gm().player_level = 1234;
    });
    Control* go = env.screen();
    ASSERT_NE(go, nullptr);
    // The search goes through LevelCard first because "Value" would otherwise match the first node
    // of that name in the whole screen. At hell level 3 the score is 1234 x 8 = 9872.
    EXPECT_EQ(label_text(find_named(go, "LevelCard"), "Value"), "9872");
    // The league's multiplier at this level is 8, while the gains' notes show x2.5 for the same
    // hell level. The line keeps the plain level beside it, so both the factor and its base can be
    // read.
    EXPECT_EQ(label_text(go, "HellLine"), "Hell Multiplier \u00d78  (Lv.1234)");
}

TEST(EndScreenBlocks, ScreenHoldsTheBlocksOfItsMode) {
    struct Case {
        const char* name;
        int64_t sims;
        bool speedrun, exit_available;
        bool league, pool, filler, speedrun_line, exit_button;
    };
    // The filler is expected exactly where the league card and the pool are missing. The speedrun
    // case has the exit available and two simulations, and still shows neither an exit button nor
    // the league.
    const Case cases[] = {{"first reality", 0, false, true, false, false, true, false, true},
                          {"reality", 1, false, false, true, true, false, false, false},
                          {"speedrun", 2, true, true, false, false, true, true, false}};
    for (const Case& c : cases) {
        EndEnv env;
        env.end([&] {
            env.save().simulations_completed = c.sims;
            env.save().speedrun_active = c.speedrun;
            env.save().sim_exit_available = c.exit_available;
        });
        Control* go = env.screen();
        ASSERT_NE(go, nullptr) << c.name;
        EXPECT_EQ(find_named(go, "LeagueCard") != nullptr, c.league) << c.name;
        EXPECT_EQ(find_named(go, "PoolFrame") != nullptr, c.pool) << c.name;
        EXPECT_EQ(find_named(go, "Filler") != nullptr, c.filler) << c.name;
        EXPECT_EQ(find_named(go, "SpeedrunLine") != nullptr, c.speedrun_line) << c.name;
        EXPECT_EQ(find_named(go, "SimExitButton") != nullptr, c.exit_button) << c.name;
        // MENU is expected in all three modes, since it must remain as a way out when the exit
        // button is absent.
        EXPECT_NE(find_named(go, "MenuButton"), nullptr) << c.name;
        EXPECT_TRUE(env.tree.is_paused()) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------
// Daily record

TEST(EndScreenRecord, FirstEligibleRunOfTheDayAndHigherScoresMarkIt) {
    struct Step {
        int64_t level;
        bool eligible;
        bool badge;
        double stored;
    };
    // One environment serves all the steps because the record is carried by the save from run to
    // run. From 10 the scores 10 and 8 earn nothing, 12 raises the record, and 50 in an ineligible
    // run leaves it at 12.
    EndEnv env;
    // The expected date comes from the same clock service and the same formatter as the game's
    // date, so the test doesn't depend on the day it is run.
    const std::string today = utc_date_text(env.services->clock().unix_time());
    // Yesterday's high score does not count today.
    env.save().daily_best_date = "2000-01-01";
    // This is higher than any score below. If the old date were ignored, the first step's 10 could
    // not earn the badge.
    env.save().daily_best_level = 99999;
    const Step steps[] = {{10, true, true, 10},
                          {10, true, false, 10},
                          {8, true, false, 10},
                          {12, true, true, 12},
                          {50, false, false, 12}};
    for (const Step& s : steps) {
        env.open();
        // Eligibility is switched through the simulation count: with none completed the run is no
        // reality run, so its score is not compared.
        env.save().simulations_completed = s.eligible ? 1 : 0;
        env.gm().player_level = s.level;
        env.hud().show_game_over();
        EXPECT_EQ(env.hud().end_screen()->_go_new_record, s.badge) << s.level;
        EXPECT_EQ(find_named(env.screen(), "RecordBadge") != nullptr, s.badge) << s.level;
        // Checked after the ineligible step as well: the date written by the first step must still
        // stand.
        EXPECT_EQ(env.save().daily_best_date, today);
        EXPECT_DOUBLE_EQ(env.save().daily_best_level, s.stored) << s.level;
    }
}

TEST(EndScreenRecord, SimulationModeAndSpeedrunNeitherCompareNorWrite) {
    // Each pass sets exactly one of the two modes, so a failure points at the mode that let the
    // record through. Two completed simulations make sure that the mode is what blocks it.
    for (const bool speedrun : {false, true}) {
        EndEnv env;
        env.end([&] {
            env.save().simulations_completed = 2;
            env.save().simulation_mode = !speedrun;
            env.save().speedrun_active = speedrun;
            env.gm().player_level = 40;
        });
        EXPECT_FALSE(env.hud().end_screen()->_go_new_record);
        EXPECT_EQ(find_named(env.screen(), "RecordBadge"), nullptr);
        // The date starts out empty in a new save, and a recorded run would have set it to today.
        // Staying empty shows that nothing was written, which the missing badge alone would not
        // prove.
        EXPECT_TRUE(env.save().daily_best_date.empty());
    }
}

TEST(EndScreenUtcDate, CivilDatesWithLeadingZeros) {
    // Day counts give the expected texts. 951782400 / 86400 = 11016 days: 10957 up to 2000-01-01,
    // then 59 more, which reaches 29 February of a century leap year. The third case adds 86399
    // seconds, the last second of its day, and must not roll over to the next.
    const std::pair<double, const char*> cases[] = {{0.0, "1970-01-01"},
                                                    {951782400.0, "2000-02-29"},
                                                    {1772409600.0 + 86399.0, "2026-03-02"},
                                                    {1798675200.0, "2026-12-31"}};
    for (const auto& [t, text] : cases) EXPECT_EQ(utc_date_text(t), text) << t;
}

// ---------------------------------------------------------------------------------------------
// Items, count-up and totals

TEST(EndScreenItems, EmptyPanelGridAndScrollingGridByCount) {
    // Three items still fit a plain grid, and the fourth brings in the scroll container around it.
    struct Case {
        size_t items;
        bool empty, grid, scroll;
    };
    const Case cases[] = {{0, true, false, false}, {3, false, true, false}, {4, false, true, true}};
    for (const Case& c : cases) {
        EndEnv env;
        env.end([&] {
            GameManager& gm = env.gm();
            gm.run_items_gained.clear();
            gm.run_items_gained.push_back(EquipmentRef{});  // a null entry is skipped
            size_t n = 0;
            // The bound is tested before an item is added, so with zero items the list holds just
            // the null entry. The empty panel must then appear, which shows that the decision
            // counts usable items and not the length of the list.
            for (const auto& [id, item] : gm._all_equipment) {
                if (n == c.items) break;
                gm.run_items_gained.push_back(item);
                ++n;
            }
        });
        Control* go = env.screen();
        EXPECT_EQ(find_named(go, "ItemsEmpty") != nullptr, c.empty) << c.items;
        auto* grid = find_as<GridContainer>(go, "ItemGrid");
        EXPECT_EQ(grid != nullptr, c.grid) << c.items;
        EXPECT_EQ(find_named(go, "ItemScroll") != nullptr, c.scroll) << c.items;
        if (grid) {
            // The count leaves the null entry out: it must not take up a cell.
            EXPECT_EQ(grid->child_count(), c.items);
            auto* first = static_cast<Control*>(grid->child(0));
            // The items were added in the map's own iteration order, so its first entry is what
            // the first cell must show.
            const auto& [id, item] = *env.gm()._all_equipment.begin();
            EXPECT_EQ(first->get_meta("item_id", "").get<std::string>(), id);
            EXPECT_EQ(label_text(first, "Name"), item->get_display_name(env.gm()));
        }
    }
}

TEST(EndScreenCountUp, EasesOutOverItsDurationWhilePaused) {
    EndEnv env;
    env.end([&] { env.gm().run_endergy_gained = 1000; });
    Hud& hud = env.hud();
    Label* amount = hud.end_screen()->_go_countup_lbl_endergy.get();
    ASSERT_NE(amount, nullptr);
    // Read before a frame has run: the label starts at zero instead of flashing the final amount.
    EXPECT_EQ(amount->text, "+0");
    // Without this the steps below could pass on an unpaused tree and would say nothing about
    // counting during the pause.
    ASSERT_TRUE(env.tree.is_paused());
    // 1 - (1 - p)^3 reaches one half at p = 0.2063, 0.289 s into the 1.4 s.
    env.step(17);  // 0.283 s
    // At p = 0.2833 / 1.4 = 0.2024 the curve gives 1 - 0.7976^3 = 0.493, so about 492 of the 1000.
    EXPECT_LT(hud.end_screen()->_go_countup_endergy, 500);
    env.step(1);  // 0.3 s
    // One frame later p = 0.3 / 1.4 = 0.2143 gives 1 - 0.7857^3 = 0.515, about 515. The pair of
    // bounds pins down both the curve and the duration: a linear count would be near 214 here.
    EXPECT_GT(hud.end_screen()->_go_countup_endergy, 500);
    // This brings the time to 1.5 s, past the 1.4 s of the count. The text must then be the exact
    // gain, and the active flag must be off.
    env.run_for(1.2);
    EXPECT_EQ(amount->text, "+1000");
    EXPECT_FALSE(hud.end_screen()->_go_countup_active);
}

TEST(EndScreenCountUp, NoGainStaysAtZero) {
    EndEnv env;
    env.end([&] { env.gm().run_endergy_gained = 0; });
    // Longer than the count lasts, so the zero is checked at the end of the count and not just at
    // its start.
    env.run_for(2.0);
    EXPECT_EQ(env.hud().end_screen()->_go_countup_lbl_endergy->text, "+0");
}

TEST(EndScreenTotals, RefreshedWhenAMenuOverTheScreenCloses) {
    EndEnv env;
    // Set before the screen is built, so that the first total below is the one read at the opening
    // and the later one can come only from a refresh.
    env.end([&] { env.save().endergy = 500.0; });
    env.with_test_menus();
    Hud& hud = env.hud();
    EXPECT_EQ(hud.end_screen()->_go_endergy_total_lbl->text, "Total Endergy: 500");
    // The shop hides the screen; buying there moves the balances.
    hud._nav_toggle_velk();
    EXPECT_FALSE(env.screen()->is_visible());
    // The balance is put at its maximum to reach the "(max)" suffix, which the first total of 500
    // did not have.
    env.save().endergy = SaveManager::ENDERGY_MAX;
    env.gm().gold = 4321;
    // Emitting the shop's signal stands for the player closing it. The screen's return and the new
    // totals hang on that signal, and the tree must stay paused because the end screen is still
    // underneath.
    hud.shop_overlay()->closed.emit();
    EXPECT_TRUE(env.screen()->is_visible());
    EXPECT_TRUE(env.tree.is_paused());
    EXPECT_EQ(hud.end_screen()->_go_endergy_total_lbl->text,
              "Total Endergy: " + GameManager::fmt(SaveManager::ENDERGY_MAX) + " (max)");
    EXPECT_EQ(hud.end_screen()->_go_matter_total_lbl->text, "Total Matter: 4321");
}

TEST(EndScreen, ASecondCallBuildsNothingAndOneBurstPlays) {
    EndEnv env;
    Hud& hud = env.end();
    Control* first = env.screen();
    hud.show_game_over();
    // The same pointer shows that the second call neither replaced nor stacked the screen; the
    // burst counter shows that it did not replay the opening either.
    EXPECT_EQ(env.screen(), first);
    EXPECT_EQ(hud.end_screen()->go_bursts, 1);
    EXPECT_NE(find_named(&hud, "EndBurst"), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The league pool, from canned answers

TEST(EndScreenPool, SectionsRankAndCountOfADelivery) {
    struct Case {
        const char* name;
        std::vector<RankingEntry> rows;
        int64_t total;
        std::vector<std::string> drawn;
        const char* rank;
        const char* section;
        const char* count;
    };
    // In a pool of 40 the sections end at 10, 25 and 50 percent: ranks 4, 10 and 20. The key
    // "TOP5" names the first section, whose text on screen is "Top 10%".
    std::vector<std::string> forty = {"H:TOP5", "#1", "#2", "#3", "#4",  "H:TOP25", "#5",
                                      "#6",     "#7", "#8", "#9", "#10", "H:TOP50"};
    for (int r = 11; r <= 20; ++r) forty.push_back(r == 12 ? "#12*" : "#" + std::to_string(r));
    forty.push_back("H:REST");
    for (int r = 21; r <= 40; ++r) forty.push_back("#" + std::to_string(r));
    std::vector<std::string> outside;
    // The breaks follow the pool's total of 80 and not the 50 rows listed: 10 percent is 8, 25
    // percent is 20 and 50 percent is 40, so new headers stand before ranks 9, 21 and 41.
    for (int r = 1; r <= 50; ++r) {
        if (r == 1) outside.push_back("H:TOP5");
        if (r == 9) outside.push_back("H:TOP25");
        if (r == 21) outside.push_back("H:TOP50");
        if (r == 41) outside.push_back("H:REST");
        outside.push_back("#" + std::to_string(r));
    }
    // The player's own row lies outside the listed ranks, so it is set apart by a separator and
    // has no section header of its own.
    outside.push_back("...");
    outside.push_back("+50*");
    // Small pools don't follow the plain percentages: with 3 players each of the first three
    // sections gets one row, and with 7 the first section gets two. A total of 0 falls back to the
    // number of rows, here 7. A player missing from the rows gets "..." and an empty section.
    const Case cases[] = {
        {"pool of 40, 12th", pool(40, "me", 12), 40, forty, "#12", "Top 50%", "40"},
        {"pool of 3",
         pool(3, "me", 2),
         3,
         {"H:TOP5", "#1", "H:TOP25", "#2*", "H:TOP50", "#3"},
         "#2",
         "Top 25%",
         "3"},
        {"outside the top", pool(50, "me", -50), 80, outside, "+50", "Participation", "80"},
        {"no total",
         pool(7, "me", 1),
         0,
         {"H:TOP5", "#1*", "#2", "H:TOP25", "#3", "H:TOP50", "#4", "H:REST", "#5", "#6", "#7"},
         "#1",
         "Top 10%",
         "7"},
        {"not in the pool", pool(2, "me", 0), 2, {"H:TOP5", "#1", "H:TOP25", "#2"}, "...", "", "2"},
    };
    for (const Case& c : cases) {
        EndEnv env;
        env.end([&] { env.save().simulations_completed = 1; });
        Hud& hud = env.hud();
        // The signal stands in for the backend's answer. Its second argument is the player's id,
        // which decides the row marked as the player's own. The list is read right after it with
        // no frame in between, so the drawing must be done within the emit.
        env.fb().pool_rankings_received.emit(c.rows, "me", c.total);
        ASSERT_TRUE(hud.end_screen()->_go_pool_rankings_box.valid()) << c.name;
        EXPECT_EQ(rows_of(hud.end_screen()->_go_pool_rankings_box.get()), c.drawn) << c.name;
        EXPECT_EQ(hud.end_screen()->_go_rank_lbl->text, c.rank) << c.name;
        EXPECT_EQ(hud.end_screen()->_go_rank_section_lbl->text, c.section) << c.name;
        EXPECT_EQ(hud.end_screen()->_go_pool_count_lbl->text, c.count) << c.name;
    }
}

TEST(EndScreenPool, ThePlayersRowIsCentredWhenTheRowsAboveAllowIt) {
    EndEnv env;
    env.end([&] { env.save().simulations_completed = 1; });
    Hud& hud = env.hud();
    env.fb().pool_rankings_received.emit(pool(50, "me", -50), "me", 80);
    env.step(4);
    // The opening's answer had no rows and counted no scroll, so the first delivery with rows
    // makes the counter 1.
    EXPECT_EQ(hud.end_screen()->go_pool_scrolls, 1);
    ScrollContainer* list = hud.end_screen()->_go_pool_scroll.get();
    ASSERT_NE(list, nullptr);
    EXPECT_GT(list->scroll_vertical(), 0);
    EXPECT_EQ(list->scroll_vertical(), list->max_scroll());  // the last row: as far as it goes
    // A player near the top stays at offset 0.
    env.fb().pool_rankings_received.emit(pool(30, "me", 1), "me", 30);
    env.step(4);
    EXPECT_EQ(hud.end_screen()->go_pool_scrolls, 2);
    // The list was at its far end from the delivery before, so offset 0 shows that the second
    // scroll really moved it back instead of leaving it alone. The counter rises to 2 even though
    // the target is the top.
    EXPECT_EQ(list->scroll_vertical(), 0);
}

TEST(EndScreenPool, EmptyAnswerNamesAndTheTopHeader) {
    EndEnv env;
    env.end([&] {
        env.save().simulations_completed = 1;
        // The tier is set before the screen and its header are built. With tier 6 the promotion
        // line must name tier 7.
        env.fb().pvp_tier = 6;
    });
    Hud& hud = env.hud();
    // Offline, the client answers the opening's fetch with an empty list.
    EXPECT_EQ(rows_of(hud.end_screen()->_go_pool_rankings_box.get()), std::vector<std::string>{"E"});
    EXPECT_EQ(hud.end_screen()->_go_rank_lbl->text, "...");
    // The player is third here, so the first row can carry the starred name without being the
    // player's own.
    std::vector<RankingEntry> rows = pool(3, "me", 3);
    rows[0].player_name = "\u2605 Star";
    env.fb().pool_rankings_received.emit(rows, "me", 3);
    // Children are reached by index below, so the empty text must have left the box when the rows
    // came: index 0 is the top section's header and index 1 the first player's row.
    VBoxContainer* box = hud.end_screen()->_go_pool_rankings_box.get();
    Node* starred = box->child(1);
    EXPECT_EQ(label_text(starred, "Star"), "\u2605");
    EXPECT_EQ(label_text(starred, "Name"), "Star");
    EXPECT_EQ(label_text(box->child(2), "Star"), "<none>");
    Node* top = box->child(0);
    EXPECT_EQ(label_text(top, "Label"), "TOP 10%");
    EXPECT_EQ(label_text(top, "Share"), "25% " + hud.t("PVP_PAGE_ENDERGY"));
    EXPECT_EQ(label_text(top, "Promotion"), "Promotion \u2192 " + env.fb().get_tier_name(7));
    EquipmentRef shield = env.gm()._all_equipment.get("coeur_eternel_pvp_moleculaire");
    // Guards the next check: without the item there would be no display name to compare with.
    ASSERT_TRUE(shield);
    EXPECT_EQ(label_text(top, "EternalPreview"),
              "Eternal Item: " + shield->get_display_name(env.gm()));
    EXPECT_EQ(label_text(box->child(3), "Promotion"), "<none>");  // the next section's header
}

TEST(EndScreenPool, PreviewAndPromotionLeftOutByTier) {
    struct Case {
        int64_t tier;
        bool promotion, preview;
    };
    // The two lines are independent. Tier 7 still has a tier above it but no item to preview, and
    // tier 47 shows neither.
    const Case cases[] = {{6, true, true}, {7, true, false}, {47, false, false}};
    for (const Case& c : cases) {
        EndEnv env;
        env.end([&] {
            env.save().simulations_completed = 1;
            env.fb().pvp_tier = c.tier;
        });
        env.fb().pool_rankings_received.emit(pool(3, "me", 1), "me", 3);
        Node* top = env.hud().end_screen()->_go_pool_rankings_box->child(0);
        EXPECT_EQ(find_named(top, "Promotion") != nullptr, c.promotion) << c.tier;
        EXPECT_EQ(find_named(top, "EternalPreview") != nullptr, c.preview) << c.tier;
    }
    EXPECT_EQ(eternal_preview_id(1), "elem_eternel_xp");
    EXPECT_EQ(eternal_preview_id(21), "elem_eternel_pvp_humain");
    // A tier without a preview gives an empty id, which a caller has to treat as "no line" and not
    // look up.
    EXPECT_EQ(eternal_preview_id(26), "");
    // An unknown section name must give a share of 0 instead of failing.
    EXPECT_EQ(ranking_rows::section_look("OTHER").share, 0);
}

TEST(EndScreenPool, CachedRankingIsDrawnOnceThenFetchedAfresh) {
    EndEnv env;
    env.open();
    Firebase& fb = env.fb();
    // The cache is filled before the screen opens, as its opening is what reads it. The player's
    // row carries the client's own score id; with another id rank 2 would not be marked with a
    // star.
    fb._cached_pool_rankings = pool(5, fb._get_score_id(), 2);
    fb._cached_pool_total = 5;
    fb._cached_pool_rankings_ready = true;
    env.save().simulations_completed = 1;
    env.hud().show_game_over();
    // Drawing uses up the ready flag, so the same cached answer is not taken for a fresh one by a
    // later screen.
    EXPECT_FALSE(fb._cached_pool_rankings_ready);
    // A pool of 5 puts two rows in the top section and one in each of the next two, and the last
    // rank falls to the rest.
    EXPECT_EQ(rows_of(env.hud().end_screen()->_go_pool_rankings_box.get()),
              (std::vector<std::string>{"H:TOP5", "#1", "#2*", "H:TOP25", "#3", "H:TOP50", "#4",
                                        "H:REST", "#5"}));
}

TEST(EndScreenPool, RefreshShowsAfterFiveSecondsWithoutRowsAndAgainAfterARetry) {
    EndEnv env;
    env.end([&] {
        env.save().simulations_completed = 1;
        // Without this flag the offline client would answer at once with an empty list, and the
        // box would show the empty text instead of the loading block this test is about.
        env.fb()._pool_join_pending = true;  // its completion would deliver: nothing is fetched
    });
    Hud& hud = env.hud();
    EXPECT_EQ(rows_of(hud.end_screen()->_go_pool_rankings_box.get()), std::vector<std::string>{"L"});
    Button* refresh = hud.end_screen()->_go_pool_refresh_btn.get();
    ASSERT_NE(refresh, nullptr);
    EXPECT_FALSE(refresh->is_visible());
    // 4.9 s and then 0.2 s bracket the 5 s delay: hidden just before it, shown at 5.1 s.
    env.run_for(4.9);
    EXPECT_FALSE(refresh->is_visible());
    env.run_for(0.2);
    EXPECT_TRUE(refresh->is_visible());
    // One more frame before the rectangle is read, because the tap is aimed at the centre of the
    // button that has just appeared.
    env.step();
    // A finger's tap inside the list reaches the button.
    const Rect r = refresh->global_rect();
    env.input().dispatch(InputEvent::touch(0, r.position + r.size * 0.5, true));
    env.input().dispatch(InputEvent::touch(0, r.position + r.size * 0.5, false));
    // The tap hides the button and brings back the loading text, and the wait starts over: another
    // 5.1 s without rows shows it again.
    EXPECT_FALSE(refresh->is_visible());
    EXPECT_EQ(hud.end_screen()->_go_pool_loading_lbl->text, "Loading ranking...");
    env.run_for(5.1);
    EXPECT_TRUE(refresh->is_visible());
    // Rows drawn: the loading block and its button are gone for good.
    env.fb().pool_rankings_received.emit(pool(2, "me", 1), "me", 2);
    // Long enough for another retry delay to pass, so a timer left running would have had its
    // chance to touch the removed button.
    env.run_for(5.1);
    EXPECT_FALSE(hud.end_screen()->_go_pool_refresh_btn.valid());
}

TEST(EndScreenPool, DeliveryAfterTheScreenIsGoneReachesNothing) {
    EndEnv env;
    env.end([&] { env.save().simulations_completed = 1; });
    // Held as a NodeRef and not a raw pointer, so that the test can ask afterwards whether the
    // screen still exists.
    NodeRef<EndScreen> screen = env.hud().end_screen();
    ASSERT_TRUE(screen);
    // The press asks for the hub; the scene changes in the frames that follow, hence the steps
    // before the path is checked.
    screen->_go_menu_btn->press();
    env.step(2);
    EXPECT_EQ(env.tree.current_scene_path(), "scenes/title_screen");
    env.fb().pool_rankings_received.emit(pool(3, "me", 1), "me", 3);  // no crash, nothing drawn
    EXPECT_FALSE(screen.valid());
}

TEST(EndScreenPool, WhatTheScreenAwaitsFindsNothingOnceTheHudIsGone) {
    // A glitch death in a reality run: the confirmation waits for the frame's end, the pool's
    // retry for its timer; the run's scene goes first, HUD and screen with it.
    EndEnv env;
    env.end([&] {
        env.save().simulations_completed = 1;
        env.save().sim_exit_available = true;
        env.gm().in_glitch_phase = true;
    });
    NodeRef<EndScreen> screen = env.hud().end_screen();
    ASSERT_TRUE(screen);
    // Changes the scene within the call, with no frame run since the screen opened. The
    // confirmation and the retry are therefore both still pending when their screen is destroyed,
    // and the reference is invalid on the very next line.
    env.tree.change_scene_now("scenes/title_screen");
    EXPECT_FALSE(screen.valid());
    // Longer than the 5 s retry delay, so the timer and the end of the frame both come round with
    // no screen left to act on.
    env.run_for(6.0);  // no crash under the sanitizers
    env.fb().pool_rankings_received.emit(pool(3, "me", 1), "me", 3);
    EXPECT_EQ(env.tree.current_scene_path(), "scenes/title_screen");
}

// ---------------------------------------------------------------------------------------------
// The last stand

TEST(EndScreenLastStand, NotesOfEachStand) {
    // `best` already includes this run's wave. A record needs a wave equal to it and above zero: 7
    // against 9 is none, 9 against 9 is one, and 0 against 0 is none.
    struct Case {
        int64_t tier, wave, best;
        bool asc;
        double meta;
        bool record;
        // The score is the wave times the stand's multiplier: 20 x 5 and 4 x 25 both make 100. In
        // the first tier the multiplier is 1, and the score line is left empty.
        const char* wave_text;
        const char* score_line;
        // The note joins just the factors that apply, in the order stand, ascension, metacoin.
        // Factors of 1 are left out, and with none remaining the note is empty, without brackets.
        const char* note;
    };
    const Case cases[] = {
        {2, 20, 20, false, 1, true, "Final Stand 20",
         "\u00d75 Final multiplier  \u2192  Score: 100", "(x5)"},
        {1, 7, 9, false, 1, false, "Last Stand 7", "", ""},
        {1, 9, 9, false, 1, true, "Last Stand 9", "", ""},
        {1, 0, 0, false, 1, false, "Last Stand 0", "", ""},
        {3, 4, 6, true, 4, false, "Ultimate Stand 4",
         "\u00d725 Ultimate multiplier  \u2192  Score: 100", "(x25 + x3 Ascension + \u25c8 x4)"},
        {1, 3, 3, true, 1, true, "Last Stand 3", "", "(x3 Ascension)"},
    };
    // One environment is enough here: the decision takes the summary and the translations as
    // arguments, and nothing in the loop changes the environment.
    HudEnv env(7, OFFLINE);
    const auto tx = [&](const std::string& k) { return env.services->get<Tr>().t(k); };
    for (const Case& c : cases) {
        StandSummary s;
        s.stand_tier = c.tier;
        s.wave = c.wave;
        s.best_wave = c.best;
        s.stand_abs_mult = c.tier == 2 ? 5 : c.tier == 3 ? 25 : 1;
        s.ascension = c.asc;
        s.metacoin_abs_mult = c.meta;
        s.absolute_balance = 1234;
        const StandBlocks b = decide_stand_blocks(s, tx);
        EXPECT_EQ(b.record, c.record) << c.wave_text;
        EXPECT_EQ(b.wave_text, c.wave_text);
        EXPECT_EQ(b.best_line, "Best wave: " + std::to_string(c.best)) << c.wave_text;
        EXPECT_EQ(b.score_line, c.score_line) << c.wave_text;
        EXPECT_EQ(b.abs_note, c.note) << c.wave_text;
        EXPECT_EQ(b.abs_total, "Total Absolute: 1234");
    }
}

namespace {
// Opens a run in last-stand mode and ends it. The mode and the tier go into the save before
// open(), so that the run starts as a stand; the `before` of end() would come too late for that.
// The wave, the best wave and the gain belong to the running game and follow it. A negative `best`
// leaves the stored best wave untouched.
struct StandEnv : EndEnv {
    Hud& stand_end(int64_t tier, int64_t wave, double absolute = 50, int64_t best = -1) {
        save().last_stand_mode = true;
        save().stand_tier = tier;
        open();
        gm().last_stand_wave = wave;
        if (best >= 0) gm().set_stand_best_wave(best);
        gm().last_stand_absolute_gained = absolute;
        hud().show_game_over();
        tree.set_paused(true);
        return hud();
    }
};
}  // namespace

TEST(EndScreenLastStand, ScreenRankingHeldBackOwnRowAndMenuRefresh) {
    StandEnv env;
    Hud& hud = env.stand_end(2, 20);
    ASSERT_TRUE(env.gm().in_last_stand);
    Control* go = env.screen();
    EXPECT_EQ(label_text(go, "Value"), "Final Stand 20");
    EXPECT_NE(find_named(go, "ScoreLine"), nullptr);
    EXPECT_NE(find_named(go, "ReplayButton"), nullptr);
    EXPECT_EQ(find_named(go, "PoolFrame"), nullptr);
    // Until a ranking arrives the box holds a waiting text, not the league pool's loading block.
    EXPECT_EQ(rows_of(hud.end_screen()->_ls_rankings_box.get()), std::vector<std::string>{"W"});
    std::vector<RankingEntry> rows;
    // The score goes into the last field, the wave ranking's, while the level field stays 0. The
    // three rows get 499, 498 and 497, above the player's 100.
    for (int64_t r = 1; r <= 3; ++r)
        rows.push_back({"u" + std::to_string(r), r, "\u2605 p" + std::to_string(r), 0, 500 - r});
    rows.push_back({"me", -50, "me", 0, 100});
    env.fb().ls_pool_rankings_received.emit(rows, "me", 99);
    EXPECT_EQ(rows_of(hud.end_screen()->_ls_rankings_box.get()),
              (std::vector<std::string>{"#1", "#2", "#3", "...", "+50*"}));
    // The ascension star is drawn before the name, as in the league pool.
    EXPECT_EQ(label_text(hud.end_screen()->_ls_rankings_box->child(0), "Star"), "\u2605");
    EXPECT_EQ(label_text(hud.end_screen()->_ls_rankings_box->child(0), "Name"), "p1");
    // Index 4 is the player's own row, after three players and the separator. These rows have no
    // section headers to count.
    EXPECT_EQ(label_text(hud.end_screen()->_ls_rankings_box->child(4), "Wave"), "Wave 100");
    env.fb().ls_pool_rankings_received.emit({}, "me", 0);
    // An empty answer clears the earlier rows and brings the waiting text back, so old ranks don't
    // stay on screen.
    EXPECT_EQ(rows_of(hud.end_screen()->_ls_rankings_box.get()), std::vector<std::string>{"W"});
    // The absolute tree spends over the screen: its total follows when it closes.
    env.with_test_menus();
    env.save().last_stand_ever_played = true;
    // The toggle is called twice, to open the tree and to close it. The balance changes in
    // between, so the new total can come only from the refresh at closing.
    hud._nav_toggle_absolute();
    env.save().absolute = 777;
    hud._nav_toggle_absolute();
    EXPECT_EQ(hud.end_screen()->_go_ls_absolute_total_lbl->text, "Total Absolute: 777");
    EXPECT_TRUE(env.tree.is_paused());
}

TEST(EndScreenLastStand, ReplayStartsTheSameStandWithoutHellOrSimulation) {
    StandEnv env;
    Hud& hud = env.stand_end(3, 5);
    // These three are set after the stand has ended, so they are leftovers the replay must not
    // carry over: the hell level and the simulation mode go, while the stand's mode and tier stay.
    env.save().hell_level = 4;
    env.save().simulation_mode = true;
    env.gm().resuming_run = true;
    hud.end_screen()->_go_replay_btn->press();
    EXPECT_TRUE(env.save().last_stand_mode);
    EXPECT_FALSE(env.save().simulation_mode);
    EXPECT_EQ(env.save().hell_level, 0);
    EXPECT_EQ(env.save().stand_tier, 3);
    EXPECT_TRUE(env.tree.is_paused()) << "until the switch, which clears it";
    // The press only requests the switch. The first frame carries it out and lifts the pause; the
    // second lets the new run be checked, which must again be a stand with no end screen over it.
    env.step();
    EXPECT_FALSE(env.tree.is_paused());
    env.step();
    EXPECT_TRUE(env.gm().in_last_stand);
    EXPECT_FALSE(env.hud().game_over_overlay().valid());
}

// ---------------------------------------------------------------------------------------------
// Quitting and leaving a simulation

TEST(EndScreenQuit, QuitFromTheShopEndsTheRunAndAQuitOverTheScreenBuildsNoSecond) {
    EndEnv env;
    env.open();
    env.with_test_menus();
    Hud& hud = env.hud();
    // A stored run must exist first, so that its absence after the quit shows it was deleted.
    // Otherwise the ended run could be resumed.
    env.save().save_run(Json{{"gold", 5}});
    ASSERT_TRUE(env.save().has_run_save());
    hud._nav_toggle_velk();
    ASSERT_TRUE(hud.shop_overlay().valid());
    hud.shop_overlay()->quit_run_requested.emit();
    // The quit is followed by a frame before the result is read: the shop is then gone and the end
    // screen stands in its place.
    env.step();
    EXPECT_FALSE(hud.shop_overlay().valid());
    EXPECT_FALSE(env.save().has_run_save());
    ASSERT_TRUE(hud.game_over_overlay().valid());
    EXPECT_TRUE(env.tree.is_paused());
    Control* first = env.screen();
    // Again from a menu opened over the screen.
    hud._nav_toggle_velk();
    EXPECT_FALSE(first->is_visible());
    env.gm().gold = 99;
    hud.shop_overlay()->quit_run_requested.emit();
    env.step();
    // The second quit must bring back the hidden screen, not build a new one, and its total must
    // show the gold changed while the shop was open.
    EXPECT_EQ(env.screen(), first);
    EXPECT_TRUE(first->is_visible());
    EXPECT_EQ(hud.end_screen()->_go_matter_total_lbl->text, "Total Matter: 99");
    EXPECT_TRUE(env.tree.is_paused());
}

TEST(EndScreenQuit, QuittingAStandRecordsItsBestWaveAndSendsItsScore) {
    StandEnv env;
    env.save().last_stand_mode = true;
    env.save().stand_tier = 2;
    env.open();
    env.with_test_menus();
    env.gm().last_stand_wave = 14;
    // The stored best is put below the current wave of 14, so that the value read after the quit
    // shows the quit itself raised it.
    env.gm().set_stand_best_wave(9);
    Hud& hud = env.hud();
    hud._nav_toggle_velk();
    hud.shop_overlay()->quit_run_requested.emit();
    env.step();
    EXPECT_EQ(env.gm().get_stand_best_wave(), 14);
    EXPECT_EQ(env.fb()._pending_ls_score,
              14 * 5);  // the Final Stand's weighted score, owed while offline
    ASSERT_TRUE(hud.game_over_overlay().valid());
    EXPECT_EQ(label_text(env.screen(), "Value"), "Final Stand 14");
    // The best wave has to be raised before the blocks are decided: with 14 against the old 9 the
    // run counts as a record, and the badge is shown.
    EXPECT_NE(find_named(env.screen(), "RecordBadge"), nullptr);
}

TEST(EndScreenSimExit, GlitchDeathOpensOneConfirmationAtTheEndOfTheFrame) {
    EndEnv env;
    Hud& hud = env.end([&] {
        env.save().simulations_completed = 1;
        env.save().sim_exit_available = true;
        env.gm().in_glitch_phase = true;
    });
    // Nothing may open within show_game_over() itself; the confirmation comes with the first
    // frame.
    EXPECT_FALSE(hud.sim_exit_overlay().valid());
    env.step();
    ASSERT_TRUE(hud.sim_exit_overlay().valid());
    Control* popup = hud.sim_exit_overlay().get();
    hud.end_screen()->_go_sim_exit_btn->press();  // the button opens no second one
    EXPECT_EQ(hud.sim_exit_overlay().get(), popup);
    EXPECT_EQ(label_text(popup, "Title"), "Exit the simulation?");
    EXPECT_NE(label_text(popup, "Body").find("You will keep:"), std::string::npos);
    PadInput* pad = env.services->find<PadInput>();
    ASSERT_NE(pad, nullptr);
    // While the confirmation is open the pad's default is its harmless choice, Stay. Closing it
    // hands the default back to MENU on the screen below, so a pad is not left pointing at a
    // destroyed button.
    EXPECT_EQ(pad->default_control(), find_named(popup, "StayButton"));
    find_as<Button>(popup, "StayButton")->press();
    EXPECT_FALSE(hud.sim_exit_overlay().valid());
    EXPECT_EQ(pad->default_control(), hud.end_screen()->_go_menu_btn.get());
    // The pad's back button and Escape close it too.
    SimExitConfirm::open(hud);
    env.input().dispatch(InputEvent::pad_button_event(0, PadButton::B, true));
    EXPECT_FALSE(hud.sim_exit_overlay().valid());
    SimExitConfirm::open(hud);
    InputEvent esc;
    esc.type = InputEvent::Type::Key;
    esc.pressed = true;
    esc.key = keys::ESCAPE;
    env.input().dispatch(esc);
    EXPECT_FALSE(hud.sim_exit_overlay().valid());
}

TEST(EndScreenSimExit, ExitKeepsEternalItemsAndStartsTheNextReality) {
    EndEnv env;
    env.open();
    GameManager& gm = env.gm();
    SaveManager& save = env.save();
    // The ids are looked up in the loaded equipment rather than written out. The two slots differ
    // so that both items can be worn at once, and the exit's effect on each can be read
    // separately.
    std::string eternal, plain;
    for (const auto& [id, item] : gm._all_equipment) {
        if (item->is_eternal && eternal.empty() && item->slot_type == SlotType::COEUR) eternal = id;
        if (!item->is_eternal && plain.empty() && item->slot_type == SlotType::NOYAU) plain = id;
    }
    ASSERT_FALSE(eternal.empty());
    ASSERT_FALSE(plain.empty());
    // Both items are owned and equipped, so the exit has something to keep and something to take
    // away.
    save.collected_equipment_ids = {eternal, plain};
    save.equipped_coeur_id = eternal;
    save.equipped_noyau_id = plain;
    save.simulations_completed = 1;
    save.sim_exit_available = true;
    gm.gold = 500;
    // The gold is held by the running game and by the save. Both start at 500, so that a reset of
    // just one of them would be noticed.
    save.gold = 500;
    env.hud().show_game_over();
    env.tree.set_paused(true);
    env.hud().end_screen()->_go_sim_exit_btn->press();
    find_as<Button>(env.hud().sim_exit_overlay().get(), "ExitButton")->press();
    // The exit counts as one more completed simulation, 1 becoming 2, and uses up its own
    // availability.
    EXPECT_EQ(save.simulations_completed, 2);
    EXPECT_FALSE(save.sim_exit_available);
    EXPECT_EQ(save.equipped_coeur_id, eternal);
    EXPECT_TRUE(save.equipped_noyau_id.empty());
    EXPECT_EQ(save.gold, 0);
    EXPECT_TRUE(env.tree.is_paused()) << "until the switch, which clears it";
    env.step();
    EXPECT_FALSE(env.tree.is_paused());
    env.step();
    // A new run, waiting on its starting attack.
    EXPECT_FALSE(env.hud().game_over_overlay().valid());
    EXPECT_EQ(env.gm().gold, 0);
}

TEST(EndScreenKeys, ArrowsMoveTheFocusAndEnterPressesIt) {
    EndEnv env;
    Hud& hud = env.end([&] { env.save().sim_exit_available = true; });
    // Sends a key press with no release: the press alone has to move the focus or activate the
    // button.
    auto key = [&](KeyCode k) {
        InputEvent ev;
        ev.type = InputEvent::Type::Key;
        ev.pressed = true;
        ev.key = k;
        env.input().dispatch(ev);
    };
    key(keys::DOWN);
    // With nothing focused at first, DOWN lands on the exit button. After the confirmation closes,
    // the next DOWN goes on to MENU, so the popup must not have lost the place.
    EXPECT_EQ(env.gui().focus_owner(), hud.end_screen()->_go_sim_exit_btn.get());
    key(keys::RETURN);
    ASSERT_TRUE(hud.sim_exit_overlay().valid());
    key(keys::ESCAPE);
    EXPECT_FALSE(hud.sim_exit_overlay().valid());
    key(keys::DOWN);
    EXPECT_EQ(env.gui().focus_owner(), hud.end_screen()->_go_menu_btn.get());
    // Enter pressed the first button and Space presses this one: both keys must work.
    key(keys::SPACE);
    EXPECT_TRUE(env.tree.is_paused()) << "until the switch, which clears it";
    env.step();
    EXPECT_FALSE(env.tree.is_paused());
    env.step();
    EXPECT_EQ(env.tree.current_scene_path(), "scenes/title_screen") << "MENU leads to the hub";
}

// ---------------------------------------------------------------------------------------------
// Pictures

namespace {
// Compares the three colour channels separately and ignores alpha. The bound is strict, so a
// difference equal to `tol` fails.
bool near_rgb(Color a, Color b, double tol) {
    return std::abs(a.r - b.r) < tol && std::abs(a.g - b.g) < tol && std::abs(a.b - b.b) < tol;
}
// Turns fractions of a control's rectangle into a screen point: (0, 0) is its top left corner and
// (0.97, 0.5) a spot near the right edge at half height. Fractions keep the samples valid when the
// layout's sizes change.
Vec2 inside(const Control* c, double fx, double fy) {
    const Rect r = c->global_rect();
    return {r.position.x + r.size.x * fx, r.position.y + r.size.y * fy};
}
// Truncates to the pixel containing the point; keeping the point inside the picture is up to the
// caller.
Color pixel(const PixelImage& img, Vec2 p) {
    return img.at(int(p.x), int(p.y));
}
}  // namespace

TEST(EndScreenPictures, RealityRunWithItsLeaguePool) {
    EndEnv env;
    env.open();
    SaveManager& save = env.save();
    GameManager& gm = env.gm();
    save.simulations_completed = 2;
    save.endergy = 1234567.0;
    save.sim_exit_available = true;
    env.fb().pvp_tier = 6;
    gm.player_level = 187;
    gm.gold = 98765;
    gm.run_endergy_gained = 45678;
    gm.run_matter_gained = 23456;
    size_t n = 0;
    for (const auto& [id, item] : gm._all_equipment) {
        // Five items are past the three that fit the plain grid, so the picture also shows the
        // scrolling one.
        if (n == 5) break;
        gm.run_items_gained.push_back(item);
        ++n;
    }
    Hud& hud = env.hud();
    hud.show_game_over();
    env.tree.set_paused(true);
    std::vector<RankingEntry> rows = pool(40, "me", 12);
    // The rows count from 0 and the ranks from 1: index 2 is rank 3, and index 11 is rank 12, the
    // player's own.
    rows[2].player_name = "\u2605 Nebula";
    rows[11].player_name = "Me";
    env.fb().pool_rankings_received.emit(rows, "me", 40);
    env.run_for(1.6);  // the count-up and the burst are over
    const std::string path = std::string(VELK_SOURCE_DIR) + "/docs/end-reality-pool.png";
    PixelImage img = env.shot(path);
    // An empty picture would make the pixel checks below meaningless, so the test stops here.
    ASSERT_FALSE(img.empty());
    // The endergy card's yellow, left of its amount.
    Control* ecard = find_as<Control>(env.screen(), "EndergyCard");
    ASSERT_NE(ecard, nullptr);
    EXPECT_TRUE(near_rgb(pixel(img, inside(ecard, 0.97, 0.5)), UIUtils::YELLOW, 0.12));
    // 45678 is cut to one decimal and not rounded, which would give 45.7k.
    EXPECT_EQ(hud.end_screen()->_go_countup_lbl_endergy->text, "+45.6k");
    // The player's own row: a faint yellow over the dark list, in view after the scroll.
    Control* mine = nullptr;
    for (auto& c : hud.end_screen()->_go_pool_rankings_box->children())
        if (c->get_meta("mine", false).get<bool>()) mine = static_cast<Control*>(c.get());
    ASSERT_NE(mine, nullptr);
    const Rect list = hud.end_screen()->_go_pool_scroll->global_rect();
    const Vec2 row_px = inside(mine, 0.6, 0.5);
    // A row scrolled out of view still has a rectangle, but the pixel there would belong to
    // something else. The colour is checked only once the point is known to lie inside the visible
    // list.
    ASSERT_TRUE(list.has_point(row_px));
    const Color row = pixel(img, row_px);
    // On a neutral dark row red and blue would be about equal, and a yellow tint raises red above
    // blue. The difference is tested instead of an exact colour because the tint is faint.
    EXPECT_GT(row.r, row.b + 0.04);
    // The backdrop: near black away from every card.
    const Rect col = env.screen()->get_node("Column")
                         ? static_cast<Control*>(env.screen()->get_node("Column"))->global_rect()
                         : Rect{};
    // Samples 4 pixels left of the column, or at x = 2 when the column starts too close to the
    // edge or is not found, so the point stays inside the picture.
    EXPECT_LT(pixel(img, {col.position.x - 4 > 0 ? col.position.x - 4 : 2, 500}).r, 0.12);
    // The MENU button's grey face.
    const Color menu = pixel(img, inside(hud.end_screen()->_go_menu_btn.get(), 0.1, 0.5));
    EXPECT_TRUE(near_rgb(menu, UIUtils::BUTTON_NORMAL, 0.08));
}

TEST(EndScreenPictures, LastStandWithItsRanking) {
    StandEnv env;
    env.save().ascension_active = false;
    env.save().absolute = 4321;
    // The best wave is passed as 23, equal to the wave reached, so the screen is that of a record
    // run.
    Hud& hud = env.stand_end(2, 23, 640, 23);  // the best wave rose as the waves were completed
    std::vector<RankingEntry> rows;
    // The scores run from 191 down to 128, which keeps the listed players above the player's own
    // 115.
    for (int64_t r = 1; r <= 8; ++r)
        rows.push_back(
            {"u" + std::to_string(r), r, "stand_player" + std::to_string(r), 0, 200 - 9 * r});
    rows[1].player_name = "\u2605 Ascended";
    rows.push_back({"me", -50, "Me", 0, 115});
    env.fb().ls_pool_rankings_received.emit(rows, "me", 120);
    env.run_for(1.6);
    const std::string path = std::string(VELK_SOURCE_DIR) + "/docs/end-last-stand.png";
    PixelImage img = env.shot(path);
    ASSERT_FALSE(img.empty());
    Control* abs = find_as<Control>(env.screen(), "AbsoluteCard");
    ASSERT_NE(abs, nullptr);
    EXPECT_TRUE(near_rgb(pixel(img, inside(abs, 0.97, 0.5)), UIUtils::YELLOW, 0.12));
    // The stand's absolute gain uses the same count-up label as the endergy of a normal run, so
    // the shared member is the right one to read here.
    EXPECT_EQ(hud.end_screen()->_go_countup_lbl_endergy->text, "+640");
    // The player's rank is negative, so the own row comes after the separator, as the last child.
    Control* last =
        static_cast<Control*>(hud.end_screen()->_ls_rankings_box->child(hud.end_screen()->_ls_rankings_box->child_count() - 1));
    // The same tint check as for the league's own row: red must exceed blue by more than 0.04.
    EXPECT_GT(pixel(img, inside(last, 0.6, 0.5)).r, pixel(img, inside(last, 0.6, 0.5)).b + 0.04);
    // The Replay button's face beside MENU.
    EXPECT_TRUE(near_rgb(pixel(img, inside(hud.end_screen()->_go_replay_btn.get(), 0.08, 0.5)),
                         UIUtils::BUTTON_NORMAL, 0.08));
}

TEST(EndScreenPictures, SimulationExitConfirmationOverAHellRun) {
    EndEnv env;
    env.end([&] {
        SaveManager& save = env.save();
        // With no simulation completed this is the first reality: the exit and its confirmation
        // are offered there as well, without a league pool behind them.
        save.simulations_completed = 0;
        save.hell_level = 3;
        save.sim_exit_available = true;
        save.endergy = 900.0;
        env.gm().player_level = 1234;
        env.gm().in_glitch_phase = true;
        env.gm().run_endergy_gained = 321;
        env.gm().run_matter_gained = 4567;
        env.gm().gold = 4567;
    });
    Hud& hud = env.hud();
    // Runs past the 1.4 s count-up, so the amounts are final in the picture. The confirmation
    // opened during the first of these frames.
    env.run_for(1.6);
    ASSERT_TRUE(hud.sim_exit_overlay().valid());
    // The screen under it, kept as well: the hell level's card and notes.
    hud.sim_exit_overlay()->stay();
    // A frame is run after the popup is dismissed, so that the picture shows the screen without
    // it.
    env.step();
    PixelImage under = env.shot(std::string(VELK_SOURCE_DIR) + "/docs/end-hell.png");
    ASSERT_FALSE(under.empty());
    EXPECT_EQ(label_text(env.screen(), "HellLine"), "Hell Multiplier \u00d78  (Lv.1234)");
    Control* ecard = find_as<Control>(env.screen(), "EndergyCard");
    EXPECT_TRUE(near_rgb(pixel(under, inside(ecard, 0.97, 0.5)), UIUtils::YELLOW, 0.12));
    // Opened again by hand for the second picture, since Stay has closed the automatic one.
    SimExitConfirm::open(hud);
    env.step(2);
    PixelImage img = env.shot(std::string(VELK_SOURCE_DIR) + "/docs/end-sim-exit.png");
    ASSERT_FALSE(img.empty());
    Control* popup = hud.sim_exit_overlay().get();
    Control* panel = find_as<Control>(popup, "Panel");
    ASSERT_NE(panel, nullptr);
    const Rect pr = panel->global_rect();
    // The yellow border at the panel's left edge, the dark inside, the dimmed screen outside.
    EXPECT_TRUE(near_rgb(pixel(img, {pr.position.x + 1, pr.position.y + pr.size.y * 0.5}),
                         UIUtils::YELLOW, 0.15));
    // Eight pixels in is past the border sampled at one pixel, so together they show a thin yellow
    // edge around a dark panel.
    EXPECT_LT(pixel(img, {pr.position.x + 8, pr.position.y + pr.size.y * 0.5}).r, 0.15);
    // The lower limit of 2 keeps the sample inside the picture if the panel starts near the left
    // edge. The low green value shows that the screen behind is dimmed.
    EXPECT_LT(pixel(img, {std::max(2.0, pr.position.x - 6), pr.position.y + 20}).g, 0.2);
    // "Exit" in yellow on its button: the button's face is the kit's grey.
    Control* exit = find_as<Control>(popup, "ExitButton");
    EXPECT_TRUE(near_rgb(pixel(img, inside(exit, 0.06, 0.5)), UIUtils::BUTTON_NORMAL, 0.08));
}
