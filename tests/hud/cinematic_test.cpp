// The final cinematic over a real run and HUD, stepped by fixed frames: the field before, during
// and after, the camera's pull-back, the popup, the credits (forced once, then offered), the
// thanks and the Within phase; and one frame of the credits kept in docs/.
#include <gtest/gtest.h>

#include "engine/media/display.h"
#include "hud/final_cinematic.h"
#include "hud/hud_fixture.h"
#include "run/player.h"
#include "text/text_fill.h"
#include "ui/ui_utils.h"

using namespace velk;
using velk::test::HudEnv;

namespace {

struct CinematicRun {
    HudEnv env;
    explicit CinematicRun(bool seen_before = false, bool radar = true) {
        env.save().has_seen_deus_cinematic = seen_before;
        if (radar) env.save().endergy_purchases["end_radar"] = 1;
        env.open();
        env.gm().player_invincible = true;
        // A busy field: creatures, shots, pickups of both kinds.
        RunScene& s = scene();
        s.pending_spawns = 12;
        env.run_for(1.0);
        s._spawn_mini_pickups(3);
        if (s._phase_bonuses.empty()) s._spawn_phase_bonuses();
        env.step();
    }
    RunScene& scene() { return env.scene(); }
    Hud& hud() { return env.hud(); }
    FinalCinematic* cin() { return env.hud().cinematic(); }
    RunCamera* camera() { return scene().player()->camera(); }
    bool bg_visible() {
        auto* near = dynamic_cast<CanvasItem*>(scene().get_node("Background"));
        auto* far = dynamic_cast<CanvasItem*>(scene().get_node("BackgroundLointain"));
        return near && far && near->is_visible() && far->is_visible();
    }
    int shots() { return static_cast<int>(scene().projectiles()->child_count()); }
    void press(NodeRef<Button>& b) {
        ASSERT_TRUE(b.valid());
        const Rect r = b->global_rect();
        env.tap(r.position + r.size * 0.5);
        env.step();
    }
    // Steps to `t` seconds after the start, checking that the game never pauses.
    double t = 0;
    void to(double when) {
        while (t + 1e-9 < when) {
            env.step();
            t += 1.0 / 60.0;
            ASSERT_FALSE(env.tree.is_paused()) << "paused at " << t;
        }
    }
    bool saved_seen() {
        env.save().flush();
        auto text = env.platform.data->read(
            env.services->os().dev_environment ? "save_data_editor.json" : "save_data.json");
        if (!text) return false;
        JsonParse p = parse_json(*text);
        return p && p.value->value("has_seen_deus_cinematic", false);
    }
};

}  // namespace

