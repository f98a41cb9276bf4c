#!/usr/bin/env python3
"""Writes every creature, equipment and power matrix definition of the game.

The definitions under resources/mobs, resources/equipment and resources/matrices are this
script's output; edit the tables and curves here and run it again rather than editing the files:

    python3 tools/gen-content/gen_content.py            # rewrite the definitions
    python3 tools/gen-content/gen_content.py --report   # print the difficulty curve
    python3 tools/gen-content/gen_content.py --check    # fail when the files are out of date

The build never runs it; the files it writes are committed.
"""
import argparse
import json
import math
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

# ---------------------------------------------------------------------------------------------
# Rules the values are tuned against (mirrors of the run rules, used only by the curve report
# and to derive levels and prices; the game computes them itself).


def tier_factor(tier):
    if tier >= 15:
        return 0.55
    if tier >= 9:
        return 0.85
    if tier >= 7:
        return 1.0
    return 0.35 + (tier - 1) * 0.108


def mob_hp(level, hp_pct, tier):
    return (10 + 50 * level + 0.05 * level * level) * hp_pct * tier_factor(tier)


def mob_dmg(level, dmg_pct, tier):
    return (20 + 5 * level + 0.005 * level * level) * dmg_pct * tier_factor(tier)


def mob_xp(level, xp_pct):
    return xp_pct * (5 * level + (level * level) // 12)


def mob_gold(level, gold_pct):
    return gold_pct * (18 + 2 * level + 2.5 * math.sqrt(level))


def path_mult(tier):
    if tier >= 15:
        return 0.6
    if tier >= 9:
        return 0.8
    return 1.0


EARLY_TIER_DMG_BONUS = {1: 15, 2: 40, 3: 70, 4: 100, 5: 100, 6: 100}
REALITY_MOB_HP_MULTS = [1, 2, 6, 18, 64]
REALITY_MOB_DMG_MULTS = [1, 2, 5, 9, 14]


def kills_to_advance(tier):
    if tier == 1:
        return 20
    if tier == 2:
        return 35
    if tier <= 8:
        return 50
    if tier <= 14:
        return 70
    if tier <= 28:
        return 80
    return {29: 20, 30: 40, 31: 60, 32: 70}.get(tier, 100)


BOSS_TIERS = {2: "Particule Alpha", 6: "ADN", 8: "Tardigrade", 16: "Luna", 18: "Terra", 19: "Jupiter",
              20: "Le Soleil", 22: "Trou Noir", 24: "Galaxy", 26: "Aberration Cosmique", 28: "Univers",
              33: "Multivers", 34: "Everything and Nothing Deus"}
BOSS_TIERS_MER = {11: "Corvette du Capitaine", 14: "Porte-Avions"}
BOSS_TIERS_TERRE = {11: "Tank du Capitaine", 14: "Titan Mecanique"}

# ---------------------------------------------------------------------------------------------
# The level curve: the creature level L of each tier. Hit points grow as 50 L (then 0.05 L^2),
# the player's stats as the level it reaches, about the square root of the experience earned;
# the steps are chosen so that a fresh profile keeps up with tiers 1 to 8 and falls behind in
# the tiers of the two paths (see --report).
TIER_LEVEL = {
    1: 1, 2: 2, 3: 3, 4: 5, 5: 8, 6: 12, 7: 17, 8: 24,
    9: 40, 10: 60, 11: 85, 12: 120, 13: 165, 14: 220,
    15: 420, 16: 560, 17: 780, 18: 1080, 19: 1500, 20: 2000,
    21: 2600, 22: 3300, 23: 4100, 24: 5000, 25: 6100, 26: 7400, 27: 8900, 28: 10600,
    29: 12600, 30: 15000, 31: 17800, 32: 21000, 33: 25000, 34: 30000,
}

# Creature roles: level factor, hit points, damage, experience, matter percentages and weight.
ROLES = {
    "swarm":   dict(lvl=0.85, hp=0.7, dmg=0.8, xp=0.8, gold=0.8, weight=70),
    "common":  dict(lvl=1.0, hp=1.0, dmg=1.0, xp=1.0, gold=1.0, weight=50),
    "brute":   dict(lvl=1.1, hp=1.8, dmg=1.3, xp=1.6, gold=1.6, weight=20),
    "carrier": dict(lvl=1.05, hp=1.3, dmg=1.0, xp=1.4, gold=2.0, weight=12),
    "boss":    dict(lvl=1.15, hp=1.0, dmg=1.0, xp=1.0, gold=1.0, weight=1),
    "rare":    dict(lvl=1.1, hp=2.5, dmg=0.8, xp=3.0, gold=4.0, weight=6),
    "hard":    dict(lvl=1.2, hp=2.5, dmg=1.6, xp=2.5, gold=2.5, weight=10),
    "elite":   dict(lvl=1.25, hp=3.0, dmg=1.5, xp=4.0, gold=4.0, weight=1),
}

# From the paths on, the player's defence grows with its level faster than the creatures' damage
# per level; this keeps their touch worth more than the 5 % damage floor.
LATE_DAMAGE_FACTOR = 1.6
LATE_DAMAGE_FROM_TIER = 9


def role_percents(role, tier):
    r = ROLES[role]
    late = LATE_DAMAGE_FACTOR if tier >= LATE_DAMAGE_FROM_TIER else 1.0
    return dict(hp=r["hp"], dmg=round(min(5.0, r["dmg"] * late), 2), xp=r["xp"], gold=r["gold"])


# Orientation of the pictures: "turn" faces the player (vehicles, fish), "flip" mirrors left and
# right (walking animals), "" keeps the picture upright (particles, stars, worlds).
TURN = "turn"
FLIP = "flip"

# (file, mob_name, tier, path, role, orientation, loot item, loot matrix)
MOBS = [
    ("t1_quark", "Quark", 1, "NONE", "swarm", "", None, None),
    ("t1_gluon", "Gluon", 1, "NONE", "common", "", "elem_photon", None),
    ("t1_neutrino", "Neutrino", 1, "NONE", "carrier", "", None, "matrix_neutrino"),
    ("t2_proton", "Proton", 2, "NONE", "common", "", "elem_positron", None),
    ("t2_neutron", "Neutron", 2, "NONE", "common", "", "elem_neutron", None),
    ("t2_noyau_helium", "Noyau d'Hélium", 2, "NONE", "brute", "", None, None),
    ("t2_particule_alpha", "Particule Alpha", 2, "NONE", "boss", "", None, None),
    ("t3_hydrogene", "Hydrogène", 3, "NONE", "swarm", "", None, None),
    ("t3_deuterium", "Deutérium", 3, "NONE", "common", "", "elem_deuterium", None),
    ("t3_helium", "Hélium", 3, "NONE", "common", "", None, None),
    ("t3_lithium", "Lithium", 3, "NONE", "carrier", "", "noyau_lithium", None),
    ("t4_carbone", "Carbone", 4, "NONE", "swarm", "", None, None),
    ("t4_azote", "Azote", 4, "NONE", "common", "", None, None),
    ("t4_oxygene", "Oxygène", 4, "NONE", "common", "", None, None),
    ("t4_fer", "Fer", 4, "NONE", "carrier", "", "coeur_fer", None),
    ("t5_molecule_eau", "Molécule d'Eau", 5, "NONE", "swarm", "", None, None),
    ("t5_co2", "CO2", 5, "NONE", "common", "", None, None),
    ("t5_ammoniac", "Ammoniac", 5, "NONE", "brute", "", None, None),
    ("t5_ozone", "Ozone", 5, "NONE", "carrier", "", "elem_ozone", None),
    ("t6_glucose", "Glucose", 6, "NONE", "swarm", "", None, None),
    ("t6_acide_amine", "Acide Aminé", 6, "NONE", "common", "", None, None),
    ("t6_proteine", "Protéine", 6, "NONE", "carrier", "", "elem_peptide", None),
    ("t6_adn", "ADN", 6, "NONE", "boss", "", None, "matrix_adn"),
    ("t7_ribosome", "Ribosome", 7, "NONE", "swarm", "", None, None),
    ("t7_virus", "Virus", 7, "NONE", "common", TURN, None, None),
    ("t7_mitochondrie", "Mitochondrie", 7, "NONE", "carrier", "", "noyau_mitochondrie", None),
    ("t8_bacterie", "Bactérie", 8, "NONE", "swarm", TURN, None, None),
    ("t8_globule_rouge", "Globule Rouge", 8, "NONE", "common", "", None, None),
    ("t8_cellule", "Cellule", 8, "NONE", "brute", "", None, None),
    ("t8_tardigrade", "Tardigrade", 8, "NONE", "boss", FLIP, "coeur_tardigrade", None),
    # The sea path.
    ("t9m_tetard", "Têtard", 9, "MER", "swarm", TURN, None, None),
    ("t9m_alevin", "Alevin", 9, "MER", "swarm", TURN, None, None),
    ("t9m_guppy", "Guppy", 9, "MER", "common", TURN, None, None),
    ("t9m_goldfish", "Goldfish", 9, "MER", "carrier", TURN, "elem_goldfish", None),
    ("t10m_poisson_clown", "Poisson Clown", 10, "MER", "carrier", TURN, "elem_poisson_clown", None),
    ("t10m_barracuda", "Barracuda", 10, "MER", "swarm", TURN, None, None),
    ("t10m_murene", "Murène", 10, "MER", "common", TURN, None, None),
    ("t10m_espadon", "Espadon", 10, "MER", "carrier", TURN, "noyau_espadon", None),
    ("t10_tortue_rare", "Tortue Rare", 10, "MER", "rare", TURN, "elem_tortue_rare", None),
    ("t11m_drone_sousmarin", "Drone Sous-marin", 11, "MER", "swarm", TURN, None, None),
    ("t11m_torpille", "Torpille", 11, "MER", "common", TURN, None, None),
    ("t11m_zodiac", "Zodiac", 11, "MER", "carrier", TURN, "coeur_zodiac", None),
    ("t11m_corvette_capitaine", "Corvette du Capitaine", 11, "MER", "boss", TURN, "coeur_corvette_capitaine", None),
    ("t12m_patrouilleurs", "Patrouilleurs", 12, "MER", "swarm", TURN, None, None),
    ("t12m_chasseur_mistral", "Chasseur Mistral", 12, "MER", "common", TURN, None, None),
    ("t12m_corvette", "Corvette", 12, "MER", "brute", TURN, None, None),
    ("t12m_sous_marin", "Sous-marin", 12, "MER", "carrier", TURN, "elem_sous_marin", None),
    ("t13m_fregates", "Frégates", 13, "MER", "swarm", TURN, None, None),
    ("t13m_destroyer", "Destroyer", 13, "MER", "common", TURN, None, None),
    ("t13m_escadron_chasseurs", "Escadron de Chasseurs", 13, "MER", "common", TURN, None, None),
    ("t13m_navire_amiral", "Navire Amiral", 13, "MER", "carrier", TURN, "noyau_navire_amiral", None),
    ("t14m_armada_chasseur", "Armada Chasseur", 14, "MER", "swarm", TURN, None, None),
    ("t14m_flotte_destroyers", "Flotte de Destroyers", 14, "MER", "common", TURN, None, None),
    ("t14m_cuirasse_blinde", "Cuirassé Blindé", 14, "MER", "carrier", TURN, "coeur_cuirasse_blinde", None),
    ("t14m_porte_avions", "Porte-Avions", 14, "MER", "boss", TURN, "elem_porte_avions", None),
    # The land path.
    ("t9t_puceron", "Puceron", 9, "TERRE", "swarm", FLIP, None, None),
    ("t9t_fourmi", "Fourmi", 9, "TERRE", "common", TURN, None, None),
    ("t9t_coccinelle", "Coccinelle", 9, "TERRE", "carrier", FLIP, "elem_coccinelle", None),
    ("t10t_souris", "Souris", 10, "TERRE", "swarm", FLIP, None, None),
    ("t10t_rat", "Rat", 10, "TERRE", "common", FLIP, None, None),
    ("t10t_serpent_corail", "Serpent Corail", 10, "TERRE", "carrier", TURN, None, "matrix_serpent_corail"),
    ("t11t_drone", "Drone", 11, "TERRE", "swarm", TURN, None, None),
    ("t11t_soldat", "Soldat", 11, "TERRE", "common", FLIP, None, None),
    ("t11t_officier", "Officier", 11, "TERRE", "carrier", FLIP, "elem_officier", None),
    ("t11t_tank_capitaine", "Tank du Capitaine", 11, "TERRE", "boss", TURN, "noyau_tank_capitaine", None),
    ("t12t_bataillon", "Bataillon", 12, "TERRE", "swarm", FLIP, None, None),
    ("t12t_tank_leger", "Tank Léger", 12, "TERRE", "brute", TURN, None, None),
    ("t12t_chasseur_mistral", "Chasseur Mistral", 12, "TERRE", "common", TURN, None, None),
    ("t13t_escadron_tank", "Escadron de Tanks", 13, "TERRE", "common", TURN, None, None),
    ("t13t_mega_tank", "Méga Tank", 13, "TERRE", "brute", TURN, None, None),
    ("t13t_escadron_chasseurs", "Escadron de Chasseurs", 13, "TERRE", "swarm", TURN, None, None),
    ("t13t_bombardier_furtif", "Bombardier Furtif", 13, "TERRE", "carrier", TURN, None, "matrix_bombardier"),
    ("t14t_armada_chasseurs", "Armada de chasseurs", 14, "TERRE", "swarm", TURN, None, None),
    ("t14t_escadron_mega_tank", "Escadron de Méga Tanks", 14, "TERRE", "brute", TURN, None, None),
    ("t14t_titan_mecanique", "Titan Mecanique", 14, "TERRE", "boss", FLIP, "coeur_titan_mecanique", None),
    # Space.
    ("t15_debris", "Débris", 15, "NONE", "swarm", "", None, None),
    ("t15_chasseur_t", "Chasseur T", 15, "NONE", "common", TURN, None, None),
    ("t15_satellite_defense", "Satellite de Défense", 15, "NONE", "common", TURN, None, None),
    ("t15_station_orbitale", "Station Orbitale", 15, "NONE", "carrier", "", "noyau_station_orbitale", None),
    ("t16_escadron_chasseur_t", "Escadron de Chasseurs T", 16, "NONE", "swarm", TURN, None, None),
    ("t16_destroyer_stellaire", "Destroyer Stellaire", 16, "NONE", "common", TURN, None, None),
    ("t16_cuirasse_stellaire", "Cuirassé Stellaire", 16, "NONE", "carrier", TURN, "coeur_cuirasse_stellaire", None),
    ("t16_la_lune", "Luna", 16, "NONE", "boss", "", "coeur_la_lune", None),
    ("t17_flotte_imperiale", "Flotte Impériale", 17, "NONE", "common", TURN, None, None),
    ("t17_vaisseau_forteresse", "Vaisseau Forteresse", 17, "NONE", "carrier", TURN, "elem_forteresse", None),
    ("t18_armada_imperiale", "Armada Impériale", 18, "NONE", "swarm", TURN, None, None),
    ("t18_champ_debris", "Champ de Débris", 18, "NONE", "common", "", None, None),
    ("t18_escadre_forteresses", "Escadre de Forteresses", 18, "NONE", "brute", TURN, None, None),
    ("t18_la_terre", "Terra", 18, "NONE", "boss", "", "elem_la_terre", None),
    ("t19_champ_asteroides", "Champ d'Astéroïdes", 19, "NONE", "swarm", "", None, None),
    ("t19_parade_imperiale", "Parade Impériale", 19, "NONE", "common", TURN, None, None),
    ("t19_jupiter", "Jupiter", 19, "NONE", "boss", "", "noyau_jupiter", None),
    ("t20_empire", "Empire", 20, "NONE", "common", TURN, None, None),
    ("t20_etoile_mort", "Étoile de la Mort", 20, "NONE", "carrier", "", None, "matrix_deathstar"),
    ("t20_le_soleil", "Le Soleil", 20, "NONE", "boss", "", "noyau_le_soleil", None),
    ("t21_etoile", "Étoile", 21, "NONE", "swarm", "", None, None),
    ("t21_systeme_solaire", "Système Solaire", 21, "NONE", "common", "", None, None),
    ("t21_monstre_cosmic", "Monstre Cosmique", 21, "NONE", "carrier", FLIP, "elem_monstre_cosmic", None),
    ("t22_etoile_geante", "Étoile Géante", 22, "NONE", "common", "", None, None),
    ("t22_civilisation_II", "Civilisation II", 22, "NONE", "carrier", "", "elem_civilisation_II", None),
    ("t22_etoiles_jumelles", "Étoiles Jumelles", 22, "NONE", "carrier", "", "elem_etoiles_jumelles", None),
    ("t22_monstre_cosmic_elite", "Monstre Cosmique Élite", 22, "NONE", "hard", FLIP, None, None),
    ("t22_trou_noir", "Trou Noir", 22, "NONE", "boss", "", None, "matrix_trou_noir"),
    ("t23_constellation", "Constellation", 23, "NONE", "common", "", None, None),
    ("t23_amas_cosmic", "Amas Cosmique", 23, "NONE", "carrier", "", "elem_amas_cosmic", None),
    ("t24_old_constellation", "Vieille Constellation", 24, "NONE", "common", "", None, None),
    ("t24_sword_constelation", "Constellation de l'Épée", 24, "NONE", "carrier", "", "noyau_sword_constelation", None),
    ("t24_amas_cosmic_elite", "Amas Cosmique Élite", 24, "NONE", "hard", "", None, None),
    ("t24_galaxy", "Galaxy", 24, "NONE", "boss", "", "noyau_galaxy", None),
    ("t25_galaxy", "Galaxy", 25, "NONE", "common", "", None, None),
    ("t25_trou_noir", "Trou Noir", 25, "NONE", "brute", "", None, None),
    ("t26_old_galaxy", "Vieille Galaxy", 26, "NONE", "common", "", None, None),
    ("t26_civilisation_III", "Civilisation III", 26, "NONE", "carrier", "", "elem_civilisation_III", None),
    ("t26_horde_cosmic", "Horde Cosmique", 26, "NONE", "carrier", FLIP, "elem_horde_cosmic", None),
    ("t26_aberration_cosmic", "Aberration Cosmique", 26, "NONE", "boss", "", "noyau_aberration_cosmic", None),
    ("t27_galaxy_entrelace", "Galaxy Entrelacée", 27, "NONE", "common", "", None, None),
    ("t27_enorme_galaxy", "Énorme Galaxy", 27, "NONE", "brute", "", None, None),
    ("t27_r2_civilisation", "R2 Civilisation", 27, "NONE", "carrier", "", "elem_r2_civilisation", None),
    ("t28_galaxy_geante", "Galaxy Géante", 28, "NONE", "common", "", None, None),
    ("t28_enorme_galaxy_entrelace", "Énorme Galaxy Entrelacée", 28, "NONE", "brute", "", None, None),
    ("t28_univers", "Univers", 28, "NONE", "boss", "", None, "matrix_univers"),
    ("t29_univers", "Univers", 29, "NONE", "common", "", None, None),
    ("t30_univers_lointain", "Univers Lointain", 30, "NONE", "common", "", None, None),
    ("t31_univers_exile", "Univers Exilé", 31, "NONE", "common", "", None, None),
    ("t32_univers_infini", "Univers Infini", 32, "NONE", "common", "", None, None),
    ("t33_univers_absolu", "Univers Absolu", 33, "NONE", "common", "", None, None),
    ("t33_civilisation_IV", "Civilisation IV", 33, "NONE", "carrier", "", "elem_civilisation_IV", None),
    ("t33_multivers", "Multivers", 33, "NONE", "boss", "", "noyau_multivers", None),
    ("t34_multivers", "Multivers", 34, "NONE", "common", "", None, None),
    ("t34_dark_multivers", "Dark Multivers", 34, "NONE", "brute", "", "coeur_dark_multivers", None),
    ("t34_end_deus", "Everything and Nothing Deus", 34, "NONE", "boss", "", "noyau_end_deus", None),
]

# Tier-99 creatures: glitch phase, special events and rifts, within phase. Their stats come from
# the phase (the glitch multiplier, the event's averaged stats, the within level); the level is
# that of the first glitch phase, tier 20, and only feeds the bestiary's numbers.
# (file, mob_name, role, loot item, loot matrix)
PHASE_MOBS = [
    ("glitch_0", "0", "common", "element_eternel_glitch_0", None),
    ("glitch_1", "1", "common", "element_eternel_glitch_1", None),
    ("glitch_0_absolu", "0 Absolu", "rare", "element_eternel_glitch_0", None),
    ("glitch_1_absolu", "1 Absolu", "rare", "element_eternel_glitch_1", None),
    ("glitch_8bits", "8-bits", "rare", "element_eternel_8bits", None),
    ("glitch_16bits", "16-bits", "rare", "element_eternel_16bits", None),
    ("glitch_encoded_matrix", "Encoded Matrix", "rare", None, "matrix_eternel_encoded"),
    ("faille_paradoxe", "Paradoxe", "common", None, None),
    ("faille_anomalie", "Anomalie", "common", None, None),
    ("faille_chronovore", "Chronovore", "rare", "element_eternel_chronovore", None),
    ("faille_convergence", "Convergence", "rare", "element_eternel_convergence", None),
    ("faille_nexus", "Nexus", "rare", "element_eternel_nexus", None),
    ("faille_antithese", "Antithèse", "rare", "element_eternel_antithese", None),
    ("faille_oubli", "Oubli", "rare", None, "matrix_eternel_oubli"),
    ("faille_paresse", "Paresse", "rare", "elem_eternel_paresse", None),
    ("faille_gourmandise", "Gourmandise", "rare", "coeur_eternel_gourmandise", None),
    ("faille_luxure", "Luxure", "rare", "elem_eternel_luxure", None),
    ("faille_colere", "Colère", "rare", "elem_eternel_colere", None),
    ("faille_envie", "Envie", "rare", "elem_eternel_envie", None),
    ("faille_avarice", "Avarice", "rare", "elem_eternel_avarice", None),
    ("faille_orgueil", "Orgueil", "rare", "noyau_eternel_orgueil", None),
    ("faille_demon", "Démon intérieur", "rare", None, "matrix_eternel_demon"),
    ("faille_paix", "Paix intérieur", "rare", None, "matrix_eternel_paix"),
    ("faille_metacoin", "Métacoin", "common", None, None),
    ("within_pulsion_noire", "Pulsion Noire", "rare", "noyau_eternel_pulsion_noire", None),
    ("within_lueur_sereine", "Lueur Sereine", "rare", "coeur_eternel_lueur_sereine", None),
]
PHASE_LEVEL_TIER = 20
PHASE_ROLES = {
    "common": dict(hp=1.0, dmg=1.0, xp=1.0, gold=1.0, weight=50),
    "rare":   dict(hp=2.5, dmg=1.5, xp=5.0, gold=5.0, weight=5),
}

# Elites, queued by the rules rather than picked by weight: (file, mob_name, tier, path, loot
# item, loot matrix). The storyteller uses the same queue.
ELITES = [
    ("t11t_elite_joe_crusher", "Lt. John Crusher", 11, "TERRE", "elem_elite_joe_crusher", None),
    ("t11m_elite_joe_crusher", "Lt. John Crusher", 11, "MER", "elem_elite_joe_crusher", None),
    ("t11t_elite_endergized_hero", "Endergized Hero", 11, "TERRE", "elem_elite_endergized_hero", None),
    ("t11m_elite_endergized_hero", "Endergized Hero", 11, "MER", "elem_elite_endergized_hero", None),
    ("t16_elite_concordia", "Concordia", 16, "NONE", "elem_elite_concordia", None),
    ("t10t_elite_guepard", "Guépard", 10, "TERRE", "elem_elite_guepard", None),
    ("t10m_elite_baleine", "Baleine", 10, "MER", "elem_elite_baleine", None),
    ("t13_elite_heliporteur", "Héliporteur", 13, "NONE", "elem_elite_heliporteur", None),
    ("t3_elite_or", "Or", 3, "NONE", "elem_elite_or", None),
    ("t23_elite_dragon_constellation", "Dragon Constellation", 23, "NONE", "elem_elite_dragon_constellation", None),
    ("t26_elite_gargantua_galaxy", "Gargantua Galaxy", 26, "NONE", "elem_elite_gargantua_galaxy", None),
    ("t29_elite_chaotic_univers", "Chaotic Univers", 29, "NONE", "noyau_elite_chaotic_univers", None),
    ("t34_elite_devouring_multiverse", "Devouring Multiverse", 34, "NONE", "coeur_elite_devouring_multiverse", None),
    ("t1_elite_cycle_absolu", "Cycle Absolu", 1, "NONE", None, "matrix_eternel_cycle"),
    ("t11_elite_storyteller", "Storyteller", 11, "NONE", "elem_storyteller", None),
]

# ---------------------------------------------------------------------------------------------
# Equipment. Item power grows with the tier it comes from: `pct(t)` percent of a main stat and
# `flat(t)` points of it, about a third of what the player's base stat is when it gets there.


def pct(tier):
    return 4 * 1.1 ** (tier - 1)


def flat(tier):
    return max(1, round(0.5 * TIER_LEVEL[min(tier, 34)]))


def P(k):
    """A percent stat worth k times the item power of the item's tier."""
    return ("pct", k)


def F(k):
    """Flat points worth k times the flat power of the item's tier."""
    return ("flat", k)


def core(k=1.0, **extra):
    return dict(percent_atk=P(2.0 * k), flat_atk=F(k), crit_damage=("tier", 1.0 * k), **extra)


def heart(k=1.0, **extra):
    return dict(percent_hp=P(2.0 * k), percent_def=P(1.2 * k), flat_hp=F(k), flat_def=F(0.5 * k), **extra)


SLOT_NOYAU, SLOT_COEUR, SLOT_ELEMENT = 0, 1, 2
SLOT_NAMES = ["noyau", "coeur", "element"]

# Dropped items: (id, tier, stats). The creature that drops each one is in MOBS and ELITES.
DROP_ITEMS = [
    ("elem_photon", 1, dict(attack_speed=5, move_speed=5)),
    ("elem_neutron", 2, dict(percent_def=P(1.5), flat_def=F(1))),
    ("elem_positron", 2, dict(percent_atk=P(1.5), crit_chance=2)),
    ("elem_deuterium", 3, dict(percent_hp=P(1.5), flat_hp=F(1))),
    ("noyau_lithium", 3, core()),
    ("coeur_fer", 4, heart()),
    ("elem_ozone", 5, dict(resilience=3, percent_def=P(1))),
    ("elem_peptide", 6, dict(lifesteal=1, percent_hp=P(1))),
    ("noyau_mitochondrie", 7, core()),
    ("coeur_tardigrade", 8, heart(1.2)),
    ("elem_goldfish", 9, dict(percent_luck=P(2), matter_percent_bonus=10)),
    ("elem_coccinelle", 9, dict(crit_chance=4, percent_luck=P(1))),
    ("elem_poisson_clown", 10, dict(xp_bonus=10, percent_hp=P(1))),
    ("noyau_espadon", 10, core()),
    ("elem_officier", 11, dict(damage_percent_bonus=10, percent_atk=P(1))),
    ("coeur_zodiac", 11, heart()),
    ("noyau_tank_capitaine", 11, core(1.2, crit_chance=2)),
    ("coeur_corvette_capitaine", 11, heart(1.2)),
    ("elem_tortue_rare", 10, dict(resilience=6, final_hp_percent=10)),
    ("elem_sous_marin", 12, dict(projectile_size_bonus=0.1, percent_atk=P(1))),
    ("noyau_navire_amiral", 13, core()),
    ("elem_porte_avions", 14, dict(extra_projectiles=1, percent_atk=P(1))),
    ("coeur_cuirasse_blinde", 14, heart()),
    ("coeur_titan_mecanique", 14, heart(1.2)),
    ("noyau_station_orbitale", 15, core()),
    ("coeur_cuirasse_stellaire", 16, heart()),
    ("coeur_la_lune", 16, heart(1.2)),
    ("elem_forteresse", 17, dict(percent_def=P(2), resilience=5)),
    ("elem_la_terre", 18, dict(percent_hp=P(2), final_hp_percent=15)),
    ("noyau_jupiter", 19, core(1.2)),
    ("noyau_le_soleil", 20, core(1.2, crit_chance=3)),
    ("elem_monstre_cosmic", 21, dict(percent_atk=P(1.5), crit_damage=20)),
    ("elem_civilisation_II", 22, dict(xp_bonus=20, matter_percent_bonus=20, endergy_percent_bonus=10)),
    ("elem_etoiles_jumelles", 22, dict(extra_projectiles=1, attack_speed=10)),
    ("elem_amas_cosmic", 23, dict(aura_size_bonus=0.15, percent_atk=P(1))),
    ("noyau_sword_constelation", 24, core()),
    ("noyau_galaxy", 24, core(1.2, crit_chance=3)),
    ("elem_civilisation_III", 26, dict(xp_bonus=30, matter_percent_bonus=30, endergy_percent_bonus=15)),
    ("elem_horde_cosmic", 26, dict(extra_projectiles=2, percent_atk=P(1))),
    ("noyau_aberration_cosmic", 26, core(1.2)),
    ("elem_civilisation_IV", 33, dict(xp_bonus=50, matter_percent_bonus=50, endergy_percent_bonus=25,
                                      loot_chance_bonus=1)),
    ("noyau_multivers", 33, core(1.2)),
    ("coeur_dark_multivers", 34, heart(1.2)),
    # The end-deus chain: each core covers the ones below it.
    ("noyau_end_deus", 34, core(1.5, overall_dmg=20)),
    ("noyau_end_deus_hell", 34, core(3.0, overall_dmg=40)),
    ("noyau_end_deus_hell_x", 34, core(6.0, overall_dmg=80)),
    ("elem_r2_civilisation", 27, dict(overall_dmg=10, percent_atk=P(1))),
]

# Eternal and special items of the fourth run of the catalogue: (id, tier, stats, flags). Stats
# here are fixed: these items do not follow one tier's curve.
ETERNAL = dict(is_eternal=True)
GLITCH = dict(is_eternal=True, scales_with_rl=True)
SPECIAL_ITEMS = [
    ("elem_eternel_xp", 1, dict(xp_bonus=5), ETERNAL),
    ("elem_storyteller", 11, dict(overall_dmg=10, overall_res=10, xp_bonus=25), {}),
    # League rewards: their power is the passive they give while owned.
    ("coeur_eternel_pvp_moleculaire", 0, {}, ETERNAL),
    ("noyau_eternel_pvp_cellulaire", 0, {}, ETERNAL),
    ("elem_eternel_pvp_organique", 0, {}, ETERNAL),
    ("elem_eternel_pvp_humain", 0, {}, ETERNAL),
    ("elem_eternel_pvp_solaire", 0, {}, ETERNAL),
    ("elem_eternel_pvp_galactique", 0, {}, ETERNAL),
    ("elem_eternel_pvp_cosmique", 0, {}, ETERNAL),
    # Glitch creatures: kept through simulations and re-rolled to the reality they drop in.
    ("element_eternel_glitch_0", 20, dict(percent_atk=60, crit_chance=5), GLITCH),
    ("element_eternel_glitch_1", 20, dict(percent_hp=60, percent_def=60), GLITCH),
    ("element_eternel_8bits", 20, dict(attack_speed=15, xp_bonus=20), GLITCH),
    ("element_eternel_16bits", 20, dict(extra_projectiles=1, damage_percent_bonus=25), GLITCH),
    # Hell elites (scaled by the hell level they were looted at).
    ("elem_elite_joe_crusher", 11, dict(percent_atk=150, crit_chance=3), {}),
    ("elem_elite_endergized_hero", 11, dict(percent_atk=300, endergy_percent_bonus=100), {}),
    ("elem_elite_concordia", 16, dict(percent_hp=200, percent_def=200), {}),
    ("noyau_elite_chaotic_univers", 29, dict(percent_atk=1000, flat_atk=50000, overall_dmg=20), {}),
    ("coeur_elite_devouring_multiverse", 34, dict(percent_hp=1000, percent_def=1000, flat_hp=50000,
                                                  overall_res=15), {}),
    ("elem_elite_guepard", 10, dict(move_speed=20, attack_speed=20), {}),
    ("elem_elite_baleine", 10, dict(percent_hp=300, final_hp_percent=20), {}),
    ("elem_elite_heliporteur", 13, dict(extra_projectiles=1, percent_atk=150), {}),
    ("elem_elite_or", 3, dict(matter_percent_bonus=150, loot_chance_bonus=1), {}),
    ("elem_elite_dragon_constellation", 23, dict(percent_atk=300, crit_damage=100), {}),
    ("elem_elite_gargantua_galaxy", 26, dict(percent_atk=400, aura_size_bonus=0.3), {}),
    # Rift rares.
    ("element_eternel_chronovore", 20, dict(attack_speed=25, move_speed=15), ETERNAL),
    ("element_eternel_convergence", 20, dict(extra_projectiles=2), ETERNAL),
    ("element_eternel_nexus", 20, dict(special_event_chance=0.02, loot_chance_bonus=1), ETERNAL),
    ("element_eternel_antithese", 20, dict(overall_res=10, resilience=10), ETERNAL),
    # Sin rifts (scaled by the hell level they were looted at).
    ("elem_eternel_paresse", 20, dict(resilience=10, percent_hp=200), ETERNAL),
    ("coeur_eternel_gourmandise", 20, dict(percent_hp=300, percent_def=300, lifesteal=2), ETERNAL),
    ("elem_eternel_luxure", 20, dict(crit_damage=50, crit_chance=5), ETERNAL),
    ("elem_eternel_colere", 20, dict(percent_atk=300, damage_percent_bonus=30), ETERNAL),
    ("elem_eternel_envie", 20, dict(xp_bonus=50, loot_chance_bonus=1), ETERNAL),
    ("elem_eternel_avarice", 20, dict(matter_percent_bonus=100, endergy_percent_bonus=50), ETERNAL),
    ("noyau_eternel_orgueil", 20, dict(percent_atk=500, crit_damage=100), ETERNAL),
    # The within phase's two rares.
    ("noyau_eternel_pulsion_noire", 30, dict(percent_atk=800, overall_dmg=15), ETERNAL),
    ("coeur_eternel_lueur_sereine", 30, dict(percent_hp=800, percent_def=800, overall_res=10), ETERNAL),
]

# The upgrade shop's ladders. Each rung is priced at what a run that reaches its tier earns and
# is worth a little more than the drops of that tier; rungs beyond the first world need a
# completed simulation (`reality_only`).
FIRST_WORLD_LAST_TIER = 20
ELEMENT_RUNGS = ["glint", "sparkle", "gleam", "shimmer", "radiance", "brilliance", "blaze", "zenith"]
ELEMENT_RUNG_TIERS = [2, 5, 8, 11, 15, 20, 25, 30]
ELEMENT_LADDERS = {
    "power": lambda r: dict(percent_atk=P(1.3), flat_atk=F(1)),
    "vitality": lambda r: dict(percent_hp=P(1.3), flat_hp=F(1)),
    "protection": lambda r: dict(percent_def=P(1.3), flat_def=F(1)),
    "fortune": lambda r: dict(percent_luck=P(1.5), flat_luck=F(1), matter_percent_bonus=5 * (r + 1)),
}
CORE_RUNGS = ["shard", "edge", "fang", "blade", "storm", "cataclysm", "oblivion", "singularity", "infinity",
              "eternity", "absolute"]
CORE_RUNG_TIERS = [2, 4, 6, 9, 12, 15, 18, 21, 25, 29, 33]

# Single shop elements: (id, tier whose run pays for it, stats). Their stats are fixed.
SHOP_SPECIALS = [
    ("shop_multishot_element", 12, dict(extra_projectiles=1)),
    ("shop_xp_element", 4, dict(xp_bonus=15)),
    ("shop_xp_element_2", 22, dict(xp_bonus=40)),
    ("shop_lifesteal_element", 10, dict(lifesteal=2)),
    ("shop_meteor_element", 6, dict(damage_percent_bonus=15)),
    ("shop_nebula_element", 9, dict(aura_size_bonus=0.15)),
    ("shop_quasar_element", 13, dict(projectile_size_bonus=0.2, projectile_speed_bonus=60)),
    ("shop_pulsar_element", 16, dict(attack_speed=20)),
    ("shop_supernova_element", 19, dict(crit_chance=5, crit_damage=50)),
    ("shop_singularity_element", 24, dict(damage_percent_bonus=50, extra_projectiles=1)),
    ("shop_event_scanner", 21, dict(special_event_chance=0.01)),
    ("shop_loot_scanner", 14, dict(loot_chance_bonus=0.5)),
    ("shop_chrono_shard", 11, dict(attack_speed=10, move_speed=10)),
    ("shop_devastation_core", 25, dict(overall_dmg=5)),
    ("shop_aegis_resolve", 25, dict(overall_res=5)),
    ("shop_catalyst_beyond", 27, dict(matter_percent_bonus=50, endergy_percent_bonus=25)),
    ("shop_chrono_singularity", 29, dict(attack_speed=40)),
    ("shop_annihilation_matrix", 31, dict(overall_dmg=15, damage_percent_bonus=100)),
    ("shop_fortress_eternity", 31, dict(overall_res=15, resilience=15)),
    ("shop_catalyst_infinity", 33, dict(matter_percent_bonus=150, endergy_percent_bonus=75, xp_bonus=50)),
]

# ---------------------------------------------------------------------------------------------
# Power matrices: (id, resource, tier, atk, hp, def, luck per level, flags). The shop's matrices
# have their price tier in `shop`.
MATRICES = [
    ("matrix_base", "resources/matrices/matrix_base", 0, 1, 1, 1, 1, {}),
    ("matrix_neutrino", "resources/matrices/matrix_neutrino", 1, 2, 1, 1, 1, {}),
    ("matrix_adn", "resources/matrices/matrix_adn", 6, 3, 2, 2, 1, {}),
    ("shop_matrix_assault", "resources/matrices/shop_matrix_assault", 3, 3, 1, 1, 0, dict(shop=3)),
    ("shop_matrix_guardian", "resources/matrices/shop_matrix_guardian", 5, 1, 3, 3, 0, dict(shop=5)),
    ("shop_matrix_predateur", "resources/matrices/shop_matrix_predateur", 8, 5, 1, 1, 2, dict(shop=8)),
    ("shop_matrix_supremacy", "resources/matrices/shop_matrix_supremacy", 11, 3, 3, 3, 3, dict(shop=11)),
    ("shop_matrix_lucky", "resources/matrices/shop_matrix_lucky", 9, 1, 1, 1, 8, dict(shop=9)),
    ("shop_matrix_resilience", "resources/matrices/shop_matrix_resilience", 13, 1, 4, 7, 0, dict(shop=13)),
    ("matrix_deathstar", "resources/matrices/matrix_deathstar", 20, 7, 5, 4, 2, {}),
    ("matrix_eternel_encoded", "resources/equipment/element_eternel_encoded_matrix", 20, 6, 6, 6, 6, GLITCH),
    ("matrix_serpent_corail", "resources/matrices/matrix_serpent_corail", 10, 4, 2, 2, 2, {}),
    ("matrix_bombardier", "resources/matrices/matrix_bombardier", 13, 5, 3, 2, 1, {}),
    ("matrix_trou_noir", "resources/matrices/matrix_trou_noir", 22, 8, 6, 5, 3, {}),
    ("matrix_univers", "resources/matrices/matrix_univers", 28, 12, 9, 7, 4, {}),
    ("shop_matrix_dominion", "resources/matrices/shop_matrix_dominion", 16, 8, 4, 3, 2, dict(shop=16)),
    ("shop_matrix_forteresse", "resources/matrices/shop_matrix_forteresse", 18, 3, 8, 9, 1, dict(shop=18)),
    ("shop_matrix_conquete", "resources/matrices/shop_matrix_conquete", 21, 10, 6, 4, 4, dict(shop=21)),
    ("shop_matrix_harmonie", "resources/matrices/shop_matrix_harmonie", 24, 7, 7, 7, 7, dict(shop=24)),
    ("shop_matrix_annihilation", "resources/matrices/shop_matrix_annihilation", 27, 16, 6, 4, 2, dict(shop=27)),
    ("shop_matrix_eternite", "resources/matrices/shop_matrix_eternite", 30, 9, 12, 12, 5, dict(shop=30)),
    ("shop_matrix_apocalypse", "resources/matrices/shop_matrix_apocalypse", 33, 20, 12, 10, 6, dict(shop=33)),
    ("shop_matrix_transcendance", "resources/matrices/shop_matrix_transcendance", 34, 16, 16, 16, 16,
     dict(shop=34)),
    ("matrix_pvp_planetaire", "resources/matrices/matrix_pvp_planetaire", 0, 5, 5, 5, 5, ETERNAL),
    ("matrix_pvp_infini", "resources/matrices/matrix_pvp_infini", 0, 10, 10, 10, 10, ETERNAL),
    ("matrix_eternel_oubli", "resources/equipment/matrix_eternel_oubli", 20, 14, 10, 10, 6, ETERNAL),
    ("matrix_eternel_demon", "resources/equipment/matrix_eternel_demon", 20, 20, 5, 5, 0, ETERNAL),
    ("matrix_eternel_paix", "resources/equipment/matrix_eternel_paix", 20, 5, 15, 15, 10, ETERNAL),
    ("matrix_eternel_cycle", "resources/equipment/matrix_eternel_cycle", 1, 10, 10, 10, 10, ETERNAL),
]

# The equipment catalogue in registration order: five runs, each in its folder.
EQUIPMENT_RUNS = [
    ("resources/equipment", [
        "elem_photon", "elem_neutron", "elem_positron", "elem_deuterium", "noyau_lithium", "coeur_fer",
        "elem_ozone", "elem_peptide", "noyau_mitochondrie", "coeur_tardigrade", "elem_goldfish",
        "elem_coccinelle", "elem_poisson_clown", "noyau_espadon", "elem_officier", "coeur_zodiac",
        "noyau_tank_capitaine", "coeur_corvette_capitaine", "elem_tortue_rare", "elem_sous_marin",
        "noyau_navire_amiral", "elem_porte_avions", "coeur_cuirasse_blinde", "coeur_titan_mecanique",
        "noyau_station_orbitale", "coeur_cuirasse_stellaire", "coeur_la_lune", "elem_forteresse",
        "elem_la_terre", "noyau_jupiter", "noyau_le_soleil", "elem_monstre_cosmic", "elem_civilisation_II",
        "elem_etoiles_jumelles", "elem_amas_cosmic", "noyau_sword_constelation", "noyau_galaxy",
        "elem_civilisation_III", "elem_horde_cosmic", "noyau_aberration_cosmic", "elem_civilisation_IV",
        "noyau_multivers", "coeur_dark_multivers", "noyau_end_deus", "noyau_end_deus_hell",
        "noyau_end_deus_hell_x", "elem_r2_civilisation"]),
    ("resources/equipment/shop/elements",
     [f"shop_{r}_{kind}" for kind in ELEMENT_LADDERS for r in ELEMENT_RUNGS] + [s[0] for s in SHOP_SPECIALS]),
    ("resources/equipment/shop/noyaux", [f"shop_{r}_fury" for r in CORE_RUNGS]),
    ("resources/equipment", [s[0] for s in SPECIAL_ITEMS]),
    ("resources/equipment/shop/coeurs", [f"shop_{r}_aegis" for r in CORE_RUNGS]),
]

# ---------------------------------------------------------------------------------------------
# Building the records.

MOB_DIR = "resources/mobs"
SPRITE_DIR = "resources/sprites"
STORYTELLER_SPRITE = "resources/mob elite/Storyteller.png"
LOOT_MARK = 0.05  # any chance above 0 marks a carrier; the drop roll uses the rules' own chances


def nice(x):
    """x rounded to two significant digits, so that prices read as 25k, 1.2M."""
    if x < 100:
        return int(round(x))
    e = 10 ** (int(math.floor(math.log10(x))) - 1)
    return int(round(x / e) * e)


def resolve_stats(stats, tier):
    out = {}
    for key, v in stats.items():
        if isinstance(v, tuple):
            kind, k = v
            if kind == "pct":
                v = round(k * pct(tier), 1)
            elif kind == "flat":
                v = int(round(k * flat(tier)))
            else:  # "tier": k points per tier of origin
                v = round(k * tier, 1)
        out[key] = v
    return out


ACRONYMS = {"adn", "xp", "pvp"}


def readable(item_id):
    words = item_id
    for prefix in ("element_eternel_", "elem_eternel_", "noyau_eternel_", "coeur_eternel_", "element_", "elem_",
                   "noyau_", "coeur_", "shop_matrix_", "shop_", "matrix_eternel_", "matrix_"):
        if words.startswith(prefix):
            words = words[len(prefix):]
            break
    return " ".join(w.upper() if w.isupper() or w in ACRONYMS else w.capitalize() for w in words.split("_"))


def slot_of(item_id, folder):
    if folder.endswith("/noyaux") or item_id.startswith("noyau_"):
        return SLOT_NOYAU
    if folder.endswith("/coeurs") or item_id.startswith("coeur_"):
        return SLOT_COEUR
    return SLOT_ELEMENT


class Catalogue:
    def __init__(self):
        self.item_source = {}    # item or matrix id -> creature file that drops it
        for f, _n, _t, _p, _r, _o, item, matrix in MOBS:
            self._source(item, f)
            self._source(matrix, f)
        for f, _n, _r, item, matrix in PHASE_MOBS:
            self._source(item, f)
            self._source(matrix, f)
        for f, _n, _t, _p, item, matrix in ELITES:
            self._source(item, f)
            self._source(matrix, f)
        # The higher cores of the end-deus chain replace the last boss's drop in hell.
        for higher in ("noyau_end_deus_hell", "noyau_end_deus_hell_x"):
            self._source(higher, "t34_end_deus")
        self.item_path = {}
        for folder, ids in EQUIPMENT_RUNS:
            for i in ids:
                self.item_path[i] = f"{folder}/{i}"
        self.prices = shop_prices()

    def _source(self, some_id, mob_file):
        if some_id and some_id not in self.item_source:
            self.item_source[some_id] = mob_file

    def mob_texture(self, some_id):
        src = self.item_source.get(some_id)
        return f"{SPRITE_DIR}/mobs/{src}.png" if src else ""

    # -- equipment ----------------------------------------------------------------------------
    def item_rows(self):
        """Every item as (id, folder, tier, stats, flags), in registration order."""
        drops = {i: (t, s) for i, t, s in DROP_ITEMS}
        specials = {i: (t, s, fl) for i, t, s, fl in SPECIAL_ITEMS}
        shop = {}
        for kind, stats in ELEMENT_LADDERS.items():
            for r, (rung, t) in enumerate(zip(ELEMENT_RUNGS, ELEMENT_RUNG_TIERS)):
                shop[f"shop_{rung}_{kind}"] = (t, stats(r))
        for rung, t in zip(CORE_RUNGS, CORE_RUNG_TIERS):
            shop[f"shop_{rung}_fury"] = (t, core(1.1))
            shop[f"shop_{rung}_aegis"] = (t, heart(1.1))
        for i, t, s in SHOP_SPECIALS:
            shop[i] = (t, s)
        for folder, ids in EQUIPMENT_RUNS:
            for i in ids:
                if i in drops:
                    t, s = drops[i]
                    yield i, folder, t, resolve_stats(s, t), {}
                elif i in specials:
                    t, s, fl = specials[i]
                    yield i, folder, t, resolve_stats(s, max(t, 1)), dict(fl)
                else:
                    t, s = shop[i]
                    flags = dict(shop_item=True, shop_price=self.prices[t],
                                 reality_only=t > FIRST_WORLD_LAST_TIER)
                    yield i, folder, t, resolve_stats(s, t), flags

    def item_record(self, item_id, folder, tier, stats, flags):
        rec = {
            "item_id": item_id,
            "item_name": readable(item_id),
            "description": "",
            "slot_type": SLOT_NAMES[slot_of(item_id, folder)],
            "icon": f"{SPRITE_DIR}/items/{item_id}.png",
            "mob_texture": self.mob_texture(item_id),
            "icon_tint": "ffffff",
            "tier": tier,
            "shop_item": flags.get("shop_item", False),
            "shop_price": flags.get("shop_price", 0),
            "is_eternal": flags.get("is_eternal", False),
            "scales_with_rl": flags.get("scales_with_rl", False),
            "reality_only": flags.get("reality_only", False),
        }
        for key in ITEM_STAT_FIELDS:
            v = stats.get(key, 0)
            rec[key] = int(v) if key in ITEM_INT_FIELDS else float(v)
        unknown = set(stats) - set(ITEM_STAT_FIELDS)
        if unknown:
            raise ValueError(f"{item_id}: unknown stat fields {sorted(unknown)}")
        return rec

    # -- matrices -----------------------------------------------------------------------------
    def matrix_record(self, m):
        mid, _path, tier, a, h, d, l, fl = m
        shop_tier = fl.get("shop")
        return {
            "matrix_id": mid,
            "matrix_name": readable(mid),
            "description": "",
            "atk_per_level": a,
            "hp_per_level": h,
            "def_per_level": d,
            "luck_per_level": l,
            "icon": f"{SPRITE_DIR}/matrices/{mid}.png",
            "mob_texture": self.mob_texture(mid),
            "tier": tier,
            "shop_item": shop_tier is not None,
            "shop_price": self.prices[shop_tier] if shop_tier is not None else 0,
            "is_eternal": fl.get("is_eternal", False),
            "scales_with_rl": fl.get("scales_with_rl", False),
        }

    # -- creatures ----------------------------------------------------------------------------
    def mob_record(self, name, tier, level, path, pcts, weight, orient, item, matrix, elite=False,
                   hard=False, sprite=None, file=None):
        return {
            "mob_name": name,
            "sprite_texture": sprite or f"{SPRITE_DIR}/mobs/{file}.png",
            "tier": tier,
            "level": max(1, int(round(level))),
            "path_tag": path,
            "hp_percent": pcts["hp"],
            "dmg_percent": pcts["dmg"],
            "xp_percent": pcts["xp"],
            "gold_percent": pcts["gold"],
            "spawn_weight": weight,
            "loot_matrix": matrix or "",
            "loot_matrix_chance": LOOT_MARK if matrix else 0.0,
            "rotate_to_player": orient == TURN,
            "base_angle": 0.0,
            "flip_only": orient == FLIP,
            "flip_inverted": False,
            "flip_tilt": 0.15 if orient == FLIP else 0.0,
            "loot_equipment": item or "",
            "loot_equipment_chance": LOOT_MARK if item else 0.0,
            "is_elite": elite,
            "hard_mode_only": hard,
        }

    def mob_files(self):
        """Every creature file as (resource path, record)."""
        for f, name, tier, path, role, orient, item, matrix in MOBS:
            r = ROLES[role]
            yield f"{MOB_DIR}/{f}", self.mob_record(
                name, tier, TIER_LEVEL[tier] * r["lvl"], path, role_percents(role, tier), r["weight"], orient,
                item, matrix, hard=role == "hard", file=f)
        for f, name, role, item, matrix in PHASE_MOBS:
            r = PHASE_ROLES[role]
            yield f"{MOB_DIR}/{f}", self.mob_record(
                name, 99, TIER_LEVEL[PHASE_LEVEL_TIER], "NONE", r, r["weight"], "", item, matrix, file=f)
        for f, name, tier, path, item, matrix in ELITES:
            r = ROLES["elite"]
            sprite = STORYTELLER_SPRITE if name == "Storyteller" else None
            yield f"{MOB_DIR}/{f}", self.mob_record(
                name, tier, TIER_LEVEL[tier] * r["lvl"], path, role_percents("elite", tier), r["weight"], "", item,
                matrix, elite=True, sprite=sprite, file=f)


ITEM_STAT_FIELDS = [
    "flat_atk", "flat_hp", "flat_def", "flat_luck", "percent_atk", "percent_hp", "percent_def", "percent_luck",
    "final_hp_percent", "crit_chance", "xp_bonus", "crit_damage", "move_speed", "attack_speed", "lifesteal",
    "resilience", "extra_projectiles", "overall_dmg", "overall_res", "projectile_speed_bonus",
    "projectile_size_bonus", "aura_size_bonus", "damage_percent_bonus", "special_event_chance",
    "loot_chance_bonus", "matter_percent_bonus", "endergy_percent_bonus",
]
ITEM_INT_FIELDS = {"flat_atk", "flat_hp", "flat_def", "flat_luck", "extra_projectiles"}

# ---------------------------------------------------------------------------------------------
# The curve model: a run climbing the tiers, with its player's level, stats and gear, against the
# creatures of each tier. It mirrors the stat rules closely enough to tune by, not exactly: the
# attacks are reduced to one hit rate that the tier bonuses raise by TIER_BONUS_DPS per pick.

TIER_BONUS_DPS = 0.3       # hit rate added per tier-bonus pick (new attacks, projectiles, damage)
ENRAGE_DEATH_TIME = 75.0   # a tier not cleared by then ends the run (enrage since 60 s)
BASE_SHOT_INTERVAL = 0.55
MAX_KILL_RATE = 6.0        # kills per second when every creature dies at its first hit


def reality_of_tier(tier):
    """The reality in which a tier is first reached: each reality closes at its glitch tier."""
    for r, last in enumerate((20, 24, 28, 33)):
        if tier <= last:
            return r
    return 4


def tier_mobs(tier, path):
    """(level, percents, weight) of the creatures a normal pick can give at the tier."""
    rows = []
    for _f, _name, t, p, role, _o, _i, _m in MOBS:
        if t != tier or role in ("boss", "hard"):
            continue
        if p != "NONE" and p != path:
            continue
        r = ROLES[role]
        rows.append((max(1, round(TIER_LEVEL[tier] * r["lvl"])), role_percents(role, tier), r["weight"]))
    return rows


def tier_boss(tier, path):
    names = dict(BOSS_TIERS)
    names.update(BOSS_TIERS_MER if path == "MER" else BOSS_TIERS_TERRE)
    return names.get(tier)


def creature_stats(tier, reality, path="MER"):
    """Weighted mean hit points, damage, experience and matter of a normal spawn of the tier."""
    rows = tier_mobs(tier, path)
    total = sum(w for _l, _p, w in rows)
    early = 0.65 if tier <= 8 and reality == 0 else 1.0
    sh = REALITY_MOB_HP_MULTS[min(reality, 4)]
    sd = REALITY_MOB_DMG_MULTS[min(reality, 4)]
    hp = dmg = xp = gold = 0.0
    for lvl, r, weight in rows:
        w = weight / total
        hp += w * mob_hp(lvl, r["hp"], tier) * path_mult(tier) * sh * early
        dmg += w * (mob_dmg(lvl, r["dmg"], tier) * path_mult(tier) * sd * early + EARLY_TIER_DMG_BONUS.get(tier, 0))
        xp += w * mob_xp(lvl, r["xp"])
        gold += w * mob_gold(lvl, r["gold"])
    return hp, dmg, xp, gold


class Player:
    def __init__(self, matrix=(1, 1, 1, 1)):
        self.base = [10.0, 10.0, 10.0, 10.0]
        self.matrix = matrix
        self.level = 1
        self.xp = 0.0

    def add_xp(self, amount):
        self.xp += amount
        lvl = self.level
        n = int((-(2 * lvl - 1) + math.sqrt((2 * lvl - 1) ** 2 + 4 * self.xp)) / 2)
        if n > 0:
            self.xp -= n * (2 * lvl + n - 1)
            self.level += n
            for i in range(4):
                self.base[i] += math.floor(self.matrix[i] * n)


def gear_stats(items, rl):
    """Summed fields of equipped items looted at reality level rl (shop items never scale)."""
    total = {k: 0.0 for k in ITEM_STAT_FIELDS}
    for rec in items:
        scales = not rec["shop_item"] and (not rec["is_eternal"] or rec["scales_with_rl"]) and rl > 0
        main = 1 + 0.5 * rl if scales else 1
        other = 1 + 0.25 * rl if scales else 1
        for k in ITEM_STAT_FIELDS:
            v = rec[k]
            if k.startswith("flat_") or k.startswith("percent_"):
                v *= main
            elif k not in ("lifesteal", "extra_projectiles", "overall_dmg", "overall_res", "special_event_chance",
                           "loot_chance_bonus"):
                v *= other
            total[k] += v
    return total


def derived(player, g):
    stat = []
    for i, key in enumerate(("atk", "hp", "def", "luck")):
        stat.append((player.base[i] + g["flat_" + key]) * (1 + g["percent_" + key] / 100))
    atk, hp, df, luck = stat
    return dict(atk=atk, hp=hp, df=df, luck=luck,
                max_hp=hp * 10 * (1 + g["final_hp_percent"] / 100),
                dmg=atk * (100 + g["damage_percent_bonus"]) / 100 * (1 + g["overall_dmg"] / 100),
                rate=(100 + g["attack_speed"]) / 100 / BASE_SHOT_INTERVAL * (1 + 0.5 * g["extra_projectiles"]),
                res=min(g["resilience"], 90), ores=min(g["overall_res"], 90),
                xp_bonus=g["xp_bonus"], matter_bonus=g["matter_percent_bonus"])


def hit_taken(raw, st):
    d = raw * (1 - st["ores"] / 100) * (1 - st["res"] / 100)
    d -= min(st["df"], 0.75 * d)
    return max(d, st["max_hp"] * 0.05)


def typical_gear(cat, tier, reality):
    """What a player who has farmed the earlier tiers of this reality wears: the best dropped or
    bought core and heart, the best elements for the slots bought, and the best matrix."""
    items = {i: cat.item_record(i, f, t, s, fl) for i, f, t, s, fl in cat.item_rows()}
    usable = []
    for rec in items.values():
        # The glitch family stays through simulations; other eternals come later, in hell or rifts.
        if rec["scales_with_rl"] and reality > 0:
            usable.append(rec)
            continue
        if rec["is_eternal"] or rec["tier"] >= tier:
            continue
        if rec["shop_item"] and (rec["reality_only"] and reality == 0):
            continue
        src = cat.item_source.get(rec["item_id"])
        if not rec["shop_item"] and (src is None or not src.startswith("t") or "_elite_" in src):
            continue
        if rec["item_id"].startswith("noyau_end_deus_"):
            continue
        usable.append(rec)

    def score(rec):
        return rec["percent_atk"] + rec["percent_hp"] + rec["percent_def"] + 3 * rec["damage_percent_bonus"] + \
            2 * rec["attack_speed"] + 60 * rec["extra_projectiles"] + 5 * rec["overall_dmg"]

    best = []
    for slot, count in ((SLOT_NOYAU, 1), (SLOT_COEUR, 1), (SLOT_ELEMENT, 2 + min(6, tier // 6))):
        pool = sorted((r for r in usable if r["slot_type"] == SLOT_NAMES[slot]), key=score, reverse=True)
        best += pool[:count]
    mats = [m for m in MATRICES if not m[7].get("is_eternal") and 0 < m[2] < tier]
    mat = max(mats, key=lambda m: m[3] + m[4] + m[5], default=MATRICES[0])
    return best, mat


def simulate(cat, reality, gear=True, path="MER", start_level=1):
    """One run of the given reality from tier 1: rows of the curve, and where it ends."""
    mat = (1, 1, 1, 1)
    player = Player(mat)
    rows = []
    matter = 0.0
    for tier in range(1, 35):
        if gear:
            items, m = typical_gear(cat, tier, reality)
            player.matrix = m[3:7]
            g = gear_stats(items, reality)
            gear_names = [i["item_id"] for i in items] + [m[0]]
        else:
            g = gear_stats([], 0)
            gear_names = ["matrix_base"]
        st = derived(player, g)
        hp, dmg, xp, gold = creature_stats(tier, reality, path)
        bonus = 1 + TIER_BONUS_DPS * (tier - 1)
        hits_to_kill = hp / st["dmg"]
        # Creatures walk in from beyond the screen: even one-hit kills take their time.
        clear = max(kills_to_advance(tier) * max(1.0, hits_to_kill) / (st["rate"] * bonus),
                    kills_to_advance(tier) / MAX_KILL_RATE)
        taken = hit_taken(dmg, st)
        rows.append(dict(tier=tier, level=player.level, atk=st["atk"], max_hp=st["max_hp"], df=st["df"],
                         mob_level=TIER_LEVEL[tier], mob_hp=hp, mob_dmg=dmg, hits_to_kill=hits_to_kill,
                         taken=taken, hits_to_die=st["max_hp"] / taken, clear=clear, gear=gear_names))
        kills = kills_to_advance(tier)
        xp_mult = 1.5 ** reality
        player.add_xp(kills * xp * (1 + st["xp_bonus"] / 100) * xp_mult)
        luck_bonus = min(st["luck"], 2 * gold)
        matter += kills * (gold + luck_bonus) * (1 + st["matter_bonus"] / 100) * 2 ** reality
        boss = tier_boss(tier, path)
        if boss:
            player.add_xp(3 * xp * 1.15 * xp_mult)
        rows[-1]["matter"] = matter
    return rows


def shop_prices():
    """Price of a shop rung by the tier it stands for: what one run that reaches the tier earns
    in the reality where the tier is first reached (a plain run without gear, with luck)."""
    runs = {}
    prices = {}
    for tier in range(1, 35):
        r = reality_of_tier(tier)
        if r not in runs:
            runs[r] = simulate(None, r, gear=False)
        prices[tier] = nice(runs[r][tier - 1]["matter"])
    return prices

# ---------------------------------------------------------------------------------------------
# Output.

OUTPUT_DIRS = ["resources/mobs", "resources/equipment", "resources/matrices"]
EXTENSION = ".json"


def all_files():
    cat = Catalogue()
    files = {}
    for path, rec in cat.mob_files():
        files[path + EXTENSION] = rec
    for row in cat.item_rows():
        rec = cat.item_record(*row)
        files[cat.item_path[rec["item_id"]] + EXTENSION] = rec
    for m in MATRICES:
        files[m[1] + EXTENSION] = cat.matrix_record(m)
    return files


def text_of(rec):
    return json.dumps(rec, ensure_ascii=False, indent=2) + "\n"


def existing_files():
    found = set()
    for d in OUTPUT_DIRS:
        for dirpath, _dirs, names in os.walk(os.path.join(ROOT, d)):
            for n in names:
                if n.endswith(EXTENSION):
                    found.add(os.path.relpath(os.path.join(dirpath, n), ROOT))
    return found


def write(files):
    for rel in existing_files() - set(files):
        os.remove(os.path.join(ROOT, rel))
    for rel, rec in files.items():
        path = os.path.join(ROOT, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text_of(rec))


def check(files):
    stale = []
    for rel, rec in files.items():
        try:
            with open(os.path.join(ROOT, rel), encoding="utf-8") as f:
                if f.read() != text_of(rec):
                    stale.append(rel)
        except OSError:
            stale.append(rel)
    stale += sorted(existing_files() - set(files))
    for rel in stale:
        print(f"out of date: {rel}", file=sys.stderr)
    return not stale


def fmt(x):
    for suffix in ("", "k", "M", "B", "T", "Qa"):
        if abs(x) < 10000 or suffix == "Qa":
            return f"{x:.0f}{suffix}" if suffix == "" else f"{x:.1f}{suffix}"
        x /= 1000
    return str(x)


def report():
    cat = Catalogue()
    print("Model of --report: creature HP and DMG are the weighted mean normal spawn of the tier (sea")
    print("path at 9-14) after the path, early and reality factors and the early damage bonus; a player")
    print("climbs from tier 1 with the experience of the quotas. kill = hits per kill at 100 % damage;")
    print("die = creature touches that kill from full; clear = seconds to fill the quota (enrage from 60 s,")
    print("marked * past 75 s). Typical gear = the best drops and shop rungs of the earlier tiers.")
    fresh = simulate(cat, 0, gear=False)
    geared = simulate(cat, 0, gear=True)
    print()
    print("### First world (reality 0): fresh profile against typical gear")
    print()
    print("| tier | mob L | mob HP | mob DMG | fresh L | ATK | max HP | kill | die | clear | "
          "gear ATK | max HP | DEF | kill | die | clear |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|")

    def clear(row):
        return f"{row['clear']:.0f}" + ("*" if row["clear"] > ENRAGE_DEATH_TIME else "")

    for f, g in zip(fresh[:FIRST_WORLD_LAST_TIER], geared):
        print(f"| {f['tier']} | {fmt(f['mob_level'])} | {fmt(f['mob_hp'])} | {fmt(f['mob_dmg'])} | "
              f"{fmt(f['level'])} | {fmt(f['atk'])} | {fmt(f['max_hp'])} | {f['hits_to_kill']:.1f} | "
              f"{f['hits_to_die']:.0f} | {clear(f)} | {fmt(g['atk'])} | {fmt(g['max_hp'])} | {fmt(g['df'])} | "
              f"{g['hits_to_kill']:.1f} | {g['hits_to_die']:.0f} | {clear(g)} |")
    for reality, last in ((1, 24), (4, 34)):
        print()
        print(f"### Reality {reality}, typical gear of that reality (no endergy upgrades counted)")
        print()
        print("| tier | mob HP | mob DMG | player L | ATK | max HP | kill | die | clear |")
        print("|---|---|---|---|---|---|---|---|---|")
        for row in simulate(cat, reality, gear=True)[:last]:
            if row["tier"] % 4 != 0 and row["tier"] not in (1, last):
                continue
            print(f"| {row['tier']} | {fmt(row['mob_hp'])} | {fmt(row['mob_dmg'])} | {fmt(row['level'])} | "
                  f"{fmt(row['atk'])} | {fmt(row['max_hp'])} | {row['hits_to_kill']:.1f} | "
                  f"{row['hits_to_die']:.0f} | {clear(row)} |")
    print()
    print("Shop prices by the tier a rung stands for: " +
          ", ".join(f"{t}: {fmt(p)}" for t, p in sorted(cat.prices.items())))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--report", action="store_true", help="print the difficulty curve")
    ap.add_argument("--check", action="store_true", help="fail when the committed files are out of date")
    args = ap.parse_args()
    if args.report:
        report()
        return 0
    files = all_files()
    if args.check:
        return 0 if check(files) else 1
    write(files)
    print(f"wrote {len(files)} definitions")
    return 0


if __name__ == "__main__":
    sys.exit(main())
