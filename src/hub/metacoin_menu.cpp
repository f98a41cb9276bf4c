/*
 * Runs the metacoin shop: the balance counter on the hub, the shop popup and the information popup
 * of the balance alteration. The shop's state is first read into RowPlan values, which make_row
 * then turns into widgets, so the rules of each upgrade stay apart from the layout. A purchase
 * calls the plan's buy function, and on_bought then refreshes the counter and builds the popup
 * anew, which is how levels, costs and disabled buttons follow the new balance. The hub and the
 * widgets are held through references that can turn null, so they are tested at each use. The
 * scroll position is carried from one build of the list to the next.
 */
#include "hub/metacoin_menu.h"

#include <algorithm>
#include <cmath>

#include "engine/media/canvas.h"
#include "engine/media/fonts.h"
#include "engine/media/input.h"
#include "engine/media/texture.h"
#include "engine/resources.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/ui/widgets.h"
#include "profile/save_manager.h"
#include "rules/attack_catalogue.h"
#include "rules/game_manager.h"
#include "rules/meta_metacoins.h"
#include "rules/meta_rules.h"
#include "rules/tier_bonus_offers.h"
#include "text/text_fill.h"
#include "ui/audio_manager.h"
#include "ui/touch_scroll.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {

constexpr Color ROW_GREY{0.65, 0.65, 0.65, 1};
// The diamond sign that coins() puts after an amount.
const std::string COIN = "\u25c8";

// The counter's balance: the button's text, drawn with a black outline so it reads over any
// part of the background.
class CoinCounterButton : public Button {
public:
    CoinCounterButton(std::string text, std::string name) : Button(std::move(text), std::move(name)) {}

protected:
    void _draw_control(Canvas& canvas) override {
        Fonts* f = fonts();
        // With no fonts at hand the text cannot be measured, so the plain button drawing takes
        // over.
        if (!f) return Button::_draw_control(canvas);
        TextStyle style;
        style.size = font_size;
        style.color = current_font_color();
        style.outline_size = 4;
        style.outline_color = {0, 0, 0, 1};
        const double w = f->width(text, font_size);
        const double ascent = f->ascent(font_size), descent = f->descent(font_size);
        // The y value is the text's baseline, placed so that ascent and descent together are
        // centred. With a height of 30, an ascent of 14 and a descent of 4 the baseline is (30 +
        // 14 - 4) / 2 = 20, and the text spans 6 to 24. The floor keeps the text on whole pixels.
        canvas.draw_string(text, {std::floor((size().x - w) / 2),
                                  std::floor((size().y + ascent - descent) / 2)},
                           style);
    }
};

// Rounding absorbs the small error std::pow may leave, so a base of 2 and an exponent of 3 print
// as 8.
std::string pow_text(int base, int64_t exp) {
    return std::to_string(static_cast<int64_t>(std::llround(std::pow(double(base), double(exp)))));
}

}  // namespace

// The save and game managers are fetched as required services, while MetaRules may be absent,
// which leaves the menu without a shop. shop_ points into the MetaRules object, so that object
// must outlive this menu and the buy functions in its rows.
MetacoinMenu::MetacoinMenu(HubPort& hub, Hooks hooks)
    : hub_(hub),
      hooks_(std::move(hooks)),
      services_(hub.services()),
      save_(hub.services().get<SaveManager>()),
      gm_(hub.services().get<GameManager>()) {
    if (auto* meta = services_.find<MetaRules>()) shop_ = &meta->meta().metacoins;
}

MetacoinMenu::~MetacoinMenu() = default;

// Once the hub is gone the key stands in for the text.
std::string MetacoinMenu::t(const std::string& key) const {
    const HubPort* hub = hub_.get();
    return hub ? hub->t_key(key) : key;
}

// ---------------------------------------------------------------------------------------------
// Text helpers

std::string MetacoinMenu::coins(int64_t amount) { return std::to_string(amount) + " " + COIN; }

