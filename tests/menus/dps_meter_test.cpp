// The damage meter over a real run: its rows and bars from the tallies, its export text from
// fixed tallies, the export button with its notice, and the picture kept in docs/.
#include "menus/dps_meter.h"

#include <gtest/gtest.h>

#include "hud/dps_screen.h"

#include "engine/ui/label.h"
#include "hud/hud_fixture.h"
#include "rules/attack_catalogue.h"
#include "run/player.h"
#include "ui/pad_input.h"
#include "ui/ui_utils.h"

using namespace velk;
using velk::test::HudEnv;

namespace {

// The unit is a whole UTF-8 string, not a char, because the block glyphs used below take two or
// three bytes each and std::string(n, ch) could not repeat them. A count of zero gives an empty
// string, which lets an expected bar leave a part out.
std::string times(const char* unit, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += unit;
    return s;
}

// Counts code points by skipping continuation bytes, the ones of the form 10xxxxxx. A block glyph
// of three bytes counts once, so a bar of 20 glyphs gives 20 where size() would give more.
size_t chars(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Empty lines are kept and the result has at least one element: "a\n" gives {"a", ""} and "" gives
// {""}. The tests index the result by line number, so dropping empty lines here would shift what
// they read.
std::vector<std::string> split_lines(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t p; (p = s.find('\n', start)) != std::string::npos; start = p + 1)
        out.push_back(s.substr(start, p - start));
    out.push_back(s.substr(start));
    return out;
}

// A run with a known state: no equipment, plain stats, two attack slots.
struct MeterRun {
    HudEnv env;
    RunScene* scene = nullptr;
    explicit MeterRun() {
        // The scene belongs to env; this pointer only borrows it and is good as long as env keeps
        // that scene open.
        scene = &env.open();
        GameManager& gm = env.gm();
        // The player neither dies nor shoots, so the frames stepped by open_meter() do not bring
        // damage of its own shots into the tallies a test has set.
        gm.player_invincible = true;
        env.scene().player()->shooting_enabled = false;
        SaveManager& save = env.save();
        save.player_name = "Nova";
        save.simulation_mode = false;
        save.hell_level = 0;
        save.simulations_completed = 2;
        save.ascension_active = false;
        save.absolute_nodes.clear();
        gm.in_last_stand = false;
        gm.current_max_tier = 7;
        // The fractions here and in luck are deliberate input for the export: it prints 1234 and
        // 10. The 10.7 shows that the value is truncated, as rounding would print 11.
        gm.atk = 1234.5;
        gm.base_def = 10;
        gm.luck = 10.7;
        gm.player_max_hp = 25000;
        gm.damage_percent = 150;
        gm.crit_chance = 12.0;
        gm.crit_damage = 200;
        gm.attack_speed_percent = 100;
        gm.projectile_count = 2;
        gm.projectile_size = 1.5;
        gm.resilience_percent = 5;
        gm.xp_bonus = 0;
        // With nothing equipped the export still prints its EQUIP heading, with no line under it.
        gm.equipped_matrix = nullptr;
        gm.equipped_noyau = nullptr;
        gm.equipped_coeur = nullptr;
        gm.equipped_elements = {};
        // The order matters to the export: these two attacks get the numbers 1 and 2 there, and
        // are listed even when they dealt no damage.
        gm.unlocked_attacks = {"projectile", "orbit"};
        // Runs after the scene is open, so anything tallied while opening is dropped too.
        set_tallies({});
        gm.run_time = 0;
    }
    // A negative base or op means that no entry is written to its map, which is a different input
    // from an entry of 0. Listing only an id and a total therefore gives a tally without a known
    // split.
    struct Tally {
        std::string id;
        double total;
        double base = -1;  // none when negative
        double op = -1;
    };
    // Replaces the three maps as a whole, so tallies of an earlier call do not linger. It has to
    // run before open_meter() when the test reads the built meter, since the panel keeps the
    // values it was built from. If an id is listed twice the later total wins, but an omitted base
    // or op leaves the earlier one in place.
    void set_tallies(const std::vector<Tally>& list) {
        GameManager& gm = env.gm();
        gm.damage_tracked.clear();
        gm.damage_tracked_base.clear();
        gm.damage_tracked_op.clear();
        for (const Tally& t : list) {
            gm.damage_tracked[t.id] = t.total;
            if (t.base >= 0) gm.damage_tracked_base[t.id] = t.base;
            if (t.op >= 0) gm.damage_tracked_op[t.id] = t.op;
        }
    }
    // The meter as the HUD opens it.
    DpsPanel& open_meter() {
        env.gm().has_dps_meter = true;
        // This is a toggle: called while the meter is open it closes it. Call open_meter() once
        // per run, after the tallies and the run time are set.
        env.hud()._nav_toggle_dps();
        env.step(2);
        DpsScreen* screen = env.hud().dps_overlay().get();
        auto* m = screen ? dynamic_cast<DpsPanel*>(screen->meter()) : nullptr;
        EXPECT_NE(m, nullptr);
        return *m;
    }
    // Only for ids of the attack catalogue, because the lookup's result is dereferenced at once.
    // An id outside it, such as mystery_beam below, is expected in the export as the raw id.
    std::string name(const std::string& id) { return env.gm().t(find_attack(id)->name_key); }
};

}  // namespace

