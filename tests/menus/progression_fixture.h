#pragma once
// The progression menus over the game's services: opened as the hub opens them (alone on the
// screen, `in_game` off) or from the run HUD's menu bar, with taps, clicks and pad presses as a
// player makes them, and pictures for docs/.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/ui/containers.h"
#include "engine/ui/widgets.h"
#include "hud/hud_fixture.h"
#include "menus/progression_menus.h"
#include "rules/endergy_economy.h"
#include "rules/meta_rules.h"
#include "support/color_near.h"
#include "text/tr.h"
#include "ui/touch_scroll.h"
#include "ui/ui_utils.h"

namespace velk::test {

struct MenuEnv {
    HudEnv env;

    SaveManager& save() { return env.save(); }
    GameManager& gm() { return env.gm(); }
    Services& services() { return *env.services; }
    EndergyEconomy& economy() { return env.services->get<EndergyEconomy>(); }
    AbsoluteTree& tree() { return env.services->get<MetaRules>().meta().absolute; }
    const Tr& tr() { return env.services->get<Tr>(); }

    // A screen as the hub shows it: alone at the root, opened, laid out.
    template <class M>
    M& show(std::unique_ptr<M> m, int frames = 4) {
        M* raw = static_cast<M*>(env.tree.root()->add_child(std::move(m)));
        raw->open();
        env.step(frames);
        return *raw;
    }
    EndegyMenu& endergy(int frames = 4) { return show(make_endergy_menu(services()), frames); }
    AbsoluteMenu& absolute(int frames = 4) { return show(make_absolute_menu(services()), frames); }
    EndergyPurchasePopup& popup(int frames = 3) {
        auto p = make_endergy_purchase_popup(services());
        p->set_z_index(120);
        return show(std::move(p), frames);
    }

    static Vec2 centre(const Control* c) {
        const Rect r = c->global_rect();
        return r.position + r.size * 0.5;
    }
    void tap(Vec2 at) { env.tap(at); }
    void tap(const Control* c) { tap(centre(c)); }
    void click(Vec2 at) {
        env.input().dispatch(InputEvent::mouse_button(at, true));
        env.input().dispatch(InputEvent::mouse_button(at, false));
    }
    void click(const Control* c) { click(centre(c)); }

    // Every record of the first `pages` pages at its max.
    void finish_pages(int pages) {
        const EndergyPageTable& t = economy().endergy_pages();
        for (int p = 0; p < pages && p < t.page_count(); ++p)
            for (const EndergyUpgrade& up : t.page(p)) save().endergy_purchases[up.id] = up.max;
    }
    // Levels on page `page` worth at least `amount`, row after row.
    void spend_on_page(int page, int64_t amount) {
        for (const EndergyUpgrade& up : economy().endergy_pages().page(page)) {
            int64_t& n = save().endergy_purchases[up.id];
            while (amount > 0 && n < up.max) {
                ++n;
                amount -= up.cost;
            }
        }
    }
    void all_pages_half_bought() {
        const int last = economy().endergy_pages().page_count() - 1;
        finish_pages(last);
        spend_on_page(last, economy().get_endergy_page_total_cost(last) / 2);
    }
};

// The first label named `name` under `root`, or null.
inline Label* label_in(const Node* root, const std::string& name) {
    return root ? dynamic_cast<Label*>(root->find_child(name, true)) : nullptr;
}

}  // namespace velk::test
