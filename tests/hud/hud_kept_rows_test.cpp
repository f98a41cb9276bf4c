// The attack row and the menu bar are refilled in place at every pick: what they show after a
// series of picks is what a HUD built for that state shows, and the refilled buttons act as
// the first ones did.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <typeinfo>

#include "hud/attack_slots.h"
#include "hud/hud_fixture.h"
#include "menus/menu_host.h"
#include "text/tr.h"
#include "ui/pad_input.h"

using namespace velk;
using velk::test::HudEnv;
using velk::test::TestMenu;

namespace {

// Numbers go in as rounded text, so two styles compare equal when they agree to three decimals of
// colour. All four border widths are written, but only the first corner's radius and the border
// colour without its alpha.
void describe_style(std::string& out, const char* what, const StyleBoxFlat& s) {
    char buf[256];
    std::snprintf(buf, sizeof buf, " %s(bg%.3f,%.3f,%.3f,%.3f c%d e%d border%g,%g,%g,%g %.3f,%.3f,%.3f radius%g)", what,
                  s.bg_color.r, s.bg_color.g, s.bg_color.b, s.bg_color.a, s.draw_center, s.empty, s.border_width[0],
                  s.border_width[1], s.border_width[2], s.border_width[3], s.border_color.r, s.border_color.g,
                  s.border_color.b, s.corner_radius[0]);
    out += buf;
}

// What a subtree shows, one line a node: the hidden ones are left out with what they hold.
void describe(std::string& out, const Node* n, int depth = 0) {
    if (!n) return;
    const auto* item = dynamic_cast<const CanvasItem*>(n);
    // Returning here skips the children as well, so a kept but hidden button leaves no trace and
    // the text matches that of a HUD that never made it. Nodes that are not canvas items have no
    // such flag to test and are written.
    if (item && !item->is_visible()) return;
    // By kind, not name: a slot added later may be named on from an earlier count.
    out += std::string(size_t(depth) * 2, ' ') + typeid(*n).name();
    char buf[256];
    // The casts from here on are separate tests, not a chain: a node that is several of these
    // kinds gets the part for each. Rects are global, so a shift in any parent's layout shows up
    // in the text too.
    if (const auto* c = dynamic_cast<const Control*>(n)) {
        const Rect r = c->global_rect();
        std::snprintf(buf, sizeof buf, " rect%g,%g,%g,%g z%d mouse%d focus%d clip%d", r.position.x, r.position.y,
                      r.size.x, r.size.y, c->z_index(), int(c->mouse_filter), int(c->focus_mode),
                      c->clip_contents());
        out += buf;
    }
    if (const auto* p = dynamic_cast<const Panel*>(n)) describe_style(out, "style", p->style);
    if (const auto* t = dynamic_cast<const TextureRect*>(n))
        out += " picture(" + (t->texture.valid() ? t->texture.path() : std::string("none")) + ")";
    if (const auto* l = dynamic_cast<const Label*>(n)) {
        std::snprintf(buf, sizeof buf, " size%g color%.3f,%.3f,%.3f outline%d align%d", l->font_size, l->font_color.r,
                      l->font_color.g, l->font_color.b, l->outline_size, int(l->horizontal_alignment));
        out += " \"" + l->text + "\"" + buf;
    }
    if (const auto* b = dynamic_cast<const Button*>(n)) {
        std::snprintf(buf, sizeof buf, " size%g color%.3f,%.3f,%.3f", b->font_size, b->font_color.r, b->font_color.g,
                      b->font_color.b);
        out += " \"" + b->text + "\"" + buf;
        describe_style(out, "normal", b->style_normal);
    }
    if (const Json key = n->get_meta("pad_key"); key.is_string()) out += " pad_key " + key.get<std::string>();
    if (const auto* s = dynamic_cast<const AttackSlot*>(n))
        out += " attack(" + s->attack_id + (s->absolute_border ? ", absolute" : "") + ")";
    out += '\n';
    // Children are written in tree order, so the same buttons in another order give a different
    // text.
    for (const auto& child : n->children()) describe(out, child.get(), depth + 1);
}

// The attack row with its badge, the menu bar and the corner buttons, as shown.
std::string shown(HudEnv& env) {
    // One frame runs first because the step ends with a layout pass; the rects read below then
    // belong to the state just set.
    env.step();
    Hud& hud = env.hud();
    std::string out;
    describe(out, hud._attack_slots_container);
    // A null badge and a hidden one both add nothing through describe, so whether the handle is
    // valid is written out separately.
    out += hud._fusion_slot_badge.valid() ? "badge\n" : "no badge\n";
    describe(out, hud._fusion_slot_badge.get());
    describe(out, hud._nav_container.get());
    describe(out, hud._nav_dps_btn.get());
    describe(out, hud._nav_event_btn.get());
    // These handles are compared apart from the drawn nodes: a handle still set after its button
    // left the bar would show here even with both pictures equal.
    out += std::string("handles") + (hud._nav_endergy_btn.valid() ? " endergy" : "") +
           (hud._nav_absolute_btn.valid() ? " absolute" : "") + (hud._nav_endergy_lbl.valid() ? " counter" : "") +
           "\n";
    return out;
}

// The state the row and the bar show, copied onto another run.
void copy_state(HudEnv& from, HudEnv& to) {
    // Only plain fields are copied and no signal is emitted, so a HUD that is already open needs
    // attack_chosen emitted after this call.
    GameManager &a = from.gm(), &b = to.gm();
    b.unlocked_attacks = a.unlocked_attacks;
    b.max_attacks = a.max_attacks;
    b.has_fusion_slot = a.has_fusion_slot;
    b.fusion_slot_active = a.fusion_slot_active;
    b.fusion_slot_attack = a.fusion_slot_attack;
    b.has_overpowered_attack = a.has_overpowered_attack;
    b.has_dps_meter = a.has_dps_meter;
    b.has_event_toggle = a.has_event_toggle;
    b.gold = a.gold;
    SaveManager &s = from.save(), &t = to.save();
    t.endergy_upgrades_unlocked = s.endergy_upgrades_unlocked;
    t.last_stand_ever_played = s.last_stand_ever_played;
    t.safe_area_offset = s.safe_area_offset;
    t.gold = s.gold;
    t.endergy = s.endergy.value();
    Tr& tr = to.services->get<Tr>();
    if (tr.lang() != from.services->get<Tr>().lang()) tr.set_language(from.services->get<Tr>().lang());
}

// Needs a valid badge, as the handle is dereferenced unchecked. Only the press is sent, with no
// release, so the switch has to come from the press itself.
void tap_badge(HudEnv& env) {
    env.step();
    InputEvent tap;
    tap.type = InputEvent::Type::Touch;
    tap.pressed = true;
    tap.position = env.hud()._fusion_slot_badge->global_rect().center();
    env.input().dispatch(tap);
}

}  // namespace