TEST(DpsMeter, TextBarLengthsAndTheirShortening) {
    struct Case {
        // The shares are given as base, absolute, event, but the bar draws base, event, absolute.
        // The expected counts below follow the drawing order.
        double base, abs, op;
        int full, event, light, empty;  // ▓ ▒ ░ ·
    };
    // Each share is scaled to 20 cells and rounded by itself, so the sum can pass 20. For 0.6,
    // 0.3, 0.2 the parts are 12, 6 and 4: two cells too many, taken from the event part, which
    // drops to 2. For 0.7, 0.5, 0.1 they are 14, 10 and 2: the event part goes to 0 and the
    // absolute part gives up the other 4.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 20},       {1, 0, 0, 20, 0, 0, 0},     {0.5, 0.25, 0.25, 10, 5, 5, 0},
        {0.4, 0.1, 0.1, 8, 2, 2, 8},  {0.125, 0, 0, 3, 0, 0, 17},  // 2.5 rounds away from zero
        {0.6, 0.3, 0.2, 12, 2, 6, 0},  // 22 long: the event part is cut first
        {0.7, 0.5, 0.1, 14, 0, 6, 0},  // then the absolute part; the base never
        {1.2, 0.3, 0.3, 20, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string expected = times("\u2593", c.full) + times("\u2592", c.event) +
                                     times("\u2591", c.light) + times("\u00b7", c.empty);
        const std::string bar = DpsPanel::_make_bar(c.base, c.abs, c.op);
        EXPECT_EQ(bar, expected) << c.base << " " << c.abs << " " << c.op;
        // Whatever the shares, the length stays 20 characters, which keeps the columns after the
        // bar aligned in the export.
        EXPECT_EQ(chars(bar), 20u);
    }
}

TEST(DpsMeter, EntriesSplitTheirPartsAndSortByTotal) {
    MeterRun run;
    // The absolute part is what base and event leave of the total: 600 - 400 - 100 = 100 for
    // projectile. For nova 900 - 1000 would be -100 and becomes 0, while its base stays 1000. The
    // totals are listed in rising order so that the expected falling order must come from sorting.
    run.set_tallies(
        {{"orbit", 300, 300, 0}, {"projectile", 600, 400, 100}, {"nova", 900, 1000, 0}});
    const std::vector<DpsEntry> e = dps_entries(run.env.gm());
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0], (DpsEntry{"nova", 900, 1000, 0,
                              0}));  // a base above the total gives no negative part
    EXPECT_EQ(e[1], (DpsEntry{"projectile", 600, 400, 100, 100}));
    EXPECT_EQ(e[2], (DpsEntry{"orbit", 300, 300, 0, 0}));
    run.set_tallies({{"cone", 50}});
    EXPECT_EQ(dps_entries(run.env.gm()).front(),
              (DpsEntry{"cone", 50, 50, 0, 0}));  // no base: all base
}