TEST(FinalCinematic, FirstCompletionTimeline) {
    CinematicRun r;
    RunScene& s = r.scene();
    GameManager& gm = r.env.gm();
    Player& p = *s.player();
    // Before.
    ASSERT_GT(s.live_enemy_count(), 0);
    ASSERT_GT(r.shots(), 0);
    ASSERT_FALSE(s._phase_bonuses.empty());
    ASSERT_FALSE(s._mini_pickups.empty());
    ASSERT_TRUE(s._bonus_arrows.valid());
    ASSERT_TRUE(r.bg_visible());
    const Vec2 zoom = r.camera()->zoom;
    gm.hold_active = gm.freeze_active = true;

    gm.deus_cinematic_started.emit();
    r.env.step();
    r.t = 1.0 / 60.0;
    const double clock = gm.run_time;
    // During: the field is emptied and stands still, the HUD steps aside, nothing pauses.
    EXPECT_EQ(s.live_enemy_count(), 0);
    EXPECT_EQ(r.shots(), 0);
    EXPECT_TRUE(s._phase_bonuses.empty());
    EXPECT_TRUE(s._mini_pickups.empty());
    EXPECT_FALSE(s._bonus_arrows->is_visible());
    EXPECT_FALSE(r.bg_visible());
    EXPECT_TRUE(s.game_over);
    EXPECT_FALSE(p.is_processing());
    EXPECT_FALSE(gm.hold_active || gm.freeze_active);
    EXPECT_FALSE(r.hud().base_control->is_visible());
    EXPECT_FALSE(r.hud().bestiary_panel->is_visible());
    for (auto& c : p.children()) {
        const bool keep =
            dynamic_cast<Camera2D*>(c.get()) || dynamic_cast<PlayerBodyLayer*>(c.get());
        auto* ci = dynamic_cast<CanvasItem*>(c.get());
        if (ci) {
            EXPECT_EQ(ci->is_visible(), keep) << c->name();
        }
    }
    const Color clear = r.env.services->get<Display>().clear_color();
    EXPECT_EQ(clear.r + clear.g + clear.b, 0.0);

    // The timeline, by fixed steps: stage, camera zoom as a share of the first, overlay.
    struct Step {
        double at;
        FinalCinematic::Stage stage;
        double zoom;  // negative: not checked
        bool overlay;
    };
    using S = FinalCinematic::Stage;
    const Step steps[] = {
        {1.45, S::Waiting, 1.0, false},
        {1.5 + 1.75, S::Dezoom, 0.525, false},  // half way on the sine curve
        {5.05, S::AfterDezoom, 0.05, false},
        {6.45, S::AfterDezoom, 0.05, false},
        {6.55, S::Popup, 0.05, true},
    };
    for (const Step& st : steps) {
        r.to(st.at);
        EXPECT_EQ(r.cin()->stage(), st.stage) << st.at;
        if (st.zoom >= 0) {
            EXPECT_NEAR(r.camera()->zoom.x / zoom.x, st.zoom, 0.02) << st.at;
        }
        EXPECT_EQ(r.cin()->_cin_overlay.valid(), st.overlay) << st.at;
        EXPECT_EQ(s.live_enemy_count(), 0) << st.at;
    }
    EXPECT_DOUBLE_EQ(gm.run_time, clock) << "the director's clock stands still";

    // "OK": the profile remembers the credits before they roll.
    EXPECT_FALSE(r.saved_seen());
    r.press(r.cin()->ok_button);
    EXPECT_TRUE(r.env.save().has_seen_deus_cinematic);
    EXPECT_TRUE(r.saved_seen());
    EXPECT_EQ(r.cin()->stage(), S::Credits);
    // Three blocks of 3 s each: faded in over 0.5 s, held 2 s, faded out.
    const double credits = r.t;
    struct Block {
        double at;
        size_t index;
        double alpha;
    };
    const Block blocks[] = {{0.25, 0, 0.5}, {1.5, 0, 1.0}, {2.75, 0, 0.5},
                            {3.25, 1, 0.5}, {4.5, 1, 1.0}, {7.5, 2, 1.0}};
    for (const Block& b : blocks) {
        r.to(credits + b.at);
        ASSERT_EQ(r.cin()->stage(), S::Credits) << b.at;
        EXPECT_EQ(r.cin()->credits_index, b.index) << b.at;
        ASSERT_TRUE(r.cin()->credits_block.valid());
        EXPECT_NEAR(r.cin()->credits_block->modulate.a, b.alpha, 0.05) << b.at;
    }
    r.to(credits + 9.05);
    EXPECT_EQ(r.cin()->stage(), S::Thanks);
    EXPECT_FALSE(r.cin()->credits_block.valid());

    // The thanks' "OK": the Within phase, the field shown again.
    r.press(r.cin()->ok_button);
    r.env.step();
    EXPECT_EQ(r.cin(), nullptr) << "off the HUD's stack, freed with its black layer";
    EXPECT_TRUE(gm.in_within_phase);
    EXPECT_FALSE(s.game_over);
    EXPECT_TRUE(p.is_processing());
    for (auto& c : p.children())
        if (auto* ci = dynamic_cast<CanvasItem*>(c.get())) {
            EXPECT_TRUE(ci->is_visible()) << c->name();
        }
    EXPECT_EQ(r.camera()->zoom, zoom);
    EXPECT_TRUE(r.bg_visible());
    EXPECT_TRUE(s._bonus_arrows->is_visible());
    EXPECT_TRUE(r.hud().base_control->is_visible());
    EXPECT_TRUE(r.hud().bestiary_panel->is_visible());
    EXPECT_EQ(r.hud().tier_label->text, fill(r.hud().t("WITHIN_TIER_FMT"), {gm.within_wave}));
    // What is not given back: the pickups.
    EXPECT_TRUE(s._phase_bonuses.empty());
    EXPECT_TRUE(s._mini_pickups.empty());
    // The run goes on: its clock moves and creatures come back.
    r.env.run_for(1.0);
    EXPECT_GT(gm.run_time, clock);
    EXPECT_GT(s.live_enemy_count(), 0);
}

TEST(FinalCinematic, LaterCompletionsOfferTheCredits) {
    for (bool watch : {false, true}) {
        CinematicRun r(true);
        r.env.gm().deus_cinematic_started.emit();
        r.to(6.6);
        r.press(r.cin()->ok_button);
        ASSERT_EQ(r.cin()->stage(), FinalCinematic::Stage::Choice);
        EXPECT_TRUE(r.cin()->watch_button.valid());
        EXPECT_TRUE(r.cin()->skip_button.valid());
        if (!watch) {
            r.press(r.cin()->skip_button);
            r.env.step();
            EXPECT_EQ(r.cin(), nullptr);
            EXPECT_TRUE(r.env.gm().in_within_phase);
            continue;
        }
        r.press(r.cin()->watch_button);
        EXPECT_EQ(r.cin()->stage(), FinalCinematic::Stage::Credits);
        EXPECT_FALSE(r.cin()->skip_button.valid());
        const double start = r.t;
        r.to(start + 9.05);
        ASSERT_EQ(r.cin()->stage(), FinalCinematic::Stage::Thanks);
        r.press(r.cin()->ok_button);
        EXPECT_TRUE(r.env.gm().in_within_phase);
    }
}