TEST(HudKeptRows, RefilledSlotsAndBarShowWhatAFreshHudShows) {
    struct Pick {
        const char* what;
        std::function<void(HudEnv&)> take;
    };
    // The steps add up on one run, so their order matters: each starts from what the earlier ones
    // left. The two badge taps, for instance, rely on the fusion slot switched on in the step
    // before them.
    const Pick picks[] = {
        {"the run's start", [](HudEnv&) {}},
        {"a new attack", [](HudEnv& e) { e.gm().apply_tier_bonus("new_attack:nef"); }},
        {"another", [](HudEnv& e) { e.gm().apply_tier_bonus("new_attack:rebond"); }},
        {"a fusion of both", [](HudEnv& e) { e.gm().apply_tier_bonus("fusion:nef_arme"); }},
        {"a stat bonus", [](HudEnv& e) { e.gm().apply_tier_bonus("damage", 2); }},
        {"today's fusion",
         [](HudEnv& e) {
             e.gm().has_overpowered_attack = true;
             const std::string op = e.gm().get_daily_overpowered_fusion();
             // When no daily fusion is given the id is empty, and laser is unlocked in its place
             // so that the step still adds an attack.
             e.gm().unlock_attack(op.empty() ? "laser" : op);
         }},
        {"a full row, the next attack parked in the fusion slot",
         [](HudEnv& e) {
             GameManager& gm = e.gm();
             gm.has_fusion_slot = true;
             gm.fusion_slot_active = true;
             // The room is checked again before each id. With one place left, unlocking aura fills
             // it and the other six are passed over, so vif then meets a full row.
             for (const char* id : {"aura", "orbit", "cone", "tail", "wings", "pulse", "ray"})
                 if (int64_t(gm.unlocked_attacks.size()) < gm.get_max_attacks()) gm.unlock_attack(id);
             gm.apply_tier_bonus("new_attack:vif");
         }},
        {"the fusion slot tapped off", [](HudEnv& e) { tap_badge(e); }},
        {"and on again", [](HudEnv& e) { tap_badge(e); }},
        {"endergy and the absolute menu unlocked",
         [](HudEnv& e) {
             e.save().endergy_upgrades_unlocked = true;
             e.save().last_stand_ever_played = true;
             e.save().endergy = 1234;
             // The save fields above are bare writes, so the signals are what tell the HUD to
             // refill. The two strings are just filler text.
             e.gm().boss_ability_unlocked.emit("t", "d");
             e.gm().attack_chosen.emit();
         }},
        {"a place bought",
         [](HudEnv& e) {
             ++e.gm().max_attacks;
             e.gm().attack_chosen.emit();
         }},
        {"the damage meter and the event switch",
         [](HudEnv& e) {
             e.gm().has_dps_meter = true;
             e.gm().has_event_toggle = true;
             e.gm().apply_tier_bonus("new_attack:stars");
         }},
        {"another language and a safe area",
         [](HudEnv& e) {
             Tr& tr = e.services->get<Tr>();
             // Picks a language that differs from the current one whatever it is: fr becomes de,
             // anything else becomes fr.
             tr.set_language(tr.lang() == "fr" ? "de" : "fr");
             e.save().safe_area_offset = 24;
             e.gm().attack_chosen.emit();
         }},
        {"a resumed run starting with many attacks",
         [](HudEnv& e) {
             GameManager& gm = e.gm();
             gm.max_attacks = 7;
             // The list is replaced whole, bypassing unlock_attack, and holds eight ids against a
             // max_attacks of 7. The parked attack is cleared with it, since vif is no longer
             // among the unlocked ones.
             gm.unlocked_attacks = {"etoile_filante", "paratonnerre", "projectile", "clone", "eclair", "cosmic",
                                    "gravitation", "alcoves"};
             gm.fusion_slot_attack.clear();
             gm.fusion_slot_active = false;
             gm.attack_chosen.emit();
         }},
        {"a run with fewer places",
         [](HudEnv& e) {
             GameManager& gm = e.gm();
             gm.max_attacks = 2;
             // Going from eight attacks to one checks that slots kept from the longer row stop
             // showing. The endergy entry has to go as well, while the absolute one stays
             // unlocked.
             gm.unlocked_attacks = {"projectile"};
             gm.has_fusion_slot = false;
             e.save().endergy_upgrades_unlocked = false;
             gm.attack_chosen.emit();
         }},
    };
    HudEnv kept;
    kept.save().endergy_upgrades_unlocked = false;
    kept.save().last_stand_ever_played = false;
    kept.open();
    for (const Pick& p : picks) {
        SCOPED_TRACE(p.what);
        p.take(kept);
        const std::string refilled = shown(kept);
        // A new environment for every step, so its HUD has been through none of the earlier
        // refills.
        HudEnv first;
        copy_state(kept, first);
        first.open();
        // The first copy gives the HUD the state to be built with; this one puts back whatever
        // opening the run changed, and the signal below makes it show.
        copy_state(kept, first);
        first.gm().attack_chosen.emit();
        const std::string made = shown(first);
        // Two texts without a single slot could also be equal, so a slot's type name has to appear
        // before the comparison means much.
        EXPECT_NE(refilled.find("Slot"), std::string::npos);
        EXPECT_EQ(refilled, made);
    }
}

