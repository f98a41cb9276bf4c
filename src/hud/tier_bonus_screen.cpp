/*
 * Shows the tier-bonus choice as a screen on the HUD's stack, with one card per offer and reroll,
 * ban and info buttons where the run allows them. `show_tier_bonus_choice` closes a standing
 * screen and builds a new one, so a reroll or a ban replaces the screen instead of editing its
 * cards. Card presses land in `tier_bonus_card_pressed`, which picks or bans by the screen's ban
 * mode. Remaining rerolls, remaining bans and banned ids live in the game manager and outlast the
 * screen. The card, reroll and ban handlers look up the HUD and the open screen anew at each
 * press.
 */
#include "hud/tier_bonus_screen.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/media/input.h"
#include "engine/media/texture.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/ui/gui.h"
#include "engine/ui/widgets.h"
#include "hud/attack_choice_screen.h"
#include "hud/side_panel.h"
#include "menus/codex.h"
#include "profile/save_manager.h"
#include "rules/attack_catalogue.h"
#include "rules/tier_bonus_offers.h"
#include "text/text_fill.h"
#include "ui/pad_input.h"
#include "ui/ui_utils.h"

namespace velk {

namespace {

// An offer's id is one of these prefixes followed by the attack's id; an id with neither prefix is
// a stat or overall bonus.
constexpr const char* NEW_ATTACK = "new_attack:";
constexpr const char* FUSION = "fusion:";

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool starts_with(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

Label* add_label(Control* parent, const std::string& name, const std::string& text, double size,
                 Color color, int outline = 3) {
    return UIUtils::add_label(parent, name, text, size, color, outline);
}

// The attack an offer brings, for its icon and damage share; "" for stat and overall bonuses.
std::string offer_attack_id(const std::string& id) {
    // Cuts off the prefix by its length: "new_attack:bolt" gives "bolt".
    if (starts_with(id, NEW_ATTACK)) return id.substr(std::string(NEW_ATTACK).size());
    if (starts_with(id, FUSION)) return id.substr(std::string(FUSION).size());
    return "";
}

const Color SUBTITLE_BAN{0.5, 0.5, 0.5, 1};
const Color BAN_TEXT{0.7, 0.7, 0.7, 1};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The card rules

std::string bonus_desc_with_rarity(const GameManager& gm, const std::string& id, double m,
                                   const std::function<std::string(const std::string&)>& tr) {
    // `c` is the game manager's multiplier for this bonus and `m` the one of the offer's rarity;
    // both scale the base amount. With c = 1.2 and m = 1.5, "damage" shows 10 * 1.2 * 1.5 = 18. An
    // id that is not listed gives an empty text.
    const double c = gm.metacoin_mult(id);
    // Cuts to a whole number, but first adds a hair for products that floating point leaves just
    // under one: 17.9999999999 shows as 18, while 17.9 still shows as 17.
    auto whole = [](double v) { return static_cast<int64_t>(std::trunc(v + 1e-9)); };
    if (id == "attack_speed") return fill(tr("DETAIL_ATK_SPEED"), {whole(10 * c * m)});
    if (id == "size") return fill(tr("DETAIL_SIZE"), {whole(10 * c * m)});
    // The one amount that leaves `c` out; only the rarity scales it.
    if (id == "multi_shot") return fill(tr("DETAIL_MULTI_SHOT"), {1.0 * m});
    if (id == "damage") return fill(tr("DETAIL_DAMAGE"), {10 * c * m});
    if (id == "crit_chance") return fill(tr("DETAIL_CRIT"), {5 * c * m});
    if (id == "crit_damage") return fill(tr("DETAIL_CRIT_DMG"), {whole(20 * c * m)});
    if (id == "resilience") return fill(tr("DETAIL_RESILIENCE"), {5 * c * m});
    if (id == "hp_percent") return fill(tr("DETAIL_HP_PCT"), {10 * c * m});
    if (id == "xp_bonus") return fill(tr("DETAIL_XP"), {5 * c * m});
    return "";
}

// Works out texts, colours and border from the offer alone and touches no node; `make_card` turns
// the result into controls.
TierCardLook tier_card_look(const GameManager& gm, const TierBonusOffer& offer, bool todays_fusion,
                            const std::function<std::string(const std::string&)>& tr) {
    TierCardLook look;
    const std::string id = offer.id.str();
    const bool special = offer.is_fusion || offer.is_overall;
    // -1 stands for an offer without a rarity. A number past the table is brought down to its last
    // entry, so with five rarities a 7 reads entry 4.
    int64_t rarity = offer.rarity_or(-1);
    if (rarity >= static_cast<int64_t>(RARITIES.size())) rarity = static_cast<int64_t>(RARITIES.size()) - 1;
    Color rarity_color{1, 1, 1, 1};
    std::string rarity_name;
    if (rarity >= 0) {
        const RarityRecord& r = RARITIES[static_cast<size_t>(rarity)];
        rarity_color = Color::hex(std::string(r.colour).c_str());
        rarity_name = tr(std::string(r.name_key));
        look.multiplier = r.multiplier;
    }
    // Fusions and overall bonuses get the yellow border whatever their rarity. Rarity 0 and offers
    // without one keep the look's default border.
    if (special) {
        look.border_width = 3;
        look.border_color = UIUtils::YELLOW;
    } else if (rarity > 0) {
        look.border_width = 2;
        look.border_color = rarity_color;
    }
    const std::string name = tr(offer.name_key.str());
    if (special)
        look.name = "\u2605 " + name;
    else if (rarity > 0)
        look.name = fill(tr("BONUS_RARITY_FMT"), {name, rarity_name});
    else
        look.name = name;
    // An ordinary offer of rarity 0 takes its record's colour here, although neither its border
    // nor its name shows the rarity. Yellow is left for special offers and those without a rarity.
    look.name_color = special ? UIUtils::YELLOW : (rarity >= 0 ? rarity_color : UIUtils::YELLOW);
    // With a rarity the amounts are computed from its multiplier; without one the offer's own
    // description is used as it stands.
    look.desc = rarity >= 0 ? bonus_desc_with_rarity(gm, id, look.multiplier, tr) : tr(offer.desc_key.str());
    // A missing share counts as 0. A fusion's share is scaled by the balance multiplier of its
    // attack, looked up without the prefix: 40 with a multiplier of 1.5 becomes 60.
    double dmg = offer.dmg_pct ? static_cast<double>(*offer.dmg_pct) : 0.0;
    if (dmg > 0 && offer.is_fusion) dmg *= gm.balance_alter_mult_for_id(offer_attack_id(id));
    look.desc = attack_card_desc(look.desc, dmg, tr("ATK_CARD_DMG_FMT"));
    look.event_badge = todays_fusion && offer.is_fusion;
    return look;
}

std::string major_stat_abbrev(const std::string& stat_id) {
    static const std::pair<const char*, const char*> ABBREV[] = {
        {"xp_bonus", "XP"},  {"resilience", "RES"},    {"crit_chance", "CRIT"},
        {"crit_damage", "CDMG"}, {"damage", "DMG"},    {"projectile", "PROJ"},
        {"attack_speed", "ASPD"}, {"move_speed", "SPD"}, {"proj_size", "SIZE"}};
    for (const auto& [id, text] : ABBREV)
        if (stat_id == id) return text;
    // A stat that is not in the table shows its own id in capitals: "armor" becomes "ARMOR".
    std::string up = stat_id;
    // Going through unsigned char matters, because toupper is undefined for negative values, which
    // a plain char may hold.
    std::transform(up.begin(), up.end(), up.begin(), [](unsigned char ch) { return char(std::toupper(ch)); });
    return up;
}

// An empty id never counts, even if the day's fusion is empty too; callers pass "" for bonuses
// that bring no attack.
bool is_op_daily_attack(const GameManager& gm, const std::string& id) {
    return gm.has_overpowered_attack && !id.empty() && gm.get_daily_overpowered_fusion() == id;
}

std::unique_ptr<Panel> make_op_daily_ring(double slot_size) {
    auto ring = std::make_unique<Panel>("OpDailyRing");
    ring->mouse_filter = MouseFilter::Ignore;
    ring->style = StyleBoxFlat::make_empty();
    // The ring starts from an empty style, so the flag is cleared to let the border show. The
    // centre stays undrawn and the slot's icon remains visible through it.
    ring->style.empty = false;
    ring->style.draw_center = false;
    ring->style.set_border_width_all(3);
    ring->style.border_color = UIUtils::YELLOW;
    // The ring reaches 3 units past the slot on each side. A slot of 44 gives a ring of 50 and a
    // radius of 25, which makes it a full circle.
    ring->style.set_corner_radius_all(std::floor((slot_size + 6) / 2));
    place_control(ring.get(), 0, 0, 1, 1, -3, -3, 3, 3);
    return ring;
}

void add_op_daily_ring(const GameManager& gm, Control* slot, const std::string& id,
                       double slot_size) {
    if (!slot || !is_op_daily_attack(gm, id)) return;
    slot->add_child(make_op_daily_ring(slot_size));
}

// ---------------------------------------------------------------------------------------------
// The screen

namespace {

// The stack is asked each time instead of keeping a pointer, so a closed screen is not found here;
// null when none stands.
TierBonusScreen* open_screen(HudPort& hud) { return hud.screens().find<TierBonusScreen>(); }

// Does nothing for a screen that isn't there, so callers need not check first. The panels leave
// the stack before the screen that may hold their nodes is closed.
void close_now(HudPort& hud) {
    // A side panel inside the screen goes with it.
    side_panel::free_all(hud.screens());
    if (TierBonusScreen* o = open_screen(hud)) o->close();
}

// The normal style of a card, outside ban mode. A look with no border width gets a transparent
// border colour as well.
StyleBoxFlat base_card_style(const TierCardLook& look) {
    StyleBoxFlat s;
    s.bg_color = {0.07, 0.07, 0.09, 0.95};
    s.set_corner_radius_all(8);
    s.set_border_width_all(look.border_width);
    s.border_color = look.border_width > 0 ? look.border_color : Color{0, 0, 0, 0};
    return s;
}

// The function holds the HUD by reference, so it is for use during the call and not for a handler
// kept for later.
std::function<std::string(const std::string&)> tr_of(HudPort& hud) {
    return [&hud](const std::string& k) { return hud.t(k); };
}

// Used when the screen is built and again when ban mode ends, so that both show the same text for
// the current echo state.
void apply_subtitle(HudPort& hud, Label* sub) {
    if (!sub) return;
    if (hud.gm_ref()._tier_echo_active) {
        sub->text = hud.t("TIER_ECHO_SUBTITLE");
        sub->font_color = UIUtils::YELLOW;
    } else {
        sub->text = hud.t("CHOOSE_BONUS");
        sub->font_color = UIUtils::LIGHT_TEXT;
    }
}

// Sets everything from `ban_mode` instead of flipping it, so a repeated call gives the same
// picture.
void update_ban_visuals(HudPort& hud, TierBonusScreen* s) {
    const bool on = s->ban_mode;
    if (Label* sub = s->subtitle.get()) {
        if (on) {
            sub->text = hud.t("BAN_CHOOSE");
            sub->font_color = SUBTITLE_BAN;
        } else {
            apply_subtitle(hud, sub);
        }
    }
    if (Button* b = s->ban_button.get()) {
        const Color c = on ? Color{1, 1, 1, 1} : BAN_TEXT;
        b->font_color = c;
        b->font_hover_color = c;
    }
    for (size_t i = 0; i < s->cards.size(); ++i) {
        Panel* p = s->cards[i].get();
        if (!p) continue;
        // Each pass starts from a copy of the card's stored style, which is how leaving ban mode
        // brings the rarity border back. The same index reads `cards` and `own_styles`, so the two
        // lists must keep the same length and order.
        StyleBoxFlat st = s->own_styles[i];
        if (on) {
            st.set_border_width_all(2);
            st.border_color = {0.4, 0.4, 0.4, 1};
            st.bg_color = {0.08, 0.08, 0.08, 0.95};
        }
        p->style = st;
    }
}

Button* add_row_button(HudPort& hud, HBoxContainer* row, const std::string& name,
                       const std::string& text, Color color, const std::string& pad_key) {
    (void)hud;
    auto* b = row->add<choice_frame::SecondFingerButton>(text);
    b->set_name(name);
    UIUtils::apply_button_style(b);
    b->custom_minimum_size = {170, 48};
    b->font_size = 20;
    b->font_color = color;
    b->font_hover_color = color;
    b->focus_mode = FocusMode::All;
    b->set_meta("pad_key", pad_key);
    return b;
}

// Builds one card and records it on the screen: by id for the pick's feedback, and by position for
// the keys and the ban look.
Panel* make_card(HudPort& hud, TierBonusScreen* screen, VBoxContainer* col,
                 const TierBonusOffer& offer, bool first) {
    GameManager& gm = hud.gm_ref();
    const std::string id = offer.id.str();
    const std::string atk = offer_attack_id(id);
    // Only a fusion offer can be today's; a new-attack offer does not get the badge even if its
    // attack id matches.
    const bool todays = !atk.empty() && starts_with(id, FUSION) && is_op_daily_attack(gm, atk);
    const TierCardLook look = tier_card_look(gm, offer, todays, tr_of(hud));
    auto* card = col->add<Panel>("Card");
    card->style = base_card_style(look);
    card->custom_minimum_size = {choice_frame::COLUMN_W, 92};
    card->mouse_filter = MouseFilter::Ignore;
    // The text starts at 16 and moves to 88 only once an icon has really loaded, so a card without
    // a picture shows no gap. The icon's holder ends at 74, which leaves 14 before the text.
    double text_left = 16;
    if (const AttackRecord* rec = atk.empty() ? nullptr : find_attack(atk); rec && !rec->icon.empty())
        if (Images* images = hud.services().find<Images>()) {
            Texture tex = images->load("resources/" + rec->icon + ".png");
            if (tex.valid()) {
                auto* holder = card->add<Control>("IconHolder");
                holder->mouse_filter = MouseFilter::Ignore;
                place_control(holder, 0, 0.5, 0, 0.5, 14, -30, 74, 30);
                if (look.event_badge) {
                    auto* ring = holder->add<Panel>("OpRing");
                    ring->style.bg_color = {0, 0, 0, 0};
                    ring->style.set_border_width_all(3);
                    ring->style.border_color = UIUtils::YELLOW;
                    // Half of the holder's 60 units, so the ring is a circle.
                    ring->style.set_corner_radius_all(30);
                    ring->mouse_filter = MouseFilter::Ignore;
                    ring->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
                }
                auto* icon = holder->add<TextureRect>(tex, "Icon");
                icon->expand = true;
                icon->mouse_filter = MouseFilter::Ignore;
                place_control(icon, 0, 0, 1, 1, 6, 6, -6, -6);
                text_left = 88;
            }
        }
    auto* name = add_label(card, "Name", look.name, 21, look.name_color);
    // Long names are clipped instead of running under the badge: with a badge the name ends 86
    // from the right edge, and the badge starts at 80.
    name->clip_text = true;
    place_control(name, 0, 0, 1, 0, text_left, 10, look.event_badge ? -86 : -12, 38);
    if (look.event_badge) {
        auto* badge = card->add<Panel>("EventBadge");
        badge->style.bg_color = {0.1, 0.08, 0.0, 0.95};
        badge->style.set_corner_radius_all(4);
        badge->style.set_border_width_all(1);
        badge->style.border_color = UIUtils::YELLOW;
        badge->mouse_filter = MouseFilter::Ignore;
        place_control(badge, 1, 0, 1, 0, -80, 12, -12, 34);
        auto* bl = add_label(badge, "Text", hud.t("OP_EVENT_TITLE"), 13, UIUtils::YELLOW, 1);
        bl->horizontal_alignment = HAlign::Center;
        bl->vertical_alignment = VAlign::Center;
        bl->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    }
    auto* desc = add_label(card, "Desc", look.desc, 15, UIUtils::LIGHT_TEXT, 2);
    desc->autowrap = Autowrap::Smart;
    place_control(desc, 0, 0, 1, 1, text_left, 42, -12, -8);
    Button* b = choice_frame::card_button(card, "tier_card", first, true);
    const int64_t rarity = offer.rarity_or(-1);
    // Id and rarity are copied into the handler, because the offer belongs to the caller's list.
    // The connection is bound to the screen's life, and the HUD is looked up at the press.
    b->pressed.connect(screen->life, [href = HudLink(hud), id, rarity] {
        if (HudPort* h = href.get()) tier_bonus_card_pressed(*h, id, rarity);
    });
    // A repeated id keeps only the later card in this map, while the two lists below hold an entry
    // for each card.
    screen->card_ids[id] = card;
    screen->own_styles.push_back(card->style);
    screen->cards.push_back(card);
    return card;
}

// The attack slots, the stats line and the collected major stats along the bottom.
void add_bottom_rows(HudPort& hud, TierBonusScreen* screen) {
    GameManager& gm = hud.gm_ref();
    // A dark strip hides the HUD's own slots and stats line under the copies.
    auto* strip = screen->add<ColorRect>(Color{0.03, 0.03, 0.04, 0.96}, "BottomStrip");
    strip->mouse_filter = MouseFilter::Ignore;
    // The strip is 158 high and the rows begin 150 above the bottom, so its dark edge shows 8
    // units over them.
    place_control(strip, 0, 1, 1, 1, 0, -158, 0, 0);
    auto* box = screen->add<VBoxContainer>("BottomRows");
    box->mouse_filter = MouseFilter::Ignore;
    box->separation = 6;
    place_control(box, 0, 1, 1, 1, 10, -150, -10, -10);
    auto* slots = box->add<HBoxContainer>("AttackSlots");
    slots->alignment = BoxAlignment::Center;
    slots->separation = 8;
    slots->mouse_filter = MouseFilter::Ignore;
    const int64_t max = gm.get_max_attacks();
    // One slot for each attack the run may hold, filled from the left: a maximum of 6 with 2
    // attacks gives two bright slots and four grey ones.
    for (int64_t i = 0; i < max; ++i) {
        auto* slot = slots->add<Panel>("Slot");
        slot->custom_minimum_size = {44, 44};
        slot->mouse_filter = MouseFilter::Ignore;
        slot->style.set_corner_radius_all(22);
        const bool filled = i < static_cast<int64_t>(gm.unlocked_attacks.size());
        slot->style.bg_color = filled ? Color{1, 1, 1, 0.25} : Color{0.5, 0.5, 0.5, 0.25};
        // `filled` is tested first, so the bonus is asked only for a slot that holds an attack.
        if (filled && gm.abs_attack_bonus(i) > 0) {
            slot->style.set_border_width_all(2);
            slot->style.border_color = Color::hex("fed132");
        }
        // Everything below reads the attack at this index, which exists only for a filled slot.
        if (!filled) continue;
        const std::string& atk = gm.unlocked_attacks[static_cast<size_t>(i)];
        if (const AttackRecord* rec = find_attack(atk); rec && !rec->icon.empty())
            if (Images* images = hud.services().find<Images>()) {
                auto* icon = slot->add<TextureRect>(images->load("resources/" + rec->icon + ".png"), "Icon");
                icon->expand = true;
                icon->mouse_filter = MouseFilter::Ignore;
                place_control(icon, 0, 0, 1, 1, 6, 6, -6, -6);
            }
        add_op_daily_ring(gm, slot, atk, 44);
    }
    // The text is taken once, as the HUD's line reads now; `stats_copy` keeps the label reachable
    // afterwards. Without a HUD line the copy is empty, at size 14.
    const Label* line = hud.stats_line();
    auto* stats = add_label(box, "StatsCopy", line ? line->text : "", line ? line->font_size : 14,
                            UIUtils::LIGHT_TEXT, 2);
    stats->horizontal_alignment = HAlign::Center;
    stats->autowrap = Autowrap::Smart;
    screen->stats_copy = stats;
    if (!gm.collected_major_stats.empty()) {
        auto* row = box->add<HBoxContainer>("MajorStats");
        row->alignment = BoxAlignment::Center;
        row->separation = 6;
        row->mouse_filter = MouseFilter::Ignore;
        for (const std::string& st : gm.collected_major_stats) {
            auto* b = row->add<PanelContainer>("Major");
            b->style.bg_color = {0.05, 0.05, 0.05, 0.8};
            b->style.set_corner_radius_all(4);
            b->style.set_border_width_all(1);
            b->style.border_color = UIUtils::YELLOW;
            b->style.set_content_margin_all(4);
            b->mouse_filter = MouseFilter::Ignore;
            add_label(b, "Text", major_stat_abbrev(st), 13, UIUtils::YELLOW, 1);
        }
    }
}

}  // namespace

TierBonusScreen::TierBonusScreen(HudPort& hud) : Screen("TierBonusScreen"), hud_(hud) {}

// Null both for an id that has no card and for a card whose node is gone.
Control* TierBonusScreen::card_of(const std::string& id) const {
    auto it = card_ids.find(id);
    return it != card_ids.end() ? it->second.get() : nullptr;
}

// Gives no card once the choice is made, so a later key can't reach a second one. The negative
// test has to come before the cast, since -1 as a size_t would be a huge index.
Control* TierBonusScreen::card_at(int index) const {
    if (choice_made || index < 0 || size_t(index) >= cards.size()) return nullptr;
    return cards[size_t(index)].get();
}

InputAnswer TierBonusScreen::input(const InputEvent& ev) {
    HudPort* h = hud_.get();
    if (!h) return InputAnswer::Pass;
    if (ev.type == InputEvent::Type::Key)
        return choice_frame::key_answer(*h, ev, [this](int i) { return card_at(i); });
    if (!ev.is_pad()) return InputAnswer::Pass;
    Services& sv = h->services();
    // Under the codex (its own screen above, which takes Back) the pad's reroll and ban wait.
    OverlayMenu* cx = codex.get();
    // A codex already queued for freeing no longer counts as open, so reroll and ban work again at
    // once.
    const bool codex_open = cx && !cx->has_queued_ancestor();
    // The list holds copies of the two callbacks. A reroll closes this screen from inside its own
    // callback, and the copy keeps the running function alive whatever happens to the member.
    for (const auto& [action, cb] : {std::pair{"pad_reroll", reroll}, std::pair{"pad_ban", toggle_ban}}) {
        if (!action_pressed(sv, ev, action)) continue;
        // An empty callback means that the screen was built without that button, so the press ends
        // here and does nothing.
        if (!cb) return InputAnswer::Stop;
        // The press is taken even when the choice is made or the codex holds it back.
        if (!choice_made && !codex_open) cb();
        return InputAnswer::Take;
    }
    return InputAnswer::Stop;
}

void TierBonusScreen::open_codex(Services& services) {
    // One codex at a time: while the panel stands, a further press of the info button does
    // nothing.
    if (codex.valid()) return;
    auto* panel = add<BestiaryPanel>(services);
    panel->set_z_index(150);  // over the HUD's menu bar, which stands over the choice screens
    codex = panel;
    // The handler keeps a reference to the panel instead of a bare pointer, as the panel may be
    // gone by then. The pad's focus goes back to the info button that opened the codex, if it
    // still stands.
    panel->closed.connect(life, [this, &services, ref = NodeRef<BestiaryPanel>(panel)] {
        if (BestiaryPanel* p = ref.get()) p->close();
        if (PadInput* pad = services.find<PadInput>(); pad && info_button.valid())
            pad->focus(info_button.get());
    });
    if (HudPort* h = hud_.get()) h->screens().push(panel);
    panel->open(true, true);
}

void show_tier_bonus_choice(HudPort& hud, const std::vector<TierBonusOffer>& offers) {
    // Comes before the death test, so a dead player is left without a bonus screen instead of with
    // the old one.
    close_now(hud);
    GameManager& gm = hud.gm_ref();
    if (gm.is_dead) return;
    Services& sv = hud.services();
    auto* screen = hud.layer().add<TierBonusScreen>(hud);
    hud.screens().push(screen);  // pauses
    // Kept because a ban builds the next screen from this list, less the banned offer.
    screen->offers = offers;
    choice_frame::setup_overlay(hud, screen);
    hud._ensure_nav_on_top();

    VBoxContainer* col = choice_frame::add_column(hud, screen);
    auto* title = add_label(col, "Title", hud.t("YOU_ARE_VELKING"), 30, UIUtils::YELLOW);
    title->horizontal_alignment = HAlign::Center;
    auto* sub = add_label(col, "Subtitle", "", 18, UIUtils::LIGHT_TEXT, 2);
    sub->horizontal_alignment = HAlign::Center;
    screen->subtitle = sub;
    apply_subtitle(hud, sub);
    std::vector<Control*> cards;
    for (size_t i = 0; i < offers.size(); ++i) cards.push_back(make_card(hud, screen, col, offers[i], i == 0));

    const bool can_reroll = gm.rerolls_remaining > 0;
    // A ban needs another bonus to remain: with a single one available the button is left out,
    // however many bans are left.
    const bool can_ban = gm.bans_remaining > 0 && gm.get_available_bonus_count() > 1;
    const HudLink href(hud);
    if (can_reroll || can_ban) {
        auto* row = col->add<HBoxContainer>("ButtonRow");
        row->alignment = BoxAlignment::Center;
        row->separation = 16;
        row->mouse_filter = MouseFilter::Ignore;
        if (can_reroll) {
            // The pad calls the same action through this member, which stays empty when no reroll
            // is left.
            screen->reroll = [href] {
                if (HudPort* h = href.get()) reroll_tier_bonus_screen(*h);
            };
            Button* b = add_row_button(hud, row, "RerollButton", fill(hud.t("END_REROLL_BTN"), {gm.rerolls_remaining}),
                                       UIUtils::YELLOW, "tier_reroll");
            b->pressed.connect(screen->life, [href] {
                if (HudPort* h = href.get()) reroll_tier_bonus_screen(*h);
            });
            screen->reroll_button = b;
        }
        if (can_ban) {
            // Being set also marks that banning is allowed here: `toggle_tier_ban_mode` does
            // nothing on a screen without it.
            screen->toggle_ban = [href] {
                if (HudPort* h = href.get()) toggle_tier_ban_mode(*h);
            };
            Button* b = add_row_button(hud, row, "BanButton", fill(hud.t("END_BAN_BTN"), {gm.bans_remaining}),
                                       BAN_TEXT, "tier_ban");
            b->pressed.connect(screen->life, [href] {
                if (HudPort* h = href.get()) toggle_tier_ban_mode(*h);
            });
            screen->ban_button = b;
        }
    }
    if (PadInput* pad = sv.find<PadInput>()) {
        // The hints follow the same two conditions as the buttons, so the row names no action that
        // the pad can't use here.
        std::vector<std::pair<std::string, std::string>> hints = {{"ui_accept", hud.t("PAD_PICK")}};
        if (can_reroll) hints.emplace_back("pad_reroll", hud.t("PAD_REROLL"));
        if (can_ban) hints.emplace_back("pad_ban", hud.t("PAD_BAN"));
        Node* row = col->add_child(pad->make_hint_row(hints));
        row->set_name("PadHints");
        pad->attach_pad_only(static_cast<CanvasItem*>(row));
        for (size_t i = 0; i < cards.size(); ++i)
            if (auto* b = static_cast<Control*>(cards[i]->get_node("CardButton")))
                pad->register_control(b, i == 0, 0.0, true);
    }
    if (gm.has_info_skills) {
        const double safe = std::floor(sv.get<SaveManager>().safe_area_offset);
        auto ib = std::make_unique<choice_frame::SecondFingerButton>(hud.t("INFO_BTN"), false);
        ib->set_name("InfoButton");
        UIUtils::apply_button_style(ib.get());
        ib->font_size = 18;
        ib->focus_mode = FocusMode::All;
        ib->set_meta("pad_key", "tier_info");
        Button* b = static_cast<Button*>(screen->add_child(std::move(ib)));
        // A button of 90 by 40 that moves down with the safe area: an offset of 20.7 puts it from
        // 110 to 150.
        place_control(b, 0, 0, 0, 0, 10, 90 + safe, 100, 130 + safe);
        // The bare `screen` pointer holds because the connection is bound to that screen's own
        // life.
        b->pressed.connect(screen->life, [screen, &sv] { screen->open_codex(sv); });
        screen->info_button = b;
    }
    add_bottom_rows(hud, screen);
    hud._add_edge_buttons(screen);
    choice_frame::opening_burst(hud, screen);
    choice_frame::card_entrance(hud, cards);
    choice_frame::raise_blocker(screen);
    // The first card takes the focus last, once the whole screen is built. With no offers the
    // focus is left as it was.
    if (!cards.empty())
        if (Node* b = cards.front()->get_node("CardButton")) static_cast<Control*>(b)->grab_focus();
}

void toggle_tier_ban_mode(HudPort& hud) {
    TierBonusScreen* s = open_screen(hud);
    if (!s || !s->toggle_ban) return;
    s->ban_mode = !s->ban_mode;
    update_ban_visuals(hud, s);
}

// Only tests the count and does not lower it here.
void reroll_tier_bonus_screen(HudPort& hud) {
    GameManager& gm = hud.gm_ref();
    if (gm.rerolls_remaining <= 0) return;
    // The old screen has to go before the reroll: closing afterwards would take down the screen
    // that the fresh offer opens.
    close_now(hud);
    gm.reroll_tier_bonus();  // raises the fresh offer, which opens the next screen
}

void tier_bonus_card_pressed(HudPort& hud, const std::string& id, int64_t rarity) {
    TierBonusScreen* open = open_screen(hud);
    // A press that arrives with no screen open, or after the choice was made, does nothing.
    if (!open || open->choice_made) return;
    if (!open->ban_mode) {
        // The HUD's pick flashes the card; the burst behind the column is this screen's.
        NodeRef<Control> screen(open);
        NodeRef<Control> card(open->card_of(id));
        // Both references are taken before this call, because the pick may close the screen. The
        // feedback plays only if screen and card are still there afterwards.
        hud._on_tier_bonus_clicked(id, rarity);
        if (screen.valid() && card.valid()) choice_frame::pick_feedback(hud, screen.get(), card.get(), false);
        return;
    }
    GameManager& gm = hud.gm_ref();
    TierBonusScreen* s = open;
    if (gm.bans_remaining <= 0) return;
    // Every id without an attack prefix passes this test, overall bonuses too; the availability
    // check below decides whether the limit applies to it.
    const bool stat = !starts_with(id, NEW_ATTACK) && !starts_with(id, FUSION);
    // The last stat bonus that could still be offered stays: ban mode stays on.
    if (stat && gm.is_stat_bonus_available(id) && gm.get_available_stat_bonus_count() <= 1) return;
    // The count and the list change together, and only after the last refusal above, so a refused
    // ban costs nothing.
    --gm.bans_remaining;
    gm.banned_bonuses.push_back(id);
    s->ban_mode = false;
    // A copy, because closing the screen takes its own list along. `id` is also read for the last
    // time before the close, since it may belong to the handler of the pressed card.
    std::vector<TierBonusOffer> rest = s->offers;
    rest.erase(std::remove_if(rest.begin(), rest.end(),
                              [&](const TierBonusOffer& o) { return o.id == id; }),
               rest.end());
    close_now(hud);
    // The last card was banned, so there is nothing left to show: the waiting flag is cleared
    // first and then a new bonus is triggered.
    if (rest.empty()) {
        gm.waiting_for_tier_bonus = false;
        gm._trigger_tier_bonus(true);
        return;
    }
    // The checkpoint keeps the reduced offer, so a game killed now resumes without the ban lost.
    gm._saved_tier_choices = rest;
    // The hook may be unset, and calling an empty std::function would throw, so it is tested
    // before the call.
    if (!gm.run_resume_disabled && gm.run_rule_hooks.save_run_state) gm.run_rule_hooks.save_run_state();
    // The list is filled only for the save above and emptied right after it; from here on the new
    // screen holds the offer.
    gm._saved_tier_choices.clear();
    // Three offers and two bans become a screen with two cards and one ban left, whose ban button
    // shows only if more than one bonus is still available.
    show_tier_bonus_choice(hud, rest);
}

}  // namespace velk