TEST(DpsMeter, ExportOfFixedTallies) {
    MeterRun run;
    GameManager& gm = run.env.gm();
    run.set_tallies({{"projectile", 600, 400, 100}, {"mystery_beam", 400}});
    // Set before the meter opens, because the rates are computed from the window the panel holds:
    // 600 / 20 = 30/s and 1000 / 20 = 50/s.
    gm.run_time = 20;
    DpsPanel& m = run.open_meter();
    const std::string text = m._build_export_text(m.entries, m.grand_total, m.window);
    // Bars are shares of the grand total, 600 + 400 = 1000: projectile has 400 base (8 cells), 100
    // event (2) and 100 absolute (2), which leaves 8 dots. Its abs and evt percentages are shares
    // of its own 600 instead: 100 / 600 is 16.7, printed as 17%. Attacks in a slot come first in
    // slot order, orbit included with 0; the tracked damage of an attack without a slot follows
    // unnumbered.
    const std::string expected =
        "```\n"
        "\u2550\u2550\u2550 Nova \u2014 DPS \u2550\u2550\u2550\n"
        "Normal | T7 | Hell 0 | RL2\n"
        "ATK:1234 DEF:10 LCK:10 HP:25k\n"
        "DMG:150% CRIT:12.0% CDMG:200% ASPD:100%\n"
        "PROJ:2 SIZE:150% RES:5% XP:0%\n"
        "\u2500\u2500 EQUIP \u2500\u2500\n"
        "\u2500\u2500 DPS (T7) \u2500\u2500\n"
        "Total: 1000 | 20s | 50/s\n"
        "|" +
        times("\u2593", 8) + times("\u2592", 2) + times("\u2591", 2) + times("\u00b7", 8) +
        "| 1:" + run.name("projectile") +
        " 600 (30/s) abs:17% evt:17%\n"
        "|" +
        times("\u00b7", 20) + "| 2:" + run.name("orbit") +
        " 0 (0/s)\n"
        "|" +
        times("\u2593", 8) + times("\u00b7", 12) + "| mystery_beam 400 (20/s)\n" +
        times("\u2550", 19) + "\n```";
    EXPECT_EQ(text, expected);
}

TEST(DpsMeter, ExportHeaderModeAndAbsoluteLines) {
    // An empty name and "Z_No_Name" both give the header without a name. The stand tiers 1, 2 and
    // 3 select the words Last, Final and Ultimate. Of the nodes, only those of the "overall" group
    // reach the Abs line; a node with 0 already counts (+5%) and one with 2 gives +6%.
    struct Case {
        const char* name;
        bool stand;
        int64_t stand_tier, wave;
        bool sim, ascension;
        int64_t hell;
        std::vector<AbsoluteNode> nodes;
        const char* header;
        const char* mode;
        const char* abs;  // "" when the line is left out
    };
    const Case cases[] = {
        {"",
         false,
         0,
         0,
         false,
         false,
         0,
         {},
         "\u2550\u2550\u2550 VELK! DPS \u2550\u2550\u2550",
         "Normal | T7 | Hell 0 | RL2",
         ""},
        {"Z_No_Name",
         false,
         0,
         0,
         true,
         false,
         3,
         {},
         "\u2550\u2550\u2550 VELK! DPS \u2550\u2550\u2550",
         "Sim | T7 | Hell 3 | Sim(RL3)",
         ""},
        {"Ada",
         true,
         1,
         12,
         false,
         true,
         0,
         {{"overall", "dmg", 0}, {"overall", "vie", 2}},
         "\u2550\u2550\u2550 Ada \u2014 DPS \u2550\u2550\u2550",
         "Last Stand W12 [Ascension] | T7 | Hell 0 | RL2",
         "Abs: DMG+5% VIE+6%"},
        {"Ada",
         true,
         2,
         4,
         false,
         false,
         0,
         {{"equip", "noyau", 0}},
         "\u2550\u2550\u2550 Ada \u2014 DPS \u2550\u2550\u2550",
         "Final Stand W4 | T7 | Hell 0 | RL2",
         ""},
        {"Ada",
         true,
         3,
         30,
         false,
         false,
         0,
         {},
         "\u2550\u2550\u2550 Ada \u2014 DPS \u2550\u2550\u2550",
         "Ultimate Stand W30 | T7 | Hell 0 | RL2",
         ""},
    };
    for (const Case& c : cases) {
        // Each case gets a run of its own, so the save fields, the stand state and the open meter
        // of one case do not reach the next.
        MeterRun run;
        SaveManager& save = run.env.save();
        GameManager& gm = run.env.gm();
        save.player_name = c.name;
        save.simulation_mode = c.sim;
        save.ascension_active = c.ascension;
        save.hell_level = c.hell;
        save.absolute_nodes = c.nodes;
        gm.in_last_stand = c.stand;
        gm.stand_tier = c.stand_tier;
        gm.last_stand_wave = c.wave;
        run.set_tallies({{"projectile", 10}});
        DpsPanel& m = run.open_meter();
        const std::vector<std::string> lines =
            split_lines(m._build_export_text(m.entries, m.grand_total, m.window));
        // Fatal on purpose: the lines up to index 3 are read below. Index 0 is the opening code
        // fence.
        ASSERT_GT(lines.size(), 4u);
        EXPECT_EQ(lines[1], c.header) << c.mode;
        EXPECT_EQ(lines[2], c.mode);
        // When there is no absolute line the stats line moves up into its place, so the same index
        // is checked for one or the other.
        if (*c.abs)
            EXPECT_EQ(lines[3], c.abs);
        else
            EXPECT_EQ(lines[3].rfind("ATK:", 0), 0u) << lines[3];
        // No time measured: "?" and a division by 0.01 s.
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Total: 10 | ? | 1000/s"), lines.end())
            << c.mode;
    }
}

