/*
 * Builds the rows of a bestiary and a skill list from the creature records and the save, and draws
 * them in a panel. The codex functions make no controls: they return flat lists of typed rows,
 * which BestiaryPanel turns into labels, pictures and gaps. BestiaryPanel::open runs the chain in
 * a fixed order: load the creatures, fill gaps in the save's seen records, make the rows, then
 * build the controls. The tier rows keep pointers into the panel's own creature list, so that list
 * must stay unchanged for as long as the rows are in use. Switching between the two lists
 * afterwards only changes visibility and button colours.
 */
#include "menus/codex.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/media/input.h"
#include "engine/media/texture.h"
#include "engine/services.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/widgets.h"
#include "profile/save_manager.h"
#include "rules/attack_catalogue.h"
#include "rules/bosses.h"
#include "rules/elites.h"
#include "rules/game_manager.h"
#include "text/text_fill.h"
#include "text/tr.h"
#include "ui/pad_input.h"
#include "ui/touch_scroll.h"
#include "ui/ui_utils.h"

namespace velk::codex {

constexpr Color GREY{0.55, 0.55, 0.55, 1.0};
constexpr Color DARK_GREY{0.48, 0.48, 0.48, 1.0};  // still readable on the panel

namespace {

// The codex's own order: sea path before land path, the rare turtle among the tier-27 rows.
constexpr const char* REGULAR_FILES[] = {
    "t1_quark", "t1_gluon", "t1_neutrino", "t2_proton", "t2_neutron", "t2_noyau_helium",
    "t2_particule_alpha", "t3_hydrogene", "t3_deuterium", "t3_helium", "t3_lithium",
    "t4_carbone", "t4_azote", "t4_oxygene", "t4_fer", "t5_molecule_eau", "t5_co2",
    "t5_ammoniac", "t5_ozone", "t6_glucose", "t6_acide_amine", "t6_proteine", "t6_adn",
    "t7_ribosome", "t7_virus", "t7_mitochondrie", "t8_bacterie", "t8_globule_rouge",
    "t8_cellule", "t8_tardigrade",
    "t9m_tetard", "t9m_alevin", "t9m_guppy", "t9m_goldfish", "t10m_poisson_clown",
    "t10m_barracuda", "t10m_murene", "t10m_espadon", "t11m_drone_sousmarin", "t11m_torpille",
    "t11m_zodiac", "t11m_corvette_capitaine", "t12m_patrouilleurs", "t12m_chasseur_mistral",
    "t12m_corvette", "t12m_sous_marin", "t13m_fregates", "t13m_destroyer",
    "t13m_escadron_chasseurs", "t13m_navire_amiral", "t14m_armada_chasseur",
    "t14m_flotte_destroyers", "t14m_cuirasse_blinde", "t14m_porte_avions",
    "t9t_puceron", "t9t_fourmi", "t9t_coccinelle", "t10t_souris", "t10t_rat",
    "t10t_serpent_corail", "t11t_drone", "t11t_soldat", "t11t_officier", "t11t_tank_capitaine",
    "t12t_bataillon", "t12t_tank_leger", "t12t_chasseur_mistral", "t13t_escadron_tank",
    "t13t_mega_tank", "t13t_escadron_chasseurs", "t13t_bombardier_furtif",
    "t14t_armada_chasseurs", "t14t_escadron_mega_tank", "t14t_titan_mecanique",
    "t15_debris", "t15_chasseur_t", "t15_satellite_defense", "t15_station_orbitale",
    "t16_escadron_chasseur_t", "t16_destroyer_stellaire", "t16_cuirasse_stellaire",
    "t16_la_lune", "t17_flotte_imperiale", "t17_vaisseau_forteresse", "t18_armada_imperiale",
    "t18_champ_debris", "t18_escadre_forteresses", "t18_la_terre", "t19_champ_asteroides",
    "t19_parade_imperiale", "t19_jupiter", "t20_empire", "t20_etoile_mort", "t20_le_soleil",
    "t21_etoile", "t21_systeme_solaire", "t21_monstre_cosmic", "t22_etoile_geante",
    "t22_civilisation_II", "t22_etoiles_jumelles", "t22_monstre_cosmic_elite", "t22_trou_noir",
    "t23_constellation", "t23_amas_cosmic", "t24_old_constellation", "t24_sword_constelation",
    "t24_amas_cosmic_elite", "t24_galaxy", "t25_galaxy", "t25_trou_noir", "t26_old_galaxy",
    "t26_civilisation_III", "t26_horde_cosmic", "t26_aberration_cosmic",
    "t27_galaxy_entrelace", "t27_enorme_galaxy", "t10_tortue_rare", "t27_r2_civilisation",
    "t28_galaxy_geante", "t28_enorme_galaxy_entrelace", "t28_univers", "t29_univers",
    "t30_univers_lointain", "t31_univers_exile", "t32_univers_infini", "t33_univers_absolu",
    "t33_civilisation_IV", "t33_multivers", "t34_multivers", "t34_dark_multivers",
    "t34_end_deus",
    // tier 99
    "glitch_0", "glitch_1", "glitch_0_absolu", "glitch_1_absolu", "glitch_8bits",
    "glitch_16bits", "glitch_encoded_matrix", "faille_paradoxe", "faille_anomalie",
    "faille_chronovore", "faille_convergence", "faille_nexus", "faille_antithese",
    "faille_oubli", "faille_paresse", "faille_gourmandise", "faille_luxure", "faille_colere",
    "faille_envie", "faille_avarice", "faille_orgueil", "faille_demon", "faille_paix",
    "within_pulsion_noire", "within_lueur_sereine"};

// The names here and in the four lists below are compared byte for byte with MobData::mob_name,
// the untranslated name. They must match the mob files exactly, accents included; a name that
// differs simply leaves its creature out of the section.
const std::vector<std::string_view> SIN_RIFTS = {"Paresse", "Gourmandise", "Luxure",
                                                 "Colère",  "Envie",       "Avarice",
                                                 "Orgueil", "Démon intérieur", "Paix intérieur"};
const std::vector<std::string_view> RANDOM_GLITCH = {"0",      "1",       "0 Absolu",
                                                     "1 Absolu", "8-bits", "16-bits",
                                                     "Encoded Matrix"};
const std::vector<std::string_view> RANDOM_RIFT = {"Paradoxe",    "Anomalie", "Chronovore",
                                                   "Convergence", "Nexus",    "Antithèse",
                                                   "Oubli"};
// Both names also stand in RANDOM_GLITCH, so tier_rows lists such a creature once in each section.
const std::vector<std::string_view> INFINITE_GLITCH = {"0 Absolu", "1 Absolu"};
const std::vector<std::string_view> INFINITE_RIFT = {"Paradoxe", "Anomalie", "Pulsion Noire",
                                                     "Lueur Sereine"};
// Lies above every value tier_display_limit can return, so these creatures do not come up in the
// numbered tier groups and need sections of their own.
constexpr int64_t TIER_99 = 99;

// Makes a row without creature or loot; callers that need those set them on the returned row.
TierRow simple(TierRow::Kind k, std::string text = "", Color c = {1, 1, 1, 1}) {
    TierRow r;
    r.kind = k;
    r.text = std::move(text);
    r.color = c;
    return r;
}
// Chosen over the function above by the type of the Kind argument. The gap height matters only for
// Kind::Gap rows.
SkillRow simple(SkillRow::Kind k, std::string title = "", double gap = 0) {
    SkillRow r;
    r.kind = k;
    r.title = std::move(title);
    r.gap = gap;
    return r;
}

// A linear search, which suits the short id and name lists it is used on.
template <class C, class V>
bool has(const C& c, const V& v) {
    return std::find(c.begin(), c.end(), v) != c.end();
}

// Gives the position of an id in the chain, 0 to 2, or -1 for an ordinary item. Callers use the -1
// to choose between the chain rule and a plain id comparison.
int deus_index(std::string_view id) {
    for (int i = 0; i < 3; ++i)
        if (id == DEUS_CHAIN[i]) return i;
    return -1;
}

// The best position of the chain found in `ids`, -1 when none.
int best_deus(const std::vector<std::string>& ids) {
    int best = -1;
    // Runs upwards without stopping at a hit, so the last match wins: ids holding positions 0 and
    // 2 give 2.
    for (int i = 0; i < 3; ++i)
        if (has(ids, std::string(DEUS_CHAIN[i]))) best = i;
    return best;
}

// Tells whether an item counts as present in a list of ids. For a chain item, a higher position
// stands for the lower ones too: with only position 2 in the list, the items at 0 and 1 also
// count. Other items need their exact id.
bool item_in(const std::vector<std::string>& ids, const std::string& id) {
    const int d = deus_index(id);
    if (d >= 0) return best_deus(ids) >= d;
    return has(ids, id);
}

std::string slot_word(const Tr& tr, SlotType s) {
    switch (s) {
        case SlotType::NOYAU: return tr.t("SHOP_NOYAU");
        case SlotType::COEUR: return tr.t("SHOP_COEUR");
        default: return tr.t("SHOP_ELEMENT");
    }
}

// Describes what a creature drops, in one of three states: not looted yet (grey, no name or
// detail), looted but not in the collection (light text), and collected (yellow). Equipment goes
// before a matrix, and item_override replaces the creature's own equipment. A creature with
// neither gives nullopt, so its row has no loot line.
std::optional<LootLine> loot_line(const MobData& m, const GameManager& gm, const SaveManager& save,
                                  const Tr& tr, const EquipmentItem* item_override = nullptr) {
    const int64_t rl = save.simulations_completed;
    const EquipmentItem* item = item_override ? item_override : m.loot_equipment.get();
    if (item) {
        // This test comes before the ownership test, so an item absent from ever_looted_ids stays
        // unknown even if the collection holds it.
        if (!item_in(save.ever_looted_ids, item->item_id))
            return LootLine{tr.t("BESTIARY_LOOT_UNKNOWN"), GREY, ""};
        const bool owned = item_in(save.collected_equipment_ids, item->item_id);
        return LootLine{item->get_display_name(gm) + "  (" + slot_word(tr, item->slot_type) + ")",
                        owned ? UIUtils::YELLOW : UIUtils::LIGHT_TEXT,
                        item->get_stat_summary(gm, rl)};
    }
    // Reached only when there is no equipment to show. Matrix ids have no chain, so exact
    // comparisons are enough here.
    if (const PowerMatrix* mx = m.loot_matrix.get()) {
        if (!has(save.ever_looted_ids, mx->matrix_id))
            return LootLine{tr.t("BESTIARY_LOOT_UNKNOWN"), GREY, ""};
        const bool owned = has(save.collected_matrix_ids, mx->matrix_id);
        return LootLine{mx->get_display_name(gm) + "  (" + tr.t("SHOP_MATRICE") + ")",
                        owned ? UIUtils::YELLOW : UIUtils::LIGHT_TEXT, mx->get_summary(gm, rl)};
    }
    return std::nullopt;
}

// A creature is a boss when its tier is in BOSS_TIERS and its untranslated name equals the boss
// name the game manager gives for that tier.
bool is_tier_boss(const MobData& m, const GameManager& gm) {
    for (const BossTierRow& row : BOSS_TIERS)
        if (row.tier == m.tier) {
            const std::string name = gm.get_boss_name(m.tier);
            // The empty check keeps a tier without a boss name from matching a creature whose own
            // name is empty.
            return !name.empty() && name == m.mob_name;
        }
    return false;
}

}  // namespace

// Goes by name alone, so a regular creature that shares an elite's name is treated as an elite as
// well.
bool Creatures::is_elite(const std::string& name) const {
    return std::any_of(elites.begin(), elites.end(), [&](const Elite& e) { return e.name == name; });
}

// Puts the regular creatures first, in the order of REGULAR_FILES, and the elites after them.
// Other functions depend on both: the tier groups keep list order, and the elite section searches
// from the end. A record that fails to load is skipped.
Creatures load_creatures(const GameManager& gm) {
    Creatures out;
    out.mobs.reserve(std::size(REGULAR_FILES) + ELITE_MOBS.size());
    for (const char* f : REGULAR_FILES)
        if (std::optional<MobData> m = gm.load_mob_data(std::string("resources/mobs/") + f))
            out.mobs.push_back(std::move(*m));
    for (const EliteSpawnRecord& e : ELITE_MOBS) {
        std::optional<MobData> m = gm.load_mob_data(e.resource);
        // Several spawn records may lead to the same creature name. The first one wins and sets
        // the hell level; is_elite looks only at the elites added so far, so a regular creature of
        // that name does not block the entry.
        if (!m || out.is_elite(m->mob_name)) continue;
        // A level below 1 is raised to 1, so the "min" text beside an elite starts at the first
        // hell level.
        out.elites.push_back({m->mob_name, std::max<int64_t>(1, e.min_hell)});
        out.mobs.push_back(std::move(*m));
    }
    return out;
}

// Gives the last tier that gets a group in the list. Tiers above it are left out altogether, even
// when best_tier_reached is higher, while those up to it appear at least as a locked header.
int64_t tier_display_limit(int64_t sims) {
    if (sims >= 3) return 34;
    if (sims == 2) return 28;
    if (sims == 1) return 24;
    return 20;
}

// Owning a creature's equipment is taken as proof of having met it, so the seen records are
// completed from the collection. It must run before the rows are made, since they read those
// records. A second run with the same save finds nothing to add and returns false.
bool backfill_seen_records(const Creatures& list, SaveManager& save) {
    bool changed = false;
    // The parameter hides the outer list: inside this lambda it means the save's vector of names,
    // not the creatures. Names already there are left alone, so no duplicates arise.
    auto add = [&](std::vector<std::string>& list, const std::string& name) {
        if (has(list, name)) return;
        list.push_back(name);
        changed = true;
    };
    for (const MobData& m : list.mobs) {
        const EquipmentItem* item = m.loot_equipment.get();
        // Compares the exact id, without the chain rule of item_in; the chain has its own flags,
        // set after the loop. If several creatures carry the same owned item, all of them are
        // marked.
        if (!item || !has(save.collected_equipment_ids, item->item_id)) continue;
        // The first matching group takes the name, in the same order as in item_count. Regular
        // creatures get no record, because best_tier_reached already decides whether they count as
        // met.
        if (m.tier == TIER_99) add(save.ever_seen_tier99_names, m.mob_name);
        else if (m.hard_mode_only) add(save.ever_seen_hard_mode_names, m.mob_name);
        else if (list.is_elite(m.mob_name)) add(save.ever_seen_elite_names, m.mob_name);
    }
    // Owning position 2 sets both flags, position 1 only the first, and position 0 neither.
    const int best = best_deus(save.collected_equipment_ids);
    if (best >= 1 && !save.ever_seen_deus_hell) save.ever_seen_deus_hell = changed = true;
    if (best >= 2 && !save.ever_seen_deus_hell_x) save.ever_seen_deus_hell_x = changed = true;
    // The save is written only when something was added, so opening the panel normally costs no
    // write.
    if (changed) save.save_data();
    return changed;
}

// Returns the items owned and the items whose carrier has been met, in that order. Only equipment
// counts, not matrices. Each owned item is added together with a met one, so the first number
// cannot exceed the second.
std::pair<int, int> item_count(const Creatures& list, const SaveManager& save) {
    int owned = 0, met = 0;
    std::set<std::string> counted;
    for (const MobData& m : list.mobs) {
        const EquipmentItem* item = m.loot_equipment.get();
        // Chain items are left for the part after the loop, and an item shared by several
        // creatures counts once.
        if (!item || deus_index(item->item_id) >= 0 || counted.count(item->item_id)) continue;
        bool encountered;
        if (m.tier == TIER_99) encountered = has(save.ever_seen_tier99_names, m.mob_name);
        else if (m.hard_mode_only) encountered = has(save.ever_seen_hard_mode_names, m.mob_name);
        else if (list.is_elite(m.mob_name)) encountered = has(save.ever_seen_elite_names, m.mob_name);
        else encountered = m.tier <= save.best_tier_reached;
        if (!encountered) continue;
        // Marked only once a carrier has been met. An item whose first carrier is still unseen can
        // therefore be counted through a later one.
        counted.insert(item->item_id);
        ++met;
        if (has(save.collected_equipment_ids, item->item_id)) ++owned;
    }
    // The chain adds up to three items, each with its own condition for being met. With tier 34
    // reached, both flags set and best at 1, met grows by 3 and owned by 2.
    const int best = best_deus(save.collected_equipment_ids);
    if (save.best_tier_reached >= 34) {
        ++met;
        owned += best >= 0;
    }
    if (save.ever_seen_deus_hell) {
        ++met;
        owned += best >= 1;
    }
    if (save.ever_seen_deus_hell_x) {
        ++met;
        owned += best == 2;
    }
    return {owned, met};
}

// Lays out the sections from top to bottom: the item count, the elites, the sin rifts and hard
// mode, the numbered tiers, then the tier-99 groups. The rows point into list.mobs, so the caller
// must keep that vector alive and unchanged. The save is only read.
std::vector<TierRow> tier_rows(const Creatures& list, const GameManager& gm,
                               const SaveManager& save, const Tr& tr) {
    std::vector<TierRow> rows;
    const std::vector<MobData>& mobs = list.mobs;
    auto header = [&](const std::string& text, Color c = UIUtils::YELLOW) {
        rows.push_back(simple(TierRow::Kind::Header, text, c));
    };
    // Makes the row of one creature. The suffix is joined to the translated name before the boss
    // format wraps it, so it ends up inside the format.
    auto creature = [&](const MobData& m, const std::string& suffix = "") {
        TierRow r = simple(TierRow::Kind::Creature);
        r.mob = &m;
        const std::string name = tr.mob(m.mob_name) + suffix;
        const bool boss = is_tier_boss(m, gm);
        r.text = boss ? fill(tr.t("BESTIARY_BOSS_FMT"), {name}) : name;
        r.color = boss ? UIUtils::YELLOW : UIUtils::LIGHT_TEXT;
        // Tested on the untranslated name, so it holds in every language.
        r.darkened = m.mob_name == "Dark Multivers";
        r.loot = loot_line(m, gm, save, tr);
        rows.push_back(std::move(r));
    };

    const auto [owned, met] = item_count(list, save);
    // Also yellow when nothing has been met yet, as 0 of 0 passes the test.
    rows.push_back(simple(TierRow::Kind::Count, fill(tr.t("BESTIARY_LOOT_COUNT"), {owned, met}),
                          owned >= met ? UIUtils::YELLOW : UIUtils::LIGHT_TEXT));

    // Elites, by the lowest hell level they need (ties in table order).
    std::vector<std::pair<const MobData*, int64_t>> seen_elites;
    for (const Creatures::Elite& e : list.elites) {
        if (!has(save.ever_seen_elite_names, e.name)) continue;
        // Searches from the end because load_creatures adds the elites after the regular
        // creatures: if both hold the name, the elite's data is found.
        const auto def = std::find_if(mobs.rbegin(), mobs.rend(),
                                      [&](const MobData& m) { return m.mob_name == e.name; });
        if (def != mobs.rend()) seen_elites.emplace_back(&*def, e.min_hell);
    }
    if (!seen_elites.empty()) {
        // A plain sort could swap elites with equal levels. With A at 3, B at 1 and C at 1, the
        // result is B, C, A.
        std::stable_sort(seen_elites.begin(), seen_elites.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
        header(tr.t("BESTIARY_ELITE"));
        for (const auto& [mob, min_hell] : seen_elites)
            creature(*mob, "  (Hell " + GameManager::get_hell_level_suffix(min_hell) + " min)");
    }

    // Until a hell level is unlocked, neither the sins nor hard mode shows, whatever the seen
    // records hold.
    if (save.hell_max_unlocked >= 1) {
        std::vector<const MobData*> sins;
        for (const MobData& m : mobs)
            if (m.tier == TIER_99 && has(SIN_RIFTS, std::string_view(m.mob_name)) &&
                has(save.ever_seen_tier99_names, m.mob_name))
                sins.push_back(&m);
        if (!sins.empty()) {
            header(tr.t("BESTIARY_FAILLE_PECHE"));
            for (const MobData* m : sins) creature(*m);
        }
        std::vector<const MobData*> hard;
        for (const MobData& m : mobs)
            if (m.hard_mode_only && has(save.ever_seen_hard_mode_names, m.mob_name))
                hard.push_back(&m);
        // A deus flag alone is enough for the header, since those rows come from the flags and not
        // from the seen names.
        if (!hard.empty() || save.ever_seen_deus_hell || save.ever_seen_deus_hell_x) {
            header(tr.t("BESTIARY_HARD_MODE"));
            for (const MobData* m : hard) creature(*m);
            // These rows have no mob record of their own: they borrow the picture and name of the
            // tier-34 boss. The loop does not stop at a hit, so the last match is used.
            const MobData* deus = nullptr;
            for (const MobData& m : mobs)
                if (m.tier == 34 && is_tier_boss(m, gm)) deus = &m;
            auto deus_row = [&](const char* item_id, Color body, Color outline) {
                const EquipmentRef item = gm.get_equipment_by_id(item_id);
                if (!deus) return;
                TierRow r = simple(TierRow::Kind::Deus);
                r.mob = deus;
                r.text = fill(tr.t("BESTIARY_BOSS_FMT"), {tr.mob(deus->mob_name)});
                r.color = UIUtils::YELLOW;
                r.deus_body = body;
                r.deus_outline = outline;
                // The override puts the chain item in place of the boss's own loot. When no item
                // is found for the id, the row still appears, but without a loot line.
                if (item) r.loot = loot_line(*deus, gm, save, tr, item.get());
                rows.push_back(std::move(r));
            };
            if (save.ever_seen_deus_hell) deus_row("noyau_end_deus_hell", UIUtils::YELLOW, {0, 0, 0, 1});
            if (save.ever_seen_deus_hell_x)
                deus_row("noyau_end_deus_hell_x", {0.06, 0.06, 0.06, 1}, UIUtils::YELLOW);
        }
    }

    // Tier groups, within each tier in list order.
    const int64_t limit = tier_display_limit(save.simulations_completed);
    // Hard mode creatures and elites are kept out of the groups, because they have sections of
    // their own that show them only once seen. An elite not met yet therefore gives no hint here.
    for (int64_t t = 1; t <= limit; ++t) {
        std::vector<const MobData*> group;
        for (const MobData& m : mobs)
            if (m.tier == t && !m.hard_mode_only && !list.is_elite(m.mob_name)) group.push_back(&m);
        if (group.empty()) continue;
        // A locked tier shows its header and one line, not its creatures. With no simulation
        // completed and best tier 7, tiers 1 to 7 are listed, 8 to 20 are locked and 21 onwards do
        // not appear.
        const bool locked = t > save.best_tier_reached;
        header(fill(tr.t("BESTIARY_TIER_FMT"), {t}), locked ? GREY : UIUtils::YELLOW);
        if (locked) {
            rows.push_back(simple(TierRow::Kind::Locked, tr.t("BESTIARY_LOCKED"), DARK_GREY));
        } else {
            for (const MobData* m : group) creature(*m);
        }
        rows.push_back(simple(TierRow::Kind::Gap));
    }

    // Tier-99 sections: a creature may stand in two.
    const std::pair<const char*, const std::vector<std::string_view>*> sections[] = {
        {"BESTIARY_GLITCH", &RANDOM_GLITCH},
        {"BESTIARY_FAILLE", &RANDOM_RIFT},
        {"BESTIARY_WITHIN", &INFINITE_GLITCH},
        {"BESTIARY_FAILLE_INF", &INFINITE_RIFT}};
    for (const auto& [key, names] : sections) {
        std::vector<const MobData*> in;
        for (const MobData& m : mobs)
            if (m.tier == TIER_99 && has(*names, std::string_view(m.mob_name)) &&
                has(save.ever_seen_tier99_names, m.mob_name))
                in.push_back(&m);
        // No header is shown for a section in which nothing has been seen, so its existence is not
        // given away.
        if (in.empty()) continue;
        header(tr.t(key));
        for (const MobData* m : in) creature(*m);
    }
    return rows;
}

std::vector<SkillRow> skill_rows(const SaveManager& save, const Tr& tr) {
    struct StatName {
        const char* id;
        const char* key;
        const char* badge;
    };
    static constexpr StatName STATS[] = {
        {"proj_size", "STAT_PROJ_SIZE", "SIZE"},       {"projectile", "STAT_PROJECTILE", "PROJ"},
        {"resilience", "STAT_RESILIENCE", "RES"},      {"attack_speed", "STAT_ATTACK_SPEED", "ASPD"},
        {"xp_bonus", "STAT_XP_BONUS", "XP"},           {"move_speed", "STAT_MOVE_SPEED", "SPD"},
        {"damage", "STAT_DAMAGE", "DMG"},              {"crit_chance", "STAT_CRIT_CHANCE", "CRIT"},
        {"crit_damage", "STAT_CRIT_DAMAGE", "CDMG"}};
    // A stat outside the table falls back to its raw id, so the text still names something.
    auto stat_name = [&](const std::string& id) {
        for (const StatName& s : STATS)
            if (id == s.id) return tr.t(s.key);
        return id;
    };
    auto badge = [&](const std::string& id) {
        for (const StatName& s : STATS)
            if (id == s.id) return std::string(s.badge);
        std::string up = id;
        // The cast is needed because toupper is undefined for negative values, which a plain char
        // may hold. An id such as "abc" becomes "ABC".
        for (char& c : up) c = char(std::toupper(static_cast<unsigned char>(c)));
        return up;
    };
    // Basic attacks are open from the start and the others follow their flag in the save. An id in
    // neither list counts as locked, so a new attack must be entered in one of them to show its
    // name.
    auto unlocked = [&](const std::string& id) {
        static const std::set<std::string> always = {"projectile", "aura", "clone", "orbit",
                                                     "cone",       "tail", "wings", "rapidfire"};
        if (always.count(id)) return true;
        const std::pair<const char*, bool> flags[] = {
            {"rebond", save.rebond_unlocked},   {"tentacle", save.tentacle_unlocked},
            {"pulse", save.pulse_unlocked},     {"anneau", save.anneau_unlocked},
            {"vif", save.vif_unlocked},         {"nef", save.nef_unlocked},
            {"ray", save.ray_unlocked},         {"gravitation", save.gravitation_unlocked},
            {"cosmic", save.cosmic_unlocked},   {"eclair", save.eclair_unlocked},
            {"stars", save.stars_unlocked},     {"alcoves", save.alcoves_unlocked}};
        for (const auto& [fid, on] : flags)
            if (id == fid) return on;
        return false;
    };

    std::vector<SkillRow> rows;
    rows.push_back(simple(SkillRow::Kind::Gap, "", 8));
    const auto& fusions = attack_fusions();
    rows.push_back(simple(SkillRow::Kind::Header,
                          tr.t("SKILLS_FUSIONS") + fill("  (%d/%d)", {int64_t(save.ever_fused_ids.size()),
                                                                      int64_t(fusions.size())})));
    for (const FusionRecipe& f : fusions) {
        const AttackRecord* rec = find_attack(f.result);
        if (!rec || !has(save.ever_fused_ids, f.result)) continue;
        // The kind is not set here or for the attacks below, so these rows rely on the default in
        // SkillRow.
        SkillRow r;
        r.title = tr.t(rec->name_key);
        std::vector<std::string> parts;
        // An ingredient without an attack record is dropped from the line instead of leaving an
        // empty name between the plus signs.
        for (const std::string& p : f.requires_)
            if (const AttackRecord* pr = find_attack(p)) parts.push_back(tr.t(pr->name_key));
        std::string joined;
        // The parentheses matter: without them the conditional would take in the addition, and
        // each name after the first would be lost. Three parts give "A + B + C".
        for (size_t i = 0; i < parts.size(); ++i) joined += (i ? " + " : "") + parts[i];
        r.description = joined.empty() ? tr.t(rec->desc_key) : joined + "\n" + tr.t(rec->desc_key);
        if (!f.major_stats.empty()) {
            std::string names;
            for (size_t i = 0; i < f.major_stats.size(); ++i)
                names += (i ? " + " : "") + stat_name(f.major_stats[i]);
            r.description += "\n" + fill(tr.t("FUSION_REQUIRES_STAT"), {names});
            for (const std::string& s : f.major_stats) r.badges.push_back(badge(s));
        }
        r.icon = rec->icon;
        r.dmg_pct = rec->dmg_pct;
        rows.push_back(std::move(r));
    }
    if (save.ever_fused_ids.empty()) rows.push_back(simple(SkillRow::Kind::Note, tr.t("SKILLS_FUSION_NONE")));
    rows.push_back(simple(SkillRow::Kind::Gap, "", 16));
    rows.push_back(simple(SkillRow::Kind::Header, tr.t("SKILLS_ATTACKS")));
    for (const AttackEntry& a : all_attacks()) {
        // Fusions have been dealt with above; listing them here would reveal those not yet made.
        if (a.is_fusion) continue;
        SkillRow r;
        if (unlocked(a.id)) {
            r.title = tr.t(a.record.name_key);
            r.description = tr.t(a.record.desc_key);
            r.icon = a.record.icon;
            r.dmg_pct = a.record.dmg_pct;
        } else {
            // The icon is left unset on purpose of display: fill_skills greys a row whose icon is
            // empty.
            r.title = "???";
            r.description = tr.t("SKILLS_ATTACK_LOCKED");
        }
        rows.push_back(std::move(r));
    }
    rows.push_back(simple(SkillRow::Kind::Gap, "", 20));
    return rows;
}

}  // namespace velk::codex

namespace velk {

namespace {
constexpr Color PANEL_BG{0.1, 0.1, 0.1, 1.0};
using codex::GREY;
using codex::DARK_GREY;
constexpr double SIDE_MARGIN = 20.0;

// Adds one label with the settings shared by all rows. It returns the label so that the caller can
// change single settings, as the skill titles and badges do.
Label* line(Control* parent, const std::string& text, double size, Color color, bool centred,
            bool wrap = false) {
    auto* l = parent->add<Label>(text, "Line");
    l->font_size = size;
    l->font_color = color;
    l->outline_size = 2;
    l->mouse_filter = MouseFilter::Ignore;
    l->size_flags_horizontal = SIZE_EXPAND_FILL;
    if (centred) l->horizontal_alignment = HAlign::Center;
    if (wrap) l->autowrap = Autowrap::Smart;
    return l;
}

void gap(Control* parent, double h) {
    auto* g = parent->add<Control>("Gap");
    g->custom_minimum_size = {0, h};
    // All the controls that make up a row ignore the mouse, so none of them takes a touch meant
    // for the list.
    g->mouse_filter = MouseFilter::Ignore;
}

// A list's rows inside its side margins.
VBoxContainer* list_body(TouchScroll* list, double separation) {
    // This panel serves only to hold the side margins; the rows go into the column inside it,
    // which is what the caller gets.
    auto* frame = list->add<PanelContainer>("Margins");
    frame->style.empty = true;
    frame->style.content_margin = {SIDE_MARGIN, 0, SIDE_MARGIN, 0};
    frame->mouse_filter = MouseFilter::Ignore;
    auto* col = frame->add<VBoxContainer>("Rows");
    col->separation = separation;
    col->mouse_filter = MouseFilter::Ignore;
    return col;
}

// Gives all three button states the same colours, so hovering or pressing does not hide which tab
// is active. Both buttons must be restyled on each switch, as update_view does.
void style_sub_button(Button* b, bool active) {
    const Color bg = active ? UIUtils::YELLOW : UIUtils::BUTTON_NORMAL;
    for (StyleBoxFlat* s : {&b->style_normal, &b->style_hover, &b->style_pressed})
        s->bg_color = bg;
    const Color text = active ? Color{0, 0, 0, 1} : UIUtils::LIGHT_TEXT;
    b->font_color = b->font_hover_color = b->font_pressed_color = text;
}
}  // namespace

BestiaryPanel::BestiaryPanel(Services& services) : OverlayMenu("BestiaryPanel"), services_(services) {
    mouse_filter = MouseFilter::Ignore;  // the background takes the touches
}

// Reads everything afresh from the services, so another call picks up changes in the save. With
// skills_only the view is forced to the skills; otherwise sub keeps the value it had.
void BestiaryPanel::open(bool skills_only, bool show_close) {
    _skills_only = skills_only;
    _show_close = show_close;
    if (skills_only) sub = Sub::SKILLS;
    set_process_mode(ProcessMode::Always);
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    GameManager& gm = services_.get<GameManager>();
    SaveManager& save = services_.get<SaveManager>();
    const Tr& tr = services_.get<Tr>();
    // Replaces the creatures that earlier tier rows point to. Nothing may read tier_rows between
    // here and its new assignment below.
    _mob_database = codex::load_creatures(gm);
    codex::backfill_seen_records(_mob_database, save);
    skill_rows = codex::skill_rows(save, tr);
    // Skills-only mode clears the rows, so no pointers to the replaced creatures stay behind.
    tier_rows = skills_only ? std::vector<codex::TierRow>{}
                            : codex::tier_rows(_mob_database, gm, save, tr);
    build();
}

// Draws the rows that open has prepared and does not compute them again. UIUtils, PadInput and
// Images may be absent, and each use is guarded; the services fetched with get are required.
void BestiaryPanel::build() {
    for (auto& c : children()) c->queue_free();
    const SaveManager& save = services_.get<SaveManager>();
    const Tr& tr = services_.get<Tr>();
    UIUtils* ui = services_.find<UIUtils>();
    PadInput* pad = services_.find<PadInput>();
    Input& input = services_.get<Input>();

    // Added first and set to stop the mouse, since the panel itself ignores it.
    auto* bg = add<ColorRect>(PANEL_BG, "Background");
    bg->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    bg->mouse_filter = MouseFilter::Stop;

    const double safe = std::floor(save.safe_area_offset);
    // With a close button and a safe area of 47.6, the floor gives 47 and top becomes 132. The
    // tabs then run from 132 to 168, and the 42 added below starts the lists at 174.
    double top = (_show_close ? 85.0 : 10.0) + safe;
    // Falls back to a plain styled button when there is no UIUtils service. Both branches must
    // return the same pointer type, because the lambda's return type is deduced.
    auto make = [&](const std::string& text, Vec2 size, double font) {
        if (ui) return ui->make_button(text, size, font);
        auto b = std::make_unique<Button>(text);
        b->custom_minimum_size = size;
        b->font_size = font;
        UIUtils::apply_button_style(b.get());
        return b;
    };
    if (!_skills_only) {
        auto* row = add<HBoxContainer>("SubTabs");
        row->alignment = BoxAlignment::Center;
        row->separation = 10;
        place_control(row, 0, 0, 1, 0, 0, top, 0, top + 36);
        auto* t = static_cast<Button*>(row->add_child(make(tr.t("BESTIARY_SUB_TIERS"), {150, 36}, 16)));
        auto* s = static_cast<Button*>(row->add_child(make(tr.t("BESTIARY_SUB_SKILLS"), {150, 36}, 16)));
        t->pressed.connect(life_, [this] { set_sub(Sub::TIERS); });
        s->pressed.connect(life_, [this] { set_sub(Sub::SKILLS); });
        tiers_button = t;
        skills_button = s;
        if (pad) {
            // At most one control of the panel is registered with true: the tab being shown or, in
            // skills-only mode, the return button.
            pad->register_control(t, sub == Sub::TIERS);
            pad->register_control(s, sub == Sub::SKILLS);
        }
        top += 42;
    }

    auto* skills = add<TouchScroll>(input, "SkillsList");
    // The lists end 60 above the bottom edge. The return button's top is at 54, which leaves 6
    // between them.
    place_control(skills, 0, 0, 1, 1, 0, top, 0, -60);
    skills_list = skills;
    fill_skills(list_body(skills, 14));
    if (!_skills_only) {
        auto* tiers = add<TouchScroll>(input, "TiersList");
        place_control(tiers, 0, 0, 1, 1, 0, top, 0, -60);
        tiers_list = tiers;
        fill_tiers(list_body(tiers, 6));
    }
    if (_show_close) {
        auto* r = static_cast<Button*>(add_child(make(tr.t("RETURN"), {130, 44}, 16)));
        r->set_name("ReturnButton");
        place_control(r, 1, 1, 1, 1, -140, -54, -10, -10);
        // The panel does not hide or remove itself; that is left to whoever listens to the signal.
        r->pressed.connect(life_, [this] { closed.emit(); });
        return_button = r;
        if (pad) pad->register_control(r, _skills_only);
    }
    if (ui) ui->pin_children_to_column(this, {bg});
    // Comes last because it works on the lists and tab buttons created above; without it both
    // lists would stay visible.
    update_view();
}

// Ignored in skills-only mode, where switching to the tiers would hide the only list there is.
void BestiaryPanel::set_sub(Sub s) {
    if (_skills_only) return;
    sub = s;
    update_view();
}

// Brings the controls in line with sub. The references are tested because the tier list and the
// tabs are not built in skills-only mode.
void BestiaryPanel::update_view() {
    if (TouchScroll* t = tiers_list.get()) t->set_visible(sub == Sub::TIERS);
    if (TouchScroll* s = skills_list.get()) s->set_visible(sub == Sub::SKILLS);
    if (_skills_only) return;
    if (Button* b = tiers_button.get()) style_sub_button(b, sub == Sub::TIERS);
    if (Button* b = skills_button.get()) style_sub_button(b, sub == Sub::SKILLS);
}

// Turns each tier row into controls, in order. Creature and Deus rows share one layout and differ
// only in the outline look.
void BestiaryPanel::fill_tiers(Control* col) {
    Images* images = services_.find<Images>();
    using Kind = codex::TierRow::Kind;
    for (const codex::TierRow& r : tier_rows) {
        switch (r.kind) {
            case Kind::Count: line(col, r.text, 15, r.color, true); break;
            case Kind::Header:
                gap(col, 4);
                line(col, r.text, 16, r.color, true);
                break;
            case Kind::Locked: line(col, r.text, 14, r.color, true); break;
            case Kind::Gap: gap(col, 6); break;
            case Kind::Creature:
            case Kind::Deus: {
                auto* row = col->add<HBoxContainer>("CreatureRow");
                row->separation = 10;
                row->mouse_filter = MouseFilter::Ignore;
                // Without an image service, a creature or a sprite path the texture stays empty,
                // but the picture control is still added, so the text of all rows lines up.
                Texture tex = images && r.mob && !r.mob->sprite_texture.empty()
                                  ? images->load(r.mob->sprite_texture)
                                  : Texture{};
                auto* pic = row->add<TextureRect>(tex, "Picture");
                pic->expand = true;
                pic->custom_minimum_size = {40, 40};
                pic->mouse_filter = MouseFilter::Ignore;
                pic->size_flags_vertical = SIZE_SHRINK_BEGIN;
                if (r.darkened) pic->tint = {0.2, 0.2, 0.2, 1};
                if (r.kind == Kind::Deus) pic->look = OutlineLook::hell_boss(r.deus_body, r.deus_outline);
                auto* text = row->add<VBoxContainer>("Text");
                text->separation = 1;
                text->size_flags_horizontal = SIZE_EXPAND_FILL;
                text->mouse_filter = MouseFilter::Ignore;
                line(text, r.text, 14, r.color, false);
                if (r.loot) {
                    line(text, r.loot->text, 13, r.loot->color, false, true);
                    // Loot not yet found carries an empty detail, so it takes one line instead of
                    // two.
                    if (!r.loot->detail.empty()) line(text, r.loot->detail, 11, GREY, false, true);
                }
                break;
            }
        }
    }
    gap(col, 20);
}

void BestiaryPanel::fill_skills(Control* col) {
    Images* images = services_.find<Images>();
    using Kind = codex::SkillRow::Kind;
    for (const codex::SkillRow& r : skill_rows) {
        switch (r.kind) {
            case Kind::Header: line(col, r.title, 16, UIUtils::YELLOW, true); break;
            case Kind::Note: line(col, r.title, 13, GREY, true); break;
            case Kind::Gap: gap(col, r.gap); break;
            case Kind::Skill: {
                // The icon doubles as the sign of an unlocked skill: without one, the title and
                // description turn grey.
                const bool pictured = !r.icon.empty();
                auto* row = col->add<HBoxContainer>("SkillRow");
                row->separation = 10;
                row->mouse_filter = MouseFilter::Ignore;
                // The icon is stored without folder or extension, so "a/b" loads
                // "resources/a/b.png". Creature sprites above use their path as it stands.
                Texture tex = pictured && images ? images->load("resources/" + r.icon + ".png") : Texture{};
                auto* pic = row->add<TextureRect>(tex, "Picture");
                pic->expand = true;
                pic->custom_minimum_size = {36, 36};
                pic->size_flags_vertical = SIZE_SHRINK_BEGIN;
                pic->mouse_filter = MouseFilter::Ignore;
                auto* text = row->add<VBoxContainer>("Text");
                text->separation = 2;
                text->size_flags_horizontal = SIZE_EXPAND_FILL;
                text->mouse_filter = MouseFilter::Ignore;
                auto* title = text->add<HBoxContainer>("Title");
                title->separation = 8;
                title->mouse_filter = MouseFilter::Ignore;
                Label* name = line(title, r.title, 15, pictured ? UIUtils::YELLOW : GREY, false);
                // Undoes the expanding width set by line(), so that the damage and badges follow
                // directly after the name instead of being pushed to the right.
                name->size_flags_horizontal = SIZE_FILL;
                if (r.dmg_pct > 0) {
                    Label* d = line(title, fill("%d%% DMG", {r.dmg_pct}), 12, {0.75, 0.75, 0.75, 1}, false);
                    d->size_flags_horizontal = SIZE_FILL;
                    d->size_flags_vertical = SIZE_SHRINK_CENTER;
                }
                // Only fusions that require major stats have badges; for other skills the loop
                // adds nothing.
                for (const std::string& b : r.badges) {
                    auto* frame = title->add<PanelContainer>("Badge");
                    frame->style.bg_color = {0.08, 0.08, 0.08, 1};
                    frame->style.border_color = UIUtils::YELLOW;
                    frame->style.set_border_width_all(1);
                    frame->style.set_corner_radius_all(3);
                    frame->style.content_margin = {4, 1, 4, 1};
                    frame->size_flags_vertical = SIZE_SHRINK_CENTER;
                    frame->mouse_filter = MouseFilter::Ignore;
                    Label* l = line(frame, b, 10, UIUtils::YELLOW, true);
                    // Removes the outline of 2 that line() sets, which would crowd text of size
                    // 10.
                    l->outline_size = 0;
                }
                // A fusion's description already contains line breaks between its ingredients, its
                // text and its required stats; wrapping then applies within each of them.
                line(text, r.description, 12, pictured ? UIUtils::LIGHT_TEXT : DARK_GREY, false, true);
                break;
            }
        }
    }
}

}  // namespace velk