TEST(FinalCinematic, WithoutACameraThePopupComesAfterTheFirstWait) {
    CinematicRun r(false, false);
    Player& p = *r.scene().player();
    // The camera leaves the figure; it is kept alive for the scene, which still reads it.
    std::unique_ptr<Node> cam = p.remove_child(p.camera());
    r.env.gm().deus_cinematic_started.emit();
    r.to(1.45);
    EXPECT_FALSE(r.cin()->_cin_overlay.valid());
    r.to(1.55);
    EXPECT_EQ(r.cin()->stage(), FinalCinematic::Stage::Popup);
    EXPECT_TRUE(r.cin()->_cin_overlay.valid());
    EXPECT_FALSE(r.scene()._bonus_arrows.valid());  // a profile without the radar
    r.press(r.cin()->ok_button);
    r.to(r.t + 9.05);
    r.press(r.cin()->ok_button);
    EXPECT_TRUE(r.env.gm().in_within_phase);
    p.add_child(std::move(cam));
}

TEST(FinalCinematic, TheButtonsAnswerTheKeyboardAndThePad) {
    struct Case {
        const char* what;
        InputEvent ev;
    };
    const Case cases[] = {{"Enter", InputEvent::key_event(keys::RETURN, true)},
                          {"pad A", InputEvent::pad_button_event(0, PadButton::A, true)}};
    for (const Case& c : cases) {
        CinematicRun r(true);
        r.env.gm().deus_cinematic_started.emit();
        // The device is in use from the start (a pad press switches the pad's mode on).
        r.env.input().dispatch(InputEvent::pad_button_event(0, PadButton::B, true));
        r.env.input().dispatch(InputEvent::pad_button_event(0, PadButton::B, false));
        r.to(7.5);
        ASSERT_EQ(r.cin()->stage(), FinalCinematic::Stage::Popup);
        r.env.input().dispatch(c.ev);
        r.env.step();
        EXPECT_EQ(r.cin()->stage(), FinalCinematic::Stage::Choice) << c.what;
        // Then "Skip" by touch.
        r.press(r.cin()->skip_button);
        EXPECT_TRUE(r.env.gm().in_within_phase) << c.what;
    }
}

TEST(FinalCinematicScreenshot, TheStudioLogoOfTheCredits) {
    CinematicRun r;
    r.env.gm().deus_cinematic_started.emit();
    r.to(6.6);
    r.press(r.cin()->ok_button);
    const double start = r.t;
    r.to(start + 7.5);
    ASSERT_EQ(r.cin()->credits_index, 2u);
    const std::string path = std::string(VELK_SOURCE_DIR) + "/docs/cinematic-credits.png";
    PixelImage img = r.env.shot(path);
    ASSERT_FALSE(img.empty());
    auto* k = dynamic_cast<Control*>(r.cin()->credits_block->get_node("Column/Logo/Initial"));
    auto* rest = dynamic_cast<Control*>(r.cin()->credits_block->get_node("Column/Logo/Rest"));
    ASSERT_NE(k, nullptr);
    ASSERT_NE(rest, nullptr);
    auto count = [&](const Rect& rc, auto pred) {
        int n = 0;
        for (int y = int(rc.position.y); y < int(rc.position.y + rc.size.y); ++y)
            for (int x = int(rc.position.x); x < int(rc.position.x + rc.size.x); ++x)
                n += pred(img.at(x, y));
        return n;
    };
    const Color Y = UIUtils::YELLOW;
    EXPECT_GT(count(k->global_rect(),
                    [&](Color c) {
                        return std::abs(c.r - Y.r) < 0.1 && std::abs(c.g - Y.g) < 0.1 &&
                               std::abs(c.b - Y.b) < 0.1;
                    }),
              40);
    EXPECT_GT(
        count(rest->global_rect(), [](Color c) { return c.r > 0.9 && c.g > 0.9 && c.b > 0.9; }),
        80);
    // Black everywhere else: the corners and the HUD's place.
    for (auto [x, y] : {std::pair{4, 4}, {img.width - 5, 30}, {20, img.height - 20}})
        EXPECT_LT(img.at(x, y).r + img.at(x, y).g + img.at(x, y).b, 0.05);
}