TEST(DpsMeter, ExportEquipmentLinesCarryStatsAndSlotBonuses) {
    MeterRun run;
    GameManager& gm = run.env.gm();
    SaveManager& save = run.env.save();
    EquipmentRef item = gm.get_equipment_by_id("elem_storyteller");
    ASSERT_TRUE(item);
    gm.element_slots_unlocked = 2;  // three element slots count
    // The same item stands in slots 0 and 2, with slot 1 left empty. The two expected lines then
    // differ only in the slot number and the slot bonus, and the number must follow the slot's
    // place, not the count of items.
    gm.equipped_elements[0] = item;
    gm.equipped_elements[2] = item;
    // The key element_1 belongs to slot index 0, exported as E1. The 4 gives the +7% expected
    // below.
    save.absolute_nodes = {{"equip", "element_1", 4}};
    run.set_tallies({{"projectile", 10}});
    DpsPanel& m = run.open_meter();
    std::string summary = item->get_stat_summary(gm);
    // The export puts the summary on one line, so its line breaks become ", ". The loop ends
    // because the replacement holds no line break itself.
    for (size_t p; (p = summary.find('\n')) != std::string::npos;) summary.replace(p, 1, ", ");
    const std::string stats = summary == gm.t("NO_BONUS") ? "" : " (" + summary + ")";
    const std::vector<std::string> lines =
        split_lines(m._build_export_text(m.entries, m.grand_total, m.window));
    const std::string e1 = "E1: " + item->get_display_name(gm) + stats + " [abs +7%]";
    const std::string e3 =
        "E3: " + item->get_display_name(gm) + stats;  // the third slot has no key
    EXPECT_NE(std::find(lines.begin(), lines.end(), e1), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), e3), lines.end());
    EXPECT_NE(summary, "");
}

TEST(DpsMeter, LongExportKeepsItsFirstCharactersAndClosesTheFence) {
    MeterRun run;
    std::vector<MeterRun::Tally> many;
    // Each line carries a bar of 20 glyphs and a name of over 32 characters, so 60 of them come to
    // well over 3000 characters, beyond the limit of 1990.
    for (int i = 0; i < 60; ++i)
        many.push_back({"unknown_attack_with_a_long_name_" + std::to_string(i), 1000.0 + i});
    run.set_tallies(many);
    DpsPanel& m = run.open_meter();
    const std::string text = m._build_export_text(m.entries, m.grand_total, m.window);
    // 1984 characters are kept and the closing "\n```" adds 4, so a cut text has 1988 and stays
    // within the limit of 1990.
    EXPECT_EQ(chars(text), 1984u + 4u);
    EXPECT_EQ(text.substr(text.size() - 4), "\n```");
    EXPECT_EQ(text.rfind("```\n", 0), 0u);
    // A short text stays whole.
    EXPECT_EQ(cut_export_text("```\nabc\n```"), "```\nabc\n```");
    // The cut counts characters: a text of 1990 two-byte characters is left as it is.
    EXPECT_EQ(cut_export_text(times("\u00e9", 1990)), times("\u00e9", 1990));
    // One character past the limit is enough to cut, and the cut falls between characters, not
    // inside the two bytes of one.
    EXPECT_EQ(cut_export_text(times("\u00e9", 1991)), times("\u00e9", 1984) + "\n```");
}

TEST(DpsMeter, NothingTrackedShowsOnlyTheNotice) {
    MeterRun run;
    // The run has two attacks unlocked but no tallies. Rows come from the tallies alone, unlike
    // the export, which lists a slot with 0 damage.
    DpsPanel& m = run.open_meter();
    ASSERT_TRUE(m.no_data_label.valid());
    EXPECT_EQ(m.no_data_label->text, run.env.gm().t("DPS_NO_DATA"));
    EXPECT_FALSE(m.export_button.valid());
    EXPECT_TRUE(m.rows.empty());
    EXPECT_TRUE(run.env.tree.is_paused());
}