std::string MetacoinMenu::_metacoin_fmt_value(double v) {
    const double f = std::floor(v);
    // The tolerance grows with the value, so that rounding noise from a multiplication does not
    // bring out a decimal: 12.00005 prints as 12, while 12.34 prints as 12.3.
    if (std::abs(v - f) <= 1e-5 * std::max(1.0, std::abs(v)))
        return std::to_string(static_cast<int64_t>(f));
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

std::string MetacoinMenu::_metacoin_mults_txt(std::span<const double> mults) {
    std::string out;
    for (double m : mults) {
        // The text is empty only before the first entry, so the separator goes between entries and
        // never in front. An empty table gives an empty string.
        if (!out.empty()) out += " / ";
        out += "x" + fmt_pct_short(m);
    }
    return out;
}

std::string MetacoinMenu::_metacoin_pcts_txt(std::span<const double> chances) {
    std::string out;
    for (double c : chances) {
        if (!out.empty()) out += " / ";
        // The chances are fractions of 1 and are rounded to whole percents: 0.125 gives 13%.
        out += std::to_string(static_cast<int64_t>(std::llround(c * 100.0))) + "%";
    }
    return out;
}

std::string MetacoinMenu::level_line(int64_t level, int64_t levels, const std::string& next) const {
    std::string line = fill(t("METACOIN_LEVEL_FMT"), {level, levels});
    // At the top level the arrow and the next value are left out. Callers rely on this: they pass
    // a preview in any case, and at the top it is only a clamped or extrapolated value.
    if (level < levels) line += "  \u2192 " + next;
    return line;
}

// ---------------------------------------------------------------------------------------------
// Rows

MetacoinMenu::RowPlan MetacoinMenu::stat_row(std::string_view bonus_id) const {
    RowPlan r;
    r.id = std::string(bonus_id);
    // Without a shop the plan carries just its id, and buy stays empty; the button handler tests
    // for that.
    if (!shop_) return r;
    double base = 0;
    for (const StatBase& b : METACOIN_BASES)
        if (b.id == bonus_id) base = b.base_pct;
    std::string name_key;
    for (const TierBonusRecord& rec : all_tier_bonuses())
        if (rec.id == bonus_id) name_key = std::string(rec.name_key);
    const int64_t level = shop_->get_metacoin_level(bonus_id);
    const double inc = shop_->metacoin_increment(bonus_id);
    // An id that is missing from METACOIN_BASES keeps a base of 0, and one missing from the tier
    // bonuses keeps an empty name key.
    r.title = t(name_key) + "  " + _metacoin_fmt_value(base * shop_->metacoin_mult(bonus_id)) + "%";
    // The preview is linear in the level and does not compound. With a base of 10, an increment of
    // 0.5 and level 2 owned, it shows 10 * (1 + 0.5 * 3) = 25%.
    r.level_line = level_line(level, STAT_LEVELS,
                              _metacoin_fmt_value(base * (1.0 + inc * double(level + 1))) + "%");
    r.cost = shop_->get_metacoin_upgrade_cost(bonus_id);
    // The buy function captures copies, neither the menu nor the plan, because the plan is copied
    // and moved on while the function lives inside it.
    MetacoinShop* shop = shop_;
    const std::string id = r.id;
    r.buy = [shop, id] { return shop->buy_metacoin_upgrade(id); };
    return r;
}

// Fills in the texts, cost and purchase of one upgrade that has its own rules. The helper lambdas
// come first, then one branch for each id. An unknown id, or a missing shop, gives a plan with
// nothing but the id. A field that a branch leaves empty has no label in make_row.
MetacoinMenu::RowPlan MetacoinMenu::named_row(std::string_view id) const {
    RowPlan r;
    r.id = std::string(id);
    MetacoinShop* s = shop_;
    if (!s) return r;
    auto f = [](double v) { return fmt_pct_short(v); };
    auto title_plus = [&](const std::string& key, const std::string& addition) {
        r.title = t(key) + (addition.empty() ? "" : "  " + addition);
    };
    // M: the owned level's value, or the first level's at level 0.
    auto owned = [](std::span<const double> table, int64_t level) {
        // Entry 0 belongs to level 1, hence the shift: level 3 reads index 2, and level 0 is
        // clamped to index 0. The table must not be empty, since the upper bound would then fall
        // below the lower one.
        return table[size_t(std::clamp<int64_t>(level - 1, 0, int64_t(table.size()) - 1))];
    };
    // The same layout makes the owned level the index of the next one: at level 2, index 2 holds
    // the value of level 3. At the top level the index is clamped to the last entry, which
    // level_line then leaves out. The table's type is left open because the reactor's table does
    // not hold doubles.
    auto next = [](auto table, int64_t level) {
        return table[size_t(std::clamp<int64_t>(level, 0, int64_t(table.size()) - 1))];
    };
    if (id == "hell_drop") {
        const int64_t L = s->get_metacoin_hell_drop_level(), N = METACOIN_HELL_DROP_COSTS.size();
        const double M = owned(METACOIN_HELL_DROP_MULTS, L);
        title_plus("METACOIN_HELL_DROP", L > 0 ? "x" + f(M) : "");
        r.level_line = level_line(L, N, "x" + f(next(METACOIN_HELL_DROP_MULTS, L)));
        r.desc = fill(t("METACOIN_HELL_DROP_DESC"), {f(M)});
        r.cost = s->get_metacoin_hell_drop_cost();
        r.buy = [s] { return s->buy_metacoin_hell_drop(); };
    } else if (id == "flat_drop") {
        const int64_t L = s->get_metacoin_flat_drop_level(), N = METACOIN_FLAT_DROP_COSTS.size();
        // The level is itself the number of coins added, so no table is read: level 3 shows +3 and
        // previews +4. The description speaks of at least 1, so that at level 0 it tells what the
        // first purchase brings.
        title_plus("METACOIN_FLAT_DROP", L > 0 ? "+" + coins(L) : "");
        r.level_line = level_line(L, N, "+" + coins(L + 1));
        r.desc = fill(t("METACOIN_FLAT_DROP_DESC"), {std::max<int64_t>(L, 1)});
        r.cost = s->get_metacoin_flat_drop_cost();
        r.buy = [s] { return s->buy_metacoin_flat_drop(); };
    } else if (id == "explo_pickup") {
        const int64_t L = s->get_metacoin_explo_level(), N = METACOIN_EXPLO_COSTS.size();
        const double M = owned(METACOIN_EXPLO_MULTS, L);
        title_plus("METACOIN_EXPLO", L > 0 ? "x" + f(M) : "");
        r.level_line = level_line(L, N, "x" + f(next(METACOIN_EXPLO_MULTS, L)));
        r.desc = fill(t("METACOIN_EXPLO_DESC"), {f(M)});
        r.cost = s->get_metacoin_explo_cost();
        r.buy = [s] { return s->buy_metacoin_explo(); };
    } else if (id == "loot_link") {
        const int64_t L = s->get_metacoin_loot_link_level();
        // The row counts stages from 1: level 0 shows stage 1, and level 1 or more shows stage 2
        // with the second description. No level line is set, so the row has none.
        const int64_t S = std::min<int64_t>(L + 1, 2);
        title_plus("METACOIN_LOOT_LINK", fill(t("METACOIN_LV_FMT"), {S}));
        r.desc = t(S == 1 ? "METACOIN_LOOT_LINK_DESC_1" : "METACOIN_LOOT_LINK_DESC_2");
        r.cost = s->get_metacoin_loot_link_cost();
        r.buy = [s] { return s->buy_metacoin_loot_link(); };
    } else if (id == "abs_gain") {
        const int64_t L = s->get_metacoin_abs_gain_level(), N = METACOIN_ABS_GAIN_COSTS.size();
        // The current factor comes from the shop and the preview doubles it, so x4 is followed by
        // x8. This holds only while each level doubles the factor.
        const int64_t C = static_cast<int64_t>(std::llround(s->get_metacoin_absolute_mult()));
        title_plus("METACOIN_ABS_GAIN", "x" + std::to_string(C));
        r.level_line = level_line(L, N, "x" + std::to_string(2 * C));
        r.desc = t("METACOIN_ABS_GAIN_DESC");
        r.cost = s->get_metacoin_abs_gain_cost();
        r.buy = [s] { return s->buy_metacoin_abs_gain(); };
    } else if (id == "endergy_gain") {
        const int64_t L = s->get_metacoin_endergy_gain_level();
        const int64_t N = METACOIN_ENDERGY_GAIN_COSTS.size();
        const double P = s->get_metacoin_endergy_gain_pct();
        // At level 0 the description uses the first level's percent instead of the owned one. The
        // hint after it states twice that figure: 5 in the first text gives 10 in the second.
        const double Q = L > 0 ? P : METACOIN_ENDERGY_GAIN_PCTS[0];
        title_plus("METACOIN_ENDERGY_GAIN", L > 0 ? "+" + f(P) + "%" : "");
        r.level_line = level_line(L, N, "+" + f(next(METACOIN_ENDERGY_GAIN_PCTS, L)) + "%");
        r.desc = fill(t("METACOIN_ENDERGY_GAIN_DESC"), {f(Q)}) + " " +
                 fill(t("METACOIN_ENDERGY_GAIN_X2_HINT"), {f(2 * Q)});
        r.cost = s->get_metacoin_endergy_gain_cost();
        r.buy = [s] { return s->buy_metacoin_endergy_gain(); };
    } else if (id == "overall_chance") {
        const int64_t L = s->get_metacoin_overall_level(), N = METACOIN_OVERALL_COSTS.size();
        // Each level doubles the chance: level 3 shows x8 and previews x16. At level 0 the title
        // carries no factor.
        title_plus("METACOIN_OVERALL", L > 0 ? "x" + pow_text(2, L) : "");
        r.level_line = level_line(L, N, "x" + pow_text(2, L + 1));
        r.desc = t("METACOIN_OVERALL_DESC");
        r.cost = s->get_metacoin_overall_cost();
        r.buy = [s] { return s->buy_metacoin_overall(); };
    } else if (id == "balance_alter") {
        const int64_t L = s->get_metacoin_balance_level(), N = METACOIN_BALANCE_COSTS.size();
        // Two factors grow side by side, powers of 2 and of 3: level 2 shows x4/x9 and previews
        // x8/x27. The information popup shows the first for normal fusions and the second for weak
        // ones, so both places must keep the same powers.
        title_plus("METACOIN_BALANCE",
                   L > 0 ? "x" + pow_text(2, L) + "/x" + pow_text(3, L) : "");
        r.level_line = level_line(L, N, "x" + pow_text(2, L + 1) + "/x" + pow_text(3, L + 1));
        r.desc = t("METACOIN_BALANCE_DESC");
        r.title_yellow = L >= N;
        // A lock adds a line and disables the button, while the level, cost and description stay
        // visible.
        r.locked = s->is_metacoin_balance_locked();
        if (r.locked) r.lock_line = t("METACOIN_BALANCE_LOCKED");
        r.info_button = true;
        r.cost = s->get_metacoin_balance_cost();
        r.buy = [s] { return s->buy_metacoin_balance(); };
    } else if (id == "endergy_flux") {
        const int64_t L = s->get_metacoin_endergy_flux_level();
        // This row and the four after it show the shop's current value even at level 0.
        title_plus("METACOIN_ENDERGY_FLUX", "x" + f(s->get_metacoin_endergy_flux_mult()));
        r.level_line = level_line(L, METACOIN_ENDERGY_FLUX_COSTS.size(),
                                  "x" + f(next(METACOIN_ENDERGY_FLUX_MULTS, L)));
        r.desc = fill(t("METACOIN_ENDERGY_FLUX_DESC"), {_metacoin_mults_txt(METACOIN_ENDERGY_FLUX_MULTS)});
        r.cost = s->get_metacoin_endergy_flux_cost();
        r.buy = [s] { return s->buy_metacoin_endergy_flux(); };
        // The flag does two things: it places the row under the alterations header and makes a
        // purchase call on_alteration_bought.
        r.alteration = true;
    } else if (id == "crit_cap") {
        const int64_t L = s->get_metacoin_crit_cap_level();
        title_plus("METACOIN_CRIT_CAP",
                   std::to_string(static_cast<int64_t>(s->get_crit_cap())) + "%");
        // The preview is one fixed value, the raised cap, whatever the level is.
        r.level_line = level_line(L, METACOIN_CRIT_CAP_COSTS.size(),
                                  std::to_string(static_cast<int64_t>(CRIT_CAP_OVERCRIT)) + "%");
        r.desc = fill(t("METACOIN_CRIT_CAP_DESC"),
                      {static_cast<int64_t>(CRIT_CAP_OVERCRIT), static_cast<int64_t>(CRIT_CAP_BASE)});
        r.cost = s->get_metacoin_crit_cap_cost();
        r.buy = [s] { return s->buy_metacoin_crit_cap(); };
        r.alteration = true;
    } else if (id == "endergy_reactor") {
        const int64_t L = s->get_metacoin_endergy_reactor_level();
        title_plus("METACOIN_ENDERGY_REACTOR",
                   "x" + std::to_string(s->get_metacoin_endergy_reactor_mult()));
        r.level_line = level_line(L, METACOIN_ENDERGY_REACTOR_COSTS.size(),
                                  "x" + std::to_string(next(METACOIN_ENDERGY_REACTOR_MULTS, L)));
        // The copy turns the entries into doubles, the element type that _metacoin_mults_txt
        // takes.
        std::vector<double> mults(METACOIN_ENDERGY_REACTOR_MULTS.begin(),
                                  METACOIN_ENDERGY_REACTOR_MULTS.end());
        r.desc = fill(t("METACOIN_ENDERGY_REACTOR_DESC"), {_metacoin_mults_txt(mults)});
        r.cost = s->get_metacoin_endergy_reactor_cost();
        r.buy = [s] { return s->buy_metacoin_endergy_reactor(); };
        r.alteration = true;
    } else if (id == "metacoin_dividend") {
        const int64_t L = s->get_metacoin_dividend_level();
        title_plus("METACOIN_DIVIDEND", "x" + f(s->get_metacoin_dividend_mult()));
        r.level_line = level_line(L, METACOIN_DIVIDEND_COSTS.size(),
                                  "x" + f(next(METACOIN_DIVIDEND_MULTS, L)));
        r.desc = fill(t("METACOIN_DIVIDEND_DESC"), {_metacoin_mults_txt(METACOIN_DIVIDEND_MULTS)});
        r.cost = s->get_metacoin_dividend_cost();
        r.buy = [s] { return s->buy_metacoin_dividend(); };
        r.alteration = true;
    } else if (id == "tier_echo") {
        const int64_t L = s->get_metacoin_tier_echo_level();
        // Rounds just as _metacoin_pcts_txt does, so the title, the preview and the description
        // agree on the same chance.
        auto pct = [](double c) { return std::to_string(static_cast<int64_t>(std::llround(c * 100))) + "%"; };
        title_plus("METACOIN_TIER_ECHO", pct(s->get_metacoin_tier_echo_chance()));
        r.level_line = level_line(L, METACOIN_TIER_ECHO_COSTS.size(),
                                  pct(next(METACOIN_TIER_ECHO_CHANCES, L)));
        r.desc = fill(t("METACOIN_TIER_ECHO_DESC"), {_metacoin_pcts_txt(METACOIN_TIER_ECHO_CHANCES)});
        r.cost = s->get_metacoin_tier_echo_cost();
        r.buy = [s] { return s->buy_metacoin_tier_echo(); };
        r.alteration = true;
    }
    return r;
}

std::vector<MetacoinMenu::RowPlan> MetacoinMenu::row_plans() const {
    std::vector<RowPlan> rows;
    // The order here is the order on screen. The alteration rows must stay together at the end,
    // because the menu puts their header in front of the first one and would list any later plain
    // row under it.
    for (std::string_view id : METACOIN_UPGRADABLE) rows.push_back(stat_row(id));
    for (const char* id : {"hell_drop", "flat_drop", "explo_pickup", "loot_link", "abs_gain",
                           "endergy_gain", "overall_chance", "balance_alter"})
        rows.push_back(named_row(id));
    // Until the alterations are unlocked their rows are not planned at all, so buy_button finds
    // nothing for their ids.
    if (shop_ && shop_->code_alterations_unlocked())
        for (const char* id :
             {"endergy_flux", "crit_cap", "endergy_reactor", "metacoin_dividend", "tier_echo"})
            rows.push_back(named_row(id));
    return rows;
}

// Builds one row as a free-standing panel that the caller adds to the list. The names Row_ plus
// the id and Buy are what buy_button searches for, so they must change together.
std::unique_ptr<Control> MetacoinMenu::make_row(const RowPlan& plan) {
    auto panel = std::make_unique<PanelContainer>("Row_" + plan.id);
    panel->style.bg_color = {1, 1, 1, 0.06};
    panel->style.set_border_width_all(1);
    panel->style.border_color = UIUtils::YELLOW;
    panel->style.set_corner_radius_all(6);
    panel->style.set_content_margin_all(8);
    panel->mouse_filter = MouseFilter::Ignore;
    panel->size_flags_horizontal = SIZE_EXPAND_FILL;
    auto* line = panel->add<HBoxContainer>("Line");
    line->separation = 10;
    line->mouse_filter = MouseFilter::Ignore;
    auto* info = line->add<VBoxContainer>("Info");
    info->separation = 2;
    info->size_flags_horizontal = SIZE_EXPAND_FILL;
    info->mouse_filter = MouseFilter::Ignore;
    UIUtils::add_label(info, "Title", plan.title, 15,
                       plan.title_yellow ? UIUtils::YELLOW : Color{1, 1, 1, 1});
    // Empty texts get no label, which avoids blank lines in the rows that lack a level,
    // description or lock text.
    if (!plan.level_line.empty()) UIUtils::add_label(info, "Level", plan.level_line, 12, ROW_GREY);
    auto wrapped = [&](const std::string& name, const std::string& text, double size) {
        Label* l = UIUtils::add_label(info, name, text, size, ROW_GREY);
        l->autowrap = Autowrap::Smart;
        l->size_flags_horizontal = SIZE_EXPAND_FILL;
    };
    if (!plan.desc.empty()) wrapped("Desc", plan.desc, 12);
    if (!plan.lock_line.empty()) wrapped("Locked", plan.lock_line, 11);
    const UIUtils& ui = services_.get<UIUtils>();
    if (plan.info_button) {
        auto b = ui.make_button(t("METACOIN_BALANCE_INFO"), {160, 32}, 12);
        b->set_name("BalanceInfo");
        b->size_flags_horizontal = SIZE_SHRINK_BEGIN;
        // The button is moved into the tree first, and the handler is then connected through the
        // plain pointer that add_child returns. Tied to the button's own lifetime, the connection
        // ends with it.
        auto* raw = static_cast<Button*>(info->add_child(std::move(b)));
        raw->pressed.connect(raw->lifetime(), [this] { _show_metacoin_balance_menu(); });
    }
    // A negative cost means there is no further level to buy. The text then says so instead of
    // showing a price, and the button is disabled.
    auto buy = ui.make_button(plan.cost < 0 ? t("METACOIN_MAX") : coins(plan.cost), {84, 40}, 14);
    buy->set_name("Buy");
    buy->size_flags_vertical = SIZE_SHRINK_CENTER;
    // Worked out once, when the row is built. A purchase in one row can put another out of reach,
    // which is why on_bought rebuilds them all.
    buy->disabled = plan.cost < 0 || plan.locked || save_.metacoins < plan.cost;
    auto* raw = static_cast<Button*>(line->add_child(std::move(buy)));
    raw->set_meta("metacoin_row", plan.id);
    // The plan is captured by value because the list it comes from is gone once the menu has been
    // built. buy decides for itself whether the purchase goes through; when it returns false,
    // nothing on screen changes.
    raw->pressed.connect(raw->lifetime(), [this, plan] {
        if (plan.buy && plan.buy()) on_bought(plan);
    });
    return panel;
}

// Runs after a successful purchase, when the saved balance has already changed. The rebuild comes
// last because plan lives in the handler of the pressed button, which belongs to the popup being
// replaced.
void MetacoinMenu::on_bought(const RowPlan& plan) {
    if (auto* audio = services_.find<AudioManager>()) audio->play_sfx("pickup", 1.0, 0.0);
    if (Label* l = _balance_label.get()) l->text = coins(save_.metacoins);
    _refresh_metacoin_counter();
    // The callback comes before the rebuild, so the new rows already reflect whatever it changes.
    if (plan.alteration && on_alteration_bought) on_alteration_bought();
    _show_metacoin_menu();
}

Button* MetacoinMenu::buy_button(const std::string& id) const {
    // Gives null when no list is open, when the row was not planned or when the node found is not
    // a button.
    ScrollContainer* scroll = _metacoin_scroll.get();
    if (!scroll) return nullptr;
    Node* row = scroll->find_child("Row_" + id, true);
    return row ? dynamic_cast<Button*>(row->find_child("Buy", true)) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Counter

void MetacoinMenu::_build_metacoin_counter() {
    if (!shop_) return;
    // Before the unlock the counter is left out only while the balance is zero; coins already held
    // bring it up.
    if (!shop_->metacoins_unlocked() && save_.metacoins <= 0) return;
    Control* area = hooks_.entity_area ? hooks_.entity_area() : nullptr;
    if (!area) return;
    auto* panel = area->add<PanelContainer>("MetacoinPanel");
    panel->style.bg_color = {1, 1, 1, 0.1};
    panel->style.set_corner_radius_all(6);
    panel->style.content_margin = {8, 2, 8, 2};
    panel->mouse_filter = MouseFilter::Ignore;
    // Both anchors sit on the area's lower edge, so the negative offsets measure upwards: the
    // panel ends COUNTER_BOTTOM above that edge and is COUNTER_H tall.
    panel->anchor_top = panel->anchor_bottom = 1.0;
    panel->offset_bottom = -COUNTER_BOTTOM;
    panel->offset_top = -COUNTER_BOTTOM - COUNTER_H;
    auto* btn = panel->add<CoinCounterButton>(coins(save_.metacoins), "MetacoinBtn");
    btn->flat = true;
    btn->style_normal = btn->style_hover = btn->style_pressed = StyleBoxFlat::make_empty();
    btn->font_size = COUNTER_FONT;
    btn->font_color = UIUtils::YELLOW;
    btn->font_hover_color = btn->font_pressed_color = {1, 1, 1, 1};
    btn->focus_mode = FocusMode::All;
    btn->pressed.connect(btn->lifetime(), [this] { _show_metacoin_menu(); });
    // Both references must be set before the centring call, which reads the panel and the button
    // through them.
    _metacoin_panel = panel;
    _metacoin_btn = btn;
    _center_metacoin_panel(COUNTER_CENTER_X);
    // The counter can be built more than once, but the signal is connected once, or each change
    // would refresh it several times over. The handler looks the button up when it runs, so it
    // reaches the latest one.
    if (!counter_connected_) {
        counter_connected_ = true;
        gm_.metacoins_changed.connect(life_, [this] { _refresh_metacoin_counter(); });
    }
}

void MetacoinMenu::_center_metacoin_panel(double center_x) {
    Control* panel = _metacoin_panel.get();
    Button* btn = _metacoin_btn.get();
    if (!panel || !btn) return;
    // A rough width of 0.55 of the font size for each byte of text, used only while the button has
    // no fonts to measure with.
    double text_w = double(btn->text.size()) * COUNTER_FONT * 0.55;
    if (Fonts* f = btn->fonts()) text_w = f->width(btn->text, COUNTER_FONT);
    const double w = std::max(COUNTER_MIN_W, text_w + 24.0);
    // A long balance grows the panel to the right once its left edge would reach the margin, so
    // no digit is cut by the screen's edge.
    const double left = std::max(COUNTER_MARGIN, center_x - w / 2.0);
    // For a centre of 60, a width of 120 and a margin of 8, the centred left edge would be 0; it
    // becomes 8, and the right edge moves to 128.
    panel->offset_left = left;
    panel->offset_right = left + w;
}

void MetacoinMenu::_refresh_metacoin_counter() {
    Button* btn = _metacoin_btn.get();
    if (!btn) return;
    btn->text = coins(save_.metacoins);
    // The width depends on the text, so the panel is placed again after each change of the
    // balance.
    _center_metacoin_panel(COUNTER_CENTER_X);
}

// ---------------------------------------------------------------------------------------------
// Menu

void MetacoinMenu::_show_metacoin_menu() {
    // Picks the scroll position for the new list. The saved one, left by the balance popup, is
    // cleared as it is read, so it serves one opening. If a list is still open, as after a
    // purchase, its live position wins. A list already queued for deletion does not count. This
    // must run before _make_popup and before _metacoin_scroll is pointed at the new list, or the
    // old position could no longer be read.
    int restore = _metacoin_scroll_saved;
    _metacoin_scroll_saved = 0;
    if (ScrollContainer* open = _metacoin_scroll.get(); open && !open->has_queued_ancestor())
        restore = open->scroll_vertical();
    HubPort* hub = hub_.get();
    if (!hub) return;
    VBoxContainer* col = hub->_make_popup(t("METACOIN_MENU_TITLE"));
    Label* balance = UIUtils::add_label(col, "Balance", coins(save_.metacoins), 20, UIUtils::YELLOW);
    balance->horizontal_alignment = HAlign::Center;
    // Kept so that on_bought can update the balance in the popup.
    _balance_label = balance;
    Label* desc = UIUtils::add_label(col, "Desc", t("METACOIN_MENU_DESC"), 13, UIUtils::LIGHT_TEXT);
    desc->horizontal_alignment = HAlign::Center;
    desc->autowrap = Autowrap::Smart;
    desc->size_flags_horizontal = SIZE_SHRINK_CENTER;
    services_.get<UIUtils>().wrap_label(desc, 460);

    auto* scroll = col->add<TouchScroll>(services_.get<Input>(), "MetacoinScroll");
    scroll->custom_minimum_size = {340, 380};
    scroll->size_flags_horizontal = SIZE_SHRINK_CENTER;
    _metacoin_scroll = scroll;
    auto* list = scroll->add<VBoxContainer>("Rows");
    list->separation = 8;
    list->size_flags_horizontal = SIZE_EXPAND_FILL;
    list->mouse_filter = MouseFilter::Ignore;
    const std::vector<RowPlan> rows = row_plans();
    bool section_done = false;
    for (const RowPlan& r : rows) {
        // The header goes in once, before the first alteration row; with no such rows it does not
        // appear.
        if (r.alteration && !section_done) {
            section_done = true;
            Label* s = UIUtils::add_label(list, "AltSection", t("METACOIN_ALT_SECTION"), 16,
                                          UIUtils::YELLOW);
            s->horizontal_alignment = HAlign::Center;
            s->vertical_alignment = VAlign::Bottom;
            s->custom_minimum_size = {0, 30};
        }
        list->add_child(make_row(r));
    }
    // A position of 0 needs no work, since a new list starts at the top.
    if (restore > 0) _restore_metacoin_scroll(scroll, restore);

    auto enc = services_.get<UIUtils>().make_button(t("METACOIN_ENCOUNTERS"), {280, 44}, 15);
    enc->set_name("EncountersBtn");
    enc->size_flags_horizontal = SIZE_SHRINK_CENTER;
    auto* e = static_cast<Button*>(col->add_child(std::move(enc)));
    e->pressed.connect(e->lifetime(), [this] {
        if (hooks_.show_encounters) hooks_.show_encounters();
    });
    hub->_add_popup_close(col);
}

void MetacoinMenu::_restore_metacoin_scroll(ScrollContainer* scroll, int position) {
    HubPort* hub = hub_.get();
    SceneTree* tree = hub ? hub->root().tree() : nullptr;
    // The callback may run two frames later, when the popup may have been closed or rebuilt. It
    // therefore holds a reference that can turn null, and it also leaves a list alone that is
    // waiting for deletion.
    NodeRef<ScrollContainer> ref(scroll);
    auto apply = [ref, position] {
        if (ScrollContainer* s = ref.get(); s && !s->has_queued_ancestor())
            s->set_scroll_vertical(position);
    };
    // With no scene tree there are no frames to wait for, so the position is set at once.
    if (!tree) {
        apply();
        return;
    }
    // Two frames: the new list is laid out by then and its height is known.
    tree->process_frame.connect(
        life_, [tree, apply, this] {
            // Connected from inside the first frame's handler to reach the second. Both
            // connections are one-shot, or the list would be pulled back to this position on every
            // frame and could not be scrolled. Tying them to life_ drops them along with the menu.
            tree->process_frame.connect(life_, apply, CONNECT_ONE_SHOT);
        },
        CONNECT_ONE_SHOT);
}

// ---------------------------------------------------------------------------------------------
// The balance alteration's information popup

std::vector<std::string> MetacoinMenu::balance_weak_fusions() {
    return {BALANCE_WEAK_FUSIONS.begin(), BALANCE_WEAK_FUSIONS.end()};
}

// Lists the fusion results in the order of the recipes, leaving out nova, barriere and those the
// shop counts as weak, which have a group of their own in the popup.
std::vector<std::string> MetacoinMenu::balance_normal_fusions() {
    std::vector<std::string> out;
    for (const FusionRecipe& f : attack_fusions()) {
        if (f.result == "nova" || f.result == "barriere") continue;
        if (MetacoinShop::is_weak_fusion(f.result)) continue;
        out.push_back(f.result);
    }
    return out;
}

void MetacoinMenu::_show_metacoin_balance_menu() {
    // Saved before the popup replaces the list, so that the return button leads back to the same
    // place. With no live list the earlier saved value is kept.
    if (ScrollContainer* s = _metacoin_scroll.get(); s && !s->has_queued_ancestor())
        _metacoin_scroll_saved = s->scroll_vertical();
    HubPort* hub = hub_.get();
    if (!hub) return;
    VBoxContainer* col = hub->_make_popup(t("METACOIN_BALANCE"));
    Label* desc = UIUtils::add_label(col, "Desc", t("METACOIN_BALANCE_DESC"), 13, UIUtils::LIGHT_TEXT);
    desc->horizontal_alignment = HAlign::Center;
    desc->autowrap = Autowrap::Smart;
    desc->size_flags_horizontal = SIZE_SHRINK_CENTER;
    desc->custom_minimum_size = {320, 0};
    // Level 0 is shown as level 1, so before any purchase the popup tells what the first level
    // brings, x2 and x3, not a bare x1. At level 2 it shows x4 and x9.
    const int64_t V = std::max<int64_t>(shop_ ? shop_->get_metacoin_balance_level() : 0, 1);
    _make_balance_fusion_group(col, "FusionGroupNormal", "x" + pow_text(2, V), balance_normal_fusions());
    _make_balance_fusion_group(col, "FusionGroupWeak", "x" + pow_text(3, V), balance_weak_fusions());
    auto back = services_.get<UIUtils>().make_button(t("RETURN"), {120, 40}, 14);
    back->set_name("ReturnBtn");
    back->size_flags_horizontal = SIZE_SHRINK_CENTER;
    auto* b = static_cast<Button*>(col->add_child(std::move(back)));
    b->pressed.connect(b->lifetime(), [this] { _show_metacoin_menu(); });
}

void MetacoinMenu::_make_balance_fusion_group(VBoxContainer* column, const std::string& name,
                                              const std::string& mult,
                                              const std::vector<std::string>& ids) {
    // One group is a factor above a grid of eight icons to a row. The caller's order of ids is
    // kept, so nine ids fill one row and start a second.
    auto* box = column->add<VBoxContainer>(name);
    box->separation = 4;
    box->mouse_filter = MouseFilter::Ignore;
    box->size_flags_horizontal = SIZE_SHRINK_CENTER;
    Label* l = UIUtils::add_label(box, "Mult", mult, 16, UIUtils::YELLOW);
    l->horizontal_alignment = HAlign::Center;
    auto* grid = box->add<GridContainer>(8, "Icons");
    grid->h_separation = grid->v_separation = 6;
    grid->mouse_filter = MouseFilter::Ignore;
    grid->size_flags_horizontal = SIZE_SHRINK_CENTER;
    Images* images = services_.find<Images>();
    for (const std::string& id : ids) {
        const AttackRecord* rec = find_attack(id);
        // An id without an attack record is passed over and leaves no gap in the grid.
        if (!rec) continue;
        const std::string path = "resources/" + rec->icon + ".png";
        // The file is checked before loading. A missing service, icon name or file gives an empty
        // texture, and the cell still keeps its 34 by 34 place.
        Texture tex = images && !rec->icon.empty() && services_.resources().exists(path)
                          ? images->load(path)
                          : Texture{};
        auto* icon = grid->add<TextureRect>(tex, "Icon_" + id);
        icon->custom_minimum_size = {34, 34};
        icon->expand = true;
        icon->stretch_mode = StretchMode::KeepAspectCentered;
        icon->mouse_filter = MouseFilter::Ignore;
    }
}

}  // namespace velk