TEST(HudKeptRows, RefilledBarButtonsOpenWhatTheyOpenedAndKeepTheirHandles) {
    HudEnv env;
    env.save().endergy_upgrades_unlocked = false;
    env.save().last_stand_ever_played = false;
    env.open();
    env.with_test_menus();
    Hud& hud = env.hud();
    // Taken before any pick, to compare with the HUD's own handle once the refills are done.
    const NodeRef<Button> entity = hud._nav_entity_btn;
    // Picks and unlocks refill the bar between the presses.
    env.gm().apply_tier_bonus("new_attack:nef");
    env.save().endergy_upgrades_unlocked = true;
    env.save().last_stand_ever_played = true;
    env.gm().boss_ability_unlocked.emit("t", "d");
    env.gm().apply_tier_bonus("new_attack:rebond");
    env.gm().apply_tier_bonus("fusion:nef_arme");
    env.step();
    EXPECT_EQ(hud._nav_entity_btn.get(), entity.get()) << "the bar's buttons are the ones first made";
    // Points at the HUD's handle instead of copying it, so the button is looked up when its case
    // runs.
    struct Case {
        NodeRef<Button>* button;
        int menu;
    };
    const Case cases[] = {{&hud._nav_entity_btn, MENU_ENTITY},
                          {&hud._nav_velk_btn, MENU_SHOP},
                          {&hud._nav_endergy_btn, MENU_ENDERGY},
                          {&hud._nav_absolute_btn, MENU_ABSOLUTE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        Button* b = c.button->get();
        ASSERT_NE(b, nullptr);
        // A click opens its menu once (one action per press) and lights the button; a second
        // click closes it.
        const Vec2 at = b->global_rect().center();
        for (bool down : {true, false}) env.input().dispatch(InputEvent::mouse_button(at, down));
        env.step();
        ASSERT_EQ(hud._get_active_menu(), c.menu);
        // The count would be 2 if press and release had each opened the menu. The cast holds
        // because with_test_menus makes every one of these menus a TestMenu.
        EXPECT_EQ(static_cast<TestMenu*>(hud.menu_of(c.menu).get())->opened, 1);
        EXPECT_EQ(b->style_normal.border_width[0], 2) << "the open menu's button is framed";
        for (bool down : {true, false}) env.input().dispatch(InputEvent::mouse_button(at, down));
        env.step();
        EXPECT_EQ(hud._get_active_menu(), MENU_NONE);
        EXPECT_EQ(b->style_normal.border_width[0], 0);
        // Another finger taps it while the first steers.
        if (c.menu != MENU_ABSOLUTE) {
            InputEvent tap;
            tap.type = InputEvent::Type::Touch;
            tap.pressed = true;
            // Finger 0 is the default, so 1 stands for a second finger on the screen.
            tap.finger = 1;
            tap.position = at;
            env.input().dispatch(tap);
            EXPECT_TRUE(tap.handled);
            EXPECT_EQ(hud._get_active_menu(), c.menu);
            // Leaves no menu open, so the next case's first click opens its menu instead of
            // meeting this one.
            hud._close_menus_silent();
            env.step();
        }
    }
    // The pad finds the refilled buttons by their keys, and a focused one keeps the focus
    // through a pick.
    PadInput& pad = env.services->get<PadInput>();
    ASSERT_TRUE(pad.focus_key(&hud, "nav_velk"));
    env.step();
    // Focus is put on the button node itself, so it outlasts the next pick only if the refill
    // leaves that node in place.
    env.gui().grab_focus(hud._nav_velk_btn.get());
    EXPECT_EQ(pad.focused_key(&hud), "nav_velk");
    env.gm().apply_tier_bonus("new_attack:aura");
    env.step();
    EXPECT_EQ(pad.focused_key(&hud), "nav_velk");
}

TEST(HudKeptRows, ABarBurstLeavesTheTreeAtItsEndAndTheNextOneStartsAfresh) {
    HudEnv env;
    env.open();
    Hud& hud = env.hud();
    // Counts only bursts that are direct children of the HUD, so one that has finished and been
    // taken out of the tree is not included.
    auto bursts = [&hud] {
        int n = 0;
        for (const auto& c : hud.children()) n += dynamic_cast<const BarBurstFx*>(c.get()) != nullptr;
        return n;
    };
    env.gm().tier_advanced.emit(2);
    EXPECT_EQ(bursts(), 1);
    env.run_for(0.5);
    env.gm().tier_advanced.emit(3);  // within the first one's second: both play
    EXPECT_EQ(bursts(), 2);
    // By now the first burst is 1.6 seconds old and the second 1.1, both past their second.
    env.run_for(1.1);
    EXPECT_EQ(bursts(), 0);
    // Started again, a kept burst plays its whole second from the bar, as a new one would.
    env.gm().tier_advanced.emit(4);
    ASSERT_EQ(bursts(), 1);
    const BarBurstFx* fx = nullptr;
    for (const auto& c : hud.children())
        if (auto* b = dynamic_cast<const BarBurstFx*>(c.get())) fx = b;
    ASSERT_NE(fx, nullptr);
    EXPECT_TRUE(fx->playing());
    EXPECT_EQ(fx->bar_origin.x, hud.tier_bar->global_rect().position.x);
    EXPECT_EQ(fx->bar_width, hud.tier_bar->global_rect().size.x);
    // Rounded to 54 frames, just short of the full second. A burst that carried on from its old
    // time would be gone already; the 12 frames after this bring it to 1.1 seconds and out of the
    // tree.
    env.run_for(0.9);
    EXPECT_EQ(bursts(), 1);
    env.run_for(0.2);
    EXPECT_EQ(bursts(), 0);
}