TEST(DpsMeter, RowsHeaderAndRatesFollowTheWindow) {
    // A window of 0 has no rate to show, so the rate labels are not built at all; with 10 s the
    // first row shows 750 / 10 = 75/s.
    for (double window : {0.0, 10.0}) {
        MeterRun run;
        run.env.gm().run_time = window;
        run.set_tallies({{"orbit", 250}, {"projectile", 750, 500, 50}});
        DpsPanel& m = run.open_meter();
        ASSERT_EQ(m.rows.size(), 2u);
        EXPECT_EQ(m.rows[0]->name(), "Row_projectile");
        EXPECT_EQ(m.rows[1]->name(), "Row_orbit");
        auto text_of = [](Control* row, const char* path) {
            auto* l = dynamic_cast<Label*>(row->get_node(path));
            return l ? l->text : std::string("<none>");
        };
        EXPECT_EQ(text_of(m.rows[0].get(), "Lines/Head/Share"), "75.0%");
        EXPECT_EQ(text_of(m.rows[0].get(), "Lines/Head/Total"), "750");
        // 750 total less 500 base and 50 event leaves 200. Orbit has no base entry, so its whole
        // total counts as base and it gets no such label.
        EXPECT_EQ(text_of(m.rows[0].get(), "Lines/Detail/Abs"), "+200 abs");
        EXPECT_EQ(text_of(m.rows[0].get(), "Lines/Detail/Evt"), "+50 evt");
        EXPECT_EQ(text_of(m.rows[1].get(), "Lines/Detail/Abs"), "<none>");
        EXPECT_EQ(m.total_label->text, run.env.gm().t("DPS_TOTAL_DMG") + ": 1000");
        EXPECT_EQ(m.rate_label.valid(), window > 0);
        EXPECT_EQ(text_of(m.rows[0].get(), "Lines/Detail/Rate"), window > 0 ? "75/s" : "<none>");
        // Six rows fill the list exactly.
        auto* list = dynamic_cast<Control*>(m.get_node("List"));
        ASSERT_NE(list, nullptr);
        const double row_h = m.rows[0]->size().y;
        // Six rows with five gaps of 4 between them should match the list's height; the tolerance
        // of 6 allows one pixel per row.
        EXPECT_NEAR(row_h * 6 + 4 * 5, list->size().y, 6.0);
    }
}

TEST(DpsMeter, ExportCopiesTheTextAndShowsTheNoticeForTwoSeconds) {
    MeterRun run;
    run.set_tallies({{"projectile", 500}});
    run.env.gm().run_time = 5;
    DpsPanel& m = run.open_meter();
    std::vector<std::string> copied;
    // The hook replaces the real copy, and its result decides whether the notice appears. It
    // captures a local by reference, so the list must still exist at each press.
    m.copy_text = [&](const std::string& t) {
        copied.push_back(t);
        return true;
    };
    // The tallies change after the opening: the export keeps what the meter was built from.
    run.env.gm().damage_tracked["projectile"] = 9999;
    ASSERT_TRUE(m.export_button.valid());
    const Rect r = m.export_button->global_rect();
    run.env.tap(r.position + r.size * 0.5);
    run.env.step();
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_NE(copied[0].find("Total: 500 | 5s | 100/s"), std::string::npos);
    ASSERT_TRUE(m.notice.valid());
    EXPECT_EQ(m.notice->text, run.env.gm().t("DPS_EXPORTED"));
    // The notice is followed through its life: fully opaque after 1.4 s, fading but present at
    // 1.75 s, gone by 2.15 s. The fade therefore starts between the first two checks.
    run.env.run_for(1.4);
    ASSERT_TRUE(m.notice.valid());
    EXPECT_DOUBLE_EQ(m.notice->modulate.a, 1.0);
    run.env.run_for(0.35);
    ASSERT_TRUE(m.notice.valid());
    EXPECT_LT(m.notice->modulate.a, 1.0);
    run.env.run_for(0.4);
    EXPECT_FALSE(m.notice.valid());
    EXPECT_TRUE(run.env.tree.is_paused());  // all of it while the run is paused
}

