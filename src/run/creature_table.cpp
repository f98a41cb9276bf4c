/*
 * Loads the creature table and picks which creature appears next. `_load_mob_database` fills
 * `mobs` from the fixed list and `_ensure_glitch_mobs_loaded` tops it up for the phases.
 * `_get_random_mob` then chooses by the run's state, in a fixed priority: pending elites, special
 * event, within phase, glitch phase, and otherwise the weighted draw of `pick_normal`. Picks are
 * handed back as indices into `mobs`, which stay right when the table grows, while a pointer from
 * `find` may dangle after an append. The pickers share `pool_` as scratch, so its content lasts
 * only until the next pick.
 */
#include "run/creature_table.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/random.h"
#include "profile/save_manager.h"
#include "rules/bosses.h"
#include "rules/game_manager.h"
#include "rules/phases_events.h"
#include "run/run_rules.h"

namespace velk {

// Built on the first call and returned by reference; the views point at string literals, so they
// stay valid for the whole program. The order here becomes the order of `mobs`, where `find`
// returns the first match.
const std::vector<std::string_view>& fixed_mob_files() {
    static const std::vector<std::string_view> files = {
        "t1_quark", "t1_gluon", "t1_neutrino",
        "t2_proton", "t2_neutron", "t2_noyau_helium", "t2_particule_alpha",
        "t3_hydrogene", "t3_deuterium", "t3_helium", "t3_lithium",
        "t4_carbone", "t4_azote", "t4_oxygene", "t4_fer",
        "t5_molecule_eau", "t5_co2", "t5_ammoniac", "t5_ozone",
        "t6_glucose", "t6_acide_amine", "t6_proteine", "t6_adn",
        "t7_ribosome", "t7_virus", "t7_mitochondrie",
        "t8_bacterie", "t8_globule_rouge", "t8_cellule", "t8_tardigrade",
        "t9m_tetard", "t9m_alevin", "t9m_guppy", "t9m_goldfish",
        "t10m_poisson_clown", "t10m_barracuda", "t10m_murene", "t10m_espadon",
        "t10_tortue_rare",
        "t11m_drone_sousmarin", "t11m_torpille", "t11m_zodiac", "t11m_corvette_capitaine",
        "t12m_patrouilleurs", "t12m_chasseur_mistral", "t12m_corvette", "t12m_sous_marin",
        "t13m_fregates", "t13m_destroyer", "t13m_escadron_chasseurs", "t13m_navire_amiral",
        "t14m_armada_chasseur", "t14m_flotte_destroyers", "t14m_cuirasse_blinde",
        "t14m_porte_avions",
        "t9t_puceron", "t9t_fourmi", "t9t_coccinelle",
        "t10t_souris", "t10t_rat", "t10t_serpent_corail",
        "t11t_drone", "t11t_soldat", "t11t_officier", "t11t_tank_capitaine",
        "t12t_bataillon", "t12t_tank_leger", "t12t_chasseur_mistral",
        "t13t_escadron_tank", "t13t_mega_tank", "t13t_escadron_chasseurs",
        "t13t_bombardier_furtif",
        "t14t_armada_chasseurs", "t14t_escadron_mega_tank", "t14t_titan_mecanique",
        "t15_debris", "t15_chasseur_t", "t15_satellite_defense", "t15_station_orbitale",
        "t16_escadron_chasseur_t", "t16_destroyer_stellaire", "t16_cuirasse_stellaire",
        "t16_la_lune",
        "t17_flotte_imperiale", "t17_vaisseau_forteresse",
        "t18_armada_imperiale", "t18_champ_debris", "t18_escadre_forteresses", "t18_la_terre",
        "t19_champ_asteroides", "t19_parade_imperiale", "t19_jupiter",
        "t20_empire", "t20_etoile_mort", "t20_le_soleil",
        "t21_etoile", "t21_systeme_solaire", "t21_monstre_cosmic",
        "t22_etoile_geante", "t22_civilisation_II", "t22_etoiles_jumelles",
        "t22_monstre_cosmic_elite", "t22_trou_noir",
        "t23_constellation", "t23_amas_cosmic",
        "t24_old_constellation", "t24_sword_constelation", "t24_amas_cosmic_elite", "t24_galaxy",
        "t25_galaxy", "t25_trou_noir",
        "t26_old_galaxy", "t26_civilisation_III", "t26_horde_cosmic", "t26_aberration_cosmic",
        "t27_galaxy_entrelace", "t27_enorme_galaxy", "t27_r2_civilisation",
        "t28_galaxy_geante", "t28_enorme_galaxy_entrelace", "t28_univers",
        "t29_univers", "t30_univers_lointain", "t31_univers_exile", "t32_univers_infini",
        "t33_univers_absolu", "t33_civilisation_IV", "t33_multivers",
        "t34_multivers", "t34_dark_multivers", "t34_end_deus",
        "glitch_0", "glitch_1", "glitch_0_absolu", "glitch_1_absolu", "glitch_8bits",
        "glitch_16bits", "glitch_encoded_matrix",
    };
    return files;
}

// The first seven names are also in the fixed list, so the loader of this list has to check for
// entries already present.
const std::vector<std::string_view>& tier99_mob_files() {
    static const std::vector<std::string_view> files = {
        "glitch_0", "glitch_1", "glitch_0_absolu", "glitch_1_absolu", "glitch_8bits",
        "glitch_16bits", "glitch_encoded_matrix", "faille_paradoxe", "faille_anomalie",
        "faille_chronovore", "faille_convergence", "faille_nexus", "faille_antithese",
        "faille_oubli", "faille_paresse", "faille_gourmandise", "faille_luxure", "faille_colere",
        "faille_envie", "faille_avarice", "faille_orgueil", "faille_demon", "faille_paix",
        "faille_metacoin", "within_pulsion_noire", "within_lueur_sereine",
    };
    return files;
}

namespace {
std::string mob_path(std::string_view file) { return "resources/mobs/" + std::string(file); }
}  // namespace

// Appends without looking for duplicates, so a second call would list each creature twice. A file
// that gives no data is skipped without a message.
void CreatureTable::_load_mob_database(const GameManager& gm) {
    mobs.reserve(256);  // room for the phase creatures and a run's elites
    for (std::string_view f : fixed_mob_files())
        if (std::optional<MobData> m = gm.load_mob_data(mob_path(f))) mobs.push_back(std::move(*m));
    // A pick's candidates are some of the table's: a pick in the frame allocates nothing.
    pool_.reserve(std::max(mobs.capacity(), mobs.size()));
}

void CreatureTable::_ensure_glitch_mobs_loaded(const GameManager& gm) {
    for (std::string_view f : tier99_mob_files()) {
        // The creature's name is known only once its data is loaded, so the duplicate check comes
        // after the load and each call asks for the whole list again. An entry counts as present
        // only at the phase tier: the same name at another tier does not block it.
        std::optional<MobData> m = gm.load_mob_data(mob_path(f));
        if (!m) continue;
        const bool present = std::any_of(mobs.begin(), mobs.end(), [&](const MobData& d) {
            return d.tier == PHASE_CREATURE_TIER && d.mob_name == m->mob_name;
        });
        if (!present) mobs.push_back(std::move(*m));
    }
}

const MobData* CreatureTable::find(std::string_view name, int64_t tier) const {
    for (const MobData& m : mobs)
        if (m.mob_name == name && m.tier == tier) return &m;
    return nullptr;
}

// Uniform among the phase-tier entries named `a` or `b`: weights play no part, and a creature
// listed twice counts twice. Passing the same name for both asks for that one creature. With no
// match it returns nothing and draws no random number.
std::optional<size_t> CreatureTable::pick_named(Random& rng, std::string_view a,
                                                std::string_view b) {
    pool_.clear();
    for (size_t i = 0; i < mobs.size(); ++i)
        if (mobs[i].tier == PHASE_CREATURE_TIER && (mobs[i].mob_name == a || mobs[i].mob_name == b))
            pool_.push_back(i);
    if (pool_.empty()) return std::nullopt;
    return pool_[static_cast<size_t>(rng.randi_range(0, static_cast<int64_t>(pool_.size()) - 1))];
}

std::optional<size_t> CreatureTable::_get_random_mob(GameManager& gm, const SaveManager& save,
                                                     Random& rng, Logger& log) {
    // Elites come before any phase and leave one per call, oldest first. The entry is moved into
    // the table and stays there, so the index returned is that of the last element.
    if (!gm.elite_pending_mobs.empty()) {
        mobs.push_back(std::move(gm.elite_pending_mobs.front()));
        gm.elite_pending_mobs.erase(gm.elite_pending_mobs.begin());
        return mobs.size() - 1;
    }
    if (gm.in_special_event) {
        std::string_view common[2] = {"0", "1"};
        double rare_chance = SPECIAL_EVENT_RARE_CHANCE;
        if (gm.is_faille_mode) {
            const RiftRecord& rec = gm._get_faille_data(gm.current_faille_type);
            if (!rec.key.empty()) {
                rare_chance = rec.rare_chance;
                common[0] = rec.common_mobs[0];
                common[1] = rec.common_mobs[1];
            }
        }
        std::optional<size_t> got;
        if (rng.randf() < rare_chance)
            got = pick_named(rng, gm.special_event_rare_name, gm.special_event_rare_name);
        // Also the fallback when the rare roll won but the rare creature is not in the table.
        if (!got) got = pick_named(rng, common[0], common[1]);
        return got;
    }
    if (gm.in_within_phase) {
        std::optional<size_t> got;
        if (rng.randf() < WITHIN_RARE_CHANCE && !gm.within_rare_name.empty())
            got = pick_named(rng, gm.within_rare_name, gm.within_rare_name);
        else
            got = pick_named(rng, "Paradoxe", "Anomalie");
        if (!got && !gm.within_rare_name.empty()) return got;
        if (!got) {
            log.warn("Within", "[Within] pool empty! Loading faille mobs directly. DB has " +
                                   std::to_string(mobs.size()) + " entries");
            for (std::string_view f : {"faille_paradoxe", "faille_anomalie"})
                if (std::optional<MobData> m = gm.load_mob_data(mob_path(f)))
                    mobs.push_back(std::move(*m));
            got = pick_named(rng, "Paradoxe", "Anomalie");
        }
        return got;
    }
    if (gm.in_glitch_phase) {
        // There is no fallback between the two pairs: if the pair the roll selects is missing from
        // the table, nothing is picked.
        if (rng.randf() < gm.get_glitch_rare_chance()) return pick_named(rng, "0 Absolu", "1 Absolu");
        return pick_named(rng, "0", "1");
    }
    return pick_normal(gm, save, rng);
}

std::optional<size_t> CreatureTable::pick_normal(const GameManager& gm, const SaveManager& save,
                                                 Random& rng) {
    const int64_t tier = gm.current_max_tier;
    // Creatures of the current tier and the one below are candidates; at tier 1 both values are 1.
    const int64_t before = tier > 1 ? tier - 1 : tier;
    const auto run_path = static_cast<int>(gm.chosen_path);
    const bool space = tier >= 15;
    pool_.clear();
    int64_t total = 0;
    for (size_t i = 0; i < mobs.size(); ++i) {
        const MobData& m = mobs[i];
        if (m.tier != tier && m.tier != before) continue;
        const int path = static_cast<int>(m.path_tag);
        if (path != 0 && path != run_path) continue;
        const bool armada = m.mob_name == "Armada Chasseur" || m.mob_name == "Armada de chasseurs";
        // From tier 15 on, only creatures with path tag 0 and the two armadas stay, so at tier 15
        // the other path creatures of tier 14 drop out. An armada must still have passed the path
        // test above.
        if (space && path != 0 && !armada) continue;
        // Bosses come only through their arrival.
        if (std::string_view boss = boss_name_for(m.tier, run_path); !boss.empty() && m.mob_name == boss)
            continue;
        // Kept out of the weighted draw; here it can only come in through the swap at the end.
        if (m.mob_name == "Dark Multivers") continue;
        if (m.hard_mode_only && save.hell_level <= 0) continue;
        pool_.push_back(i);
        total += m.spawn_weight;
    }
    if (pool_.empty()) return std::nullopt;
    // Weights 5, 3 and 2 give a total of 10. A draw of 6 falls to 1 after the first and to -2
    // after the second, so the second is chosen; draws 0 to 4 take the first, 8 and 9 the last. If
    // the weights are all 0, the draw never goes below 0 and the last candidate stands.
    int64_t draw = total > 0 ? static_cast<int64_t>(rng.next_u64() % static_cast<uint64_t>(total)) : 0;
    size_t chosen = pool_.back();
    for (size_t i : pool_) {
        draw -= mobs[i].spawn_weight;
        if (draw < 0) {
            chosen = i;
            break;
        }
    }
    // About one Multivers in five is swapped for the Dark Multivers of its own tier; if the table
    // has none, the pick stands. The tier test is on the run, so a tier 33 Multivers picked at run
    // tier 34 rolls as well.
    if (mobs[chosen].mob_name == "Multivers" && tier >= 34 && rng.randf() < 0.2)
        for (size_t i = 0; i < mobs.size(); ++i)
            if (mobs[i].mob_name == "Dark Multivers" && mobs[i].tier == mobs[chosen].tier)
                return i;
    return chosen;
}

}  // namespace velk