TEST(DpsMeter, EnterOrThePadExports) {
    struct Case {
        const char* what;
        std::vector<InputEvent> events;
    };
    const Case cases[] = {
        {"Enter", {InputEvent::key_event(keys::RETURN, true)}},
        {"pad A",
         {InputEvent::pad_button_event(0, PadButton::A, true),
          InputEvent::pad_button_event(0, PadButton::A, false)}},
    };
    for (const Case& c : cases) {
        MeterRun run;
        run.set_tallies({{"projectile", 500}});
        DpsPanel& m = run.open_meter();
        int copies = 0;
        m.copy_text = [&](const std::string&) { return ++copies, true; };
        // The pad's first press may only wake its focus cursor.
        for (int tries = 0; tries < 2 && copies == 0; ++tries) {
            // The event is copied out of the case because the same one may be sent a second time,
            // and dispatch gets an object it has not handled before.
            for (InputEvent ev : c.events) run.env.input().dispatch(ev);  // a fresh event each time
            run.env.run_for(0.5);
        }
        // The loop stops at the first copy, so a count of 2 would mean that a single round of
        // events exported twice.
        EXPECT_EQ(copies, 1) << c.what;
    }
}

TEST(DpsMeter, AFailedCopySaysNothingWasCopied) {
    MeterRun run;
    run.set_tallies({{"projectile", 500}});
    DpsPanel& m = run.open_meter();
    m.copy_text = [](const std::string&) { return false; };
    // Pressed directly, without a tap at its place, as only the outcome of the copy matters here.
    m.export_button->press();
    EXPECT_FALSE(m.notice.valid());
    // The text is kept in last_export even though the hook refused it.
    EXPECT_FALSE(m.last_export.empty());
}

TEST(DpsMeter, TheHudOpensAndClosesTheRealMeter) {
    MeterRun run;
    Hud& hud = run.env.hud();
    run.set_tallies({{"projectile", 500}});
    run.open_meter();
    EXPECT_TRUE(run.env.tree.is_paused());
    // The same call that opened the meter closes it, and the pause it brought ends with it.
    hud._nav_toggle_dps();
    run.env.step(2);
    EXPECT_FALSE(hud.dps_overlay().valid());
    EXPECT_FALSE(run.env.tree.is_paused());
}

TEST(DpsMeterScreenshot, RowsAndBars) {
    MeterRun run;
    GameManager& gm = run.env.gm();
    gm.run_time = 42;
    // Only four of the seven tallied attacks are unlocked, yet all seven are expected as rows.
    gm.unlocked_attacks = {"projectile", "orbit", "nova", "cone"};
    // The first tally gives its row all three colours: 30000 base, 9000 event and 48000 - 30000 -
    // 9000 = 9000 absolute.
    run.set_tallies({{"projectile", 48000, 30000, 9000},
                     {"orbit", 21000},
                     {"nova", 16000, 12000, 0},
                     {"cone", 9000},
                     {"tentacle", 5200},
                     {"pulse", 2100},
                     {"vif", 700}});
    DpsPanel& m = run.open_meter();
    run.env.step(2);
    const std::string path = std::string(VELK_SOURCE_DIR) + "/docs/dps-meter.png";
    // Taking the shot also writes the file, so running this test replaces the picture in the
    // source tree.
    PixelImage img = run.env.shot(path);
    ASSERT_FALSE(img.empty());
    ASSERT_EQ(m.rows.size(), 7u);
    // The first row's bar: yellow at its left (base), light grey at its right end (absolute),
    // dark gold just left of that (event), grey track past the fill.
    auto* bar = dynamic_cast<Control*>(m.rows[0]->get_node("Lines/Bar"));
    ASSERT_NE(bar, nullptr);
    const Rect br = bar->global_rect();
    const double fill = br.size.x * 48000.0 / 101000.0;
    const int y = int(br.position.y + br.size.y / 2);
    // Compares each channel with a tolerance of 0.08, as pixels read back from an image are not
    // exact. Alpha is not compared.
    auto near_rgb = [](Color a, Color b) {
        return std::abs(a.r - b.r) < 0.08 && std::abs(a.g - b.g) < 0.08 &&
               std::abs(a.b - b.b) < 0.08;
    };
    EXPECT_TRUE(near_rgb(img.at(int(br.position.x + 4), y), UIUtils::YELLOW));
    EXPECT_TRUE(near_rgb(img.at(int(br.position.x + fill - 3), y), DpsPanel::BAR_ABS));
    const double abs_w = br.size.x * 9000.0 / 101000.0;
    EXPECT_TRUE(near_rgb(img.at(int(br.position.x + fill - abs_w - 3), y), DpsPanel::BAR_OP));
    EXPECT_TRUE(near_rgb(img.at(int(br.position.x + br.size.x - 4), y), Color{0.2, 0.2, 0.2, 1}));
    // The dark background under the list.
    EXPECT_LT(img.at(4, img.height / 2).r, 0.12);
}
