#!/usr/bin/env python3
"""Builds the endergy page table, resources/endergy/pages.json.

The game reads the JSON file; this script is how the table was made and how to change it.
Run it from anywhere: `python3 tools/gen-endergy-pages/gen_endergy_pages.py` rewrites the file,
`--check` only says whether the committed file is what the script makes.

How the table is laid out:
  * pages 0 to 9 are written out record by record (FIRST_PAGES);
  * 42 flat pages hold the four flat kinds at one value and one price (FLAT_PAGES) plus one
    more record;
  * records with a use of their own sit on fixed pages at fixed prices (FIXED);
  * every other slot takes a repeatable percentage record, the families spread evenly over
    the pages, at the page's level price (LEVEL_ANCHORS, interpolated between anchors);
  * a few resilience records are priced so that every band of ten pages reaches its exact
    lowest full price and the whole table its exact total (the "tuning" step at the end).
The rules the output must keep are checked again by tests/rules/endergy_pages_table_test.cpp.
"""

import argparse
import json
import os
import sys

OUT_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources",
                        "endergy", "pages.json")

PAGE_COUNT = 200
GRAND_TOTAL = 1_159_865_200


def nums(prefix, numbers):
    return [f"{prefix}{n}" for n in numbers]


def span(a, b):
    return list(range(a, b + 1))


# Family name -> (stat kind, ids in page order).
FAMILIES = {
    "atk": ("flat_atk", nums("end_atk", span(1, 42))),
    "hp": ("flat_hp", nums("end_hp", span(1, 42))),
    "def": ("flat_def", nums("end_def", span(1, 42))),
    "lck": ("flat_luck", nums("end_lck", span(1, 42))),
    "patk": ("pct_atk", nums("end_patk", span(1, 39))),
    "php": ("pct_hp", nums("end_php", span(1, 61))),
    "pdef": ("pct_def", nums("end_pdef", span(1, 60))),
    "plck": ("pct_luck", nums("end_plck", span(1, 36))),
    "dmg": ("pct_damage", nums("end_dmg", span(2, 95))),
    "cdmg": ("pct_crit_damage", nums("end_cdmg", span(1, 77))),
    "crit": ("pct_crit", nums("end_crit", span(1, 19))),
    "aspd": ("pct_atk_speed", nums("end_aspd", span(2, 30))),
    "mvt": ("pct_move_speed", nums("end_mvt", span(1, 26))),
    "size": ("pct_size", nums("end_size", span(1, 6) + span(8, 21))),
    "xp": ("pct_xp", nums("end_xp", span(1, 6) + span(8, 41))),
    "matter": ("pct_matter", nums("end_matter", span(1, 36))),
    "endergy": ("pct_endergy", nums("end_endergy", span(1, 39))),
    "res": ("pct_resilience", nums("end_res", span(1, 23))),
    "vie": ("pct_final_hp", nums("end_vie", span(1, 20))),
    "steal": ("pct_lifesteal", ["end_steal1", "end_steal2"]),
    "proj": ("extra_proj", nums("end_proj", [1, 2, 3, 5, 7, 8, 9, 10, 11, 13, 14, 18])),
    "reroll": ("reroll", ["end_reroll", "end_reroll2", "end_reroll4", "end_reroll5",
                          "end_reroll10", "end_reroll12"] + nums("end_reroll", span(15, 32))),
    "ban": ("ban", nums("end_ban", span(3, 14))),
    "event": ("pct_event", nums("end_event", span(1, 6))),
    "loot": ("pct_loot", nums("end_loot", span(1, 6))),
    "pickup": ("extra_phase_pickup", ["end_pickup1", "end_pickup2"]),
    "passive": ("passive_endergy_mult", ["end_passive_mult1", "end_passive_mult"]
                + nums("end_passive_mult", span(2, 6))),
    "quest": ("quest_endergy_mult", nums("end_quest_mult", span(1, 4))),
    "extra_choice": ("extra_choice", ["end_extra_choice0", "end_extra_choice",
                                      "end_extra_choice2"]),
    "hold": ("hold", ["end_hold", "end_hold2"]),
    "freeze": ("freeze", ["end_freeze", "end_freeze2"]),
    "free_tier": ("free_tier_bonus", ["end_free_tier2", "end_free_tier3"]),
}

# Records of one id each: id -> stat kind.
SINGLES = {
    "end_second_chance": "second_chance",
    "end_radar": "radar",
    "end_radar_dist": "radar_distance",
    "end_info_skills": "info_skills",
    "end_info_bestiary": "info_bestiary",
    "end_4th_choice": "tier_choices",
    "end_5th_choice": "tier_choices",
    "end_extra_set": "extra_set",
    "end_freeze_boss": "freeze_boss",
    "end_near_pickup": "near_phase_pickup",
    "end_start_near": "start_near_pickups",
    "end_overpowered": "overpowered",
    "end_event_toggle": "event_toggle",
    "end_near_mer_terre": "near_mer_terre_pickups",
    "end_near_espace": "near_espace_pickups",
    "end_dps_meter": "dps_meter",
    "end_fusion_slot": "fusion_slot",
    "end_xp_p14": "pct_xp",
}

# Label keys of the kinds that have one key for all their records.
KIND_KEYS = {
    "pct_damage": "END_DAMAGE", "pct_crit_damage": "END_CRIT_DMG", "pct_crit": "END_CRIT",
    "pct_atk_speed": "END_ATK_SPEED", "pct_move_speed": "END_MOVE_SPEED",
    "pct_size": "END_SIZE", "extra_proj": "END_PROJ", "pct_xp": "END_XP",
    "pct_matter": "END_MATTER", "pct_endergy": "END_ENDERGY", "pct_lifesteal": "END_LIFESTEAL",
    "pct_resilience": "END_RESILIENCE", "pct_event": "END_EVENT", "pct_loot": "END_LOOT",
    "reroll": "END_REROLL", "ban": "END_BAN", "extra_choice": "END_EXTRA_CHOICE",
    "second_chance": "END_SECOND_CHANCE", "freeze_boss": "END_FREEZE_BOSS",
    "radar": "END_RADAR", "radar_distance": "END_RADAR_DIST",
    "free_tier_bonus": "END_FREE_TIER", "extra_phase_pickup": "END_EXPLORATION",
    "near_phase_pickup": "END_NEAR_PICKUP", "start_near_pickups": "END_START_NEAR",
    "near_mer_terre_pickups": "END_NEAR_MER_TERRE", "near_espace_pickups": "END_NEAR_ESPACE",
    "info_skills": "END_INFO_SKILLS", "info_bestiary": "END_INFO_BESTIARY",
    "extra_set": "END_EXTRA_SET", "overpowered": "END_OVERPOWERED",
    "event_toggle": "END_EVENT_TOGGLE", "dps_meter": "END_DPS_METER",
    "fusion_slot": "END_FUSION_SLOT", "passive_endergy_mult": "END_PASSIVE_MULT",
}

FLAT_WORDS = {"flat_atk": "ATK", "flat_hp": "HP", "flat_def": "DEF", "flat_luck": "LCK"}
PCT_WORDS = {"pct_atk": "ATK", "pct_hp": "HP", "pct_def": "DEF", "pct_luck": "LCK"}


def even_run(a, b):
    return list(range(a, b + 1, 2))


# Values of the laddered percentage kinds, one per occurrence (a repeated value shares a key).
LADDERS = {
    "patk": [1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 28, 30, 32, 34, 36, 38, 40, 42, 44,
             46, 50, 54, 58, 62, 66, 70, 74, 78, 82, 88, 94, 100, 106, 114, 122, 130],
    "php": [1, 1, 2, 3, 5, 6, 7, 8, 10, 10, 12] + even_run(14, 30) + [30] + even_run(32, 50)
    + [50] + even_run(52, 70) + [70] + even_run(72, 78)
    + [82, 86, 90, 94, 98, 102, 106, 110, 116, 122, 128, 136, 142, 150],
    "pdef": [1, 1, 2, 4, 5, 6, 7, 8, 10, 12] + even_run(14, 20) + [20] + even_run(22, 40) + [40]
    + even_run(42, 60) + [60] + even_run(62, 78)
    + [82, 86, 90, 94, 98, 102, 106, 110, 116, 122, 128, 136, 142, 150],
    "plck": [1, 2, 4, 6, 8, 10, 12, 14, 16, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 44, 48,
             52, 56, 60, 64, 68, 72, 76, 82, 88, 94, 100, 108, 116, 124],
}


def vie_value(n):  # n counts from 1
    if n == 20:
        return 4
    return 3 if n <= 6 else (4 if n <= 13 else 5)


# Flat pages: page -> (value per level, price).
FLAT_PAGES = {
    0: (10, 10), 4: (25, 30), 8: (50, 80), 10: (100, 150), 14: (200, 250), 18: (350, 400),
    20: (500, 600), 24: (750, 900), 28: (1000, 1500), 32: (1500, 2000), 36: (2000, 2500),
    40: (3000, 3000), 44: (4000, 4000), 48: (5000, 5000), 51: (7000, 8000), 55: (10000, 9000),
    59: (12000, 10500), 63: (16000, 12000), 68: (22000, 14000), 71: (28000, 16500),
    75: (36000, 20000), 79: (48000, 24000), 82: (62000, 28000), 85: (80000, 34000),
    89: (100000, 42000), 92: (130000, 52000), 95: (160000, 60000), 98: (200000, 72000),
    100: (260000, 85000), 106: (340000, 106000), 110: (440000, 124000),
    116: (580000, 155000), 120: (760000, 180000), 130: (1000000, 262000),
    136: (1300000, 329000), 140: (1700000, 382000), 150: (2200000, 556000),
    160: (2900000, 809000), 170: (3800000, 1178000), 180: (5000000, 1715000),
    186: (6500000, 2148000), 190: (8500000, 2496000),
}

# Pages 0 to 9, record by record: (family or single id, max, price).
FIRST_PAGES = {
    0: [("atk", 5, 10), ("hp", 5, 10), ("def", 5, 10), ("lck", 5, 10), ("reroll", 1, 50),
        ("end_second_chance", 1, 50)],
    1: [("pdef", 5, 20), ("php", 5, 20), ("extra_choice", 1, 50), ("proj", 1, 100)],
    2: [("end_radar", 1, 100), ("matter", 1, 50), ("xp", 1, 50), ("reroll", 1, 100)],
    3: [("mvt", 1, 50), ("size", 1, 50), ("endergy", 1, 50), ("steal", 1, 100),
        ("proj", 1, 200)],
    4: [("atk", 5, 30), ("hp", 5, 30), ("def", 5, 30), ("lck", 5, 30), ("extra_choice", 1, 200)],
    5: [("aspd", 3, 50), ("dmg", 3, 50), ("php", 3, 50), ("pdef", 3, 50), ("proj", 1, 400)],
    6: [("hold", 1, 400), ("xp", 3, 75), ("matter", 3, 75), ("reroll", 1, 300)],
    7: [("res", 1, 150), ("mvt", 2, 100), ("size", 2, 100), ("endergy", 2, 100),
        ("end_radar_dist", 1, 500)],
    8: [("atk", 5, 80), ("hp", 5, 80), ("def", 5, 80), ("lck", 5, 80), ("reroll", 1, 400)],
    9: [("dmg", 3, 200), ("aspd", 3, 200), ("freeze", 1, 600)],
}

# Records placed on fixed pages from page 10 on: page -> [(family or id, max, price or None)].
# A price of None is set from the page's level price (ONE_LEVEL_FACTOR).
FIXED = {
    10: [("end_info_skills", 1, 500)], 11: [("patk", 5, None), ("proj", 1, 750)],
    12: [("res", 1, 400)], 13: [("plck", 5, None), ("end_xp_p14", 1, 1000)],
    14: [("end_info_bestiary", 1, 800)], 15: [("proj", 1, 1200), ("ban", 1, 800)],
    17: [("proj", 1, 1500)], 18: [("reroll", 1, 1200)],
    19: [("end_4th_choice", 1, 2000), ("proj", 1, 2000), ("ban", 1, 1600)],
    20: [("event", 1, 1600)], 21: [("proj", 1, 2500)], 22: [("reroll", 1, None)],
    23: [("proj", 1, 3000), ("ban", 1, None)], 24: [("free_tier", 1, 2500)],
    25: [("loot", 1, 3500)], 26: [("passive", 1, 3000)], 27: [("proj", 1, 4000)],
    28: [("reroll", 1, 4000)], 29: [("end_extra_set", 1, 4000)], 30: [("reroll", 1, None)],
    31: [("pickup", 1, 6000)], 32: [("reroll", 1, None)], 34: [("proj", 1, 6000)],
    35: [("extra_choice", 1, 5000)], 36: [("event", 1, 8000)],
    38: [("end_freeze_boss", 1, 7000)],
    39: [("steal", 1, 5000), ("end_5th_choice", 1, 10000)], 40: [("hold", 1, 7000)],
    41: [("loot", 1, 8000)], 42: [("freeze", 1, 8000)], 43: [("passive", 1, 7000)],
    45: [("end_near_pickup", 1, 10000)], 47: [("end_start_near", 1, 8000)],
    48: [("proj", 1, 12000)],
    49: [("pickup", 1, 8000), ("end_overpowered", 1, 8000)],
    50: [("reroll", 1, None)], 52: [("ban", 1, None)], 55: [("reroll", 1, None)],
    58: [("ban", 1, None)], 59: [("res", 1, 28000)], 60: [("passive", 1, 20000)],
    61: [("loot", 1, 18000)], 62: [("ban", 1, None)], 63: [("reroll", 1, None)],
    68: [("reroll", 1, 22000)], 70: [("event", 1, 24000)], 71: [("quest", 1, 28000)],
    73: [("ban", 1, None)], 74: [("end_event_toggle", 1, 25000)], 77: [("reroll", 1, None)],
    79: [("passive", 1, 30000)], 81: [("end_near_mer_terre", 1, 35000)],
    83: [("loot", 1, 32000)], 84: [("ban", 1, None)], 87: [("reroll", 1, None)],
    92: [("quest", 1, 60000)], 94: [("end_near_espace", 1, 65000)],
    99: [("end_dps_meter", 1, 50000)], 105: [("reroll", 1, None)], 114: [("ban", 1, None)],
    119: [("reroll", 1, None)], 123: [("passive", 1, 232000)],
    128: [("event", 1, 279000), ("reroll", 1, None)], 134: [("loot", 1, 351000)],
    135: [("reroll", 1, None)], 139: [("ban", 1, None)], 143: [("quest", 1, 491000)],
    148: [("reroll", 1, None)], 149: [("end_fusion_slot", 1, 400000)],
    153: [("passive", 1, 715000)], 155: [("event", 1, 772000)], 158: [("ban", 1, None)],
    165: [("reroll", 1, None)], 168: [("loot", 1, 1257000)], 169: [("reroll", 1, None)],
    173: [("passive", 1, 1516000)], 178: [("event", 1, 1830000)], 179: [("reroll", 1, None)],
    184: [("quest", 1, 2292000)], 185: [("ban", 1, 2379000)],
    189: [("free_tier", 1, 2765000)], 194: [("reroll", 1, 3336000)],
}

# The last page, record by record.
LAST_PAGE = [("xp", 3, 3500000), ("cdmg", 3, 3500000), ("vie", 3, 3500000),
             ("dmg", 3, 3500000)]

ONE_LEVEL_FACTOR = 1.15  # a one-level record costs a little more than a level of the page
RES_FACTOR = 0.8  # resilience, one point at a time, a little less

# Level price of the repeatable records, at chosen pages; the pages between take a geometric
# step. Before page 83 the price dips on flat pages; from page 83 on it rises page by page.
LEVEL_ANCHORS = {
    10: 150, 11: 250, 12: 250, 13: 300, 14: 250, 15: 350, 16: 400, 17: 450, 18: 400, 19: 600,
    20: 600, 21: 750, 22: 800, 23: 1000, 24: 900, 25: 1200, 26: 1400, 27: 1700, 28: 1500,
    29: 2500, 30: 2000, 31: 2200, 32: 2000, 33: 2200, 34: 2400, 35: 2600, 36: 2500, 37: 2800,
    38: 2900, 39: 3000, 40: 3000, 41: 3000, 42: 3500, 43: 3800, 44: 4000, 45: 4500, 46: 5000,
    47: 5500, 48: 5000, 49: 6000, 50: 8000, 51: 8000, 52: 8500, 53: 9000, 54: 9500, 55: 9000,
    56: 9500, 57: 10000, 58: 10500, 59: 10500, 60: 12000, 61: 12500, 62: 13000, 63: 12000,
    64: 12500, 65: 13000, 66: 13500, 67: 14000, 68: 14000, 69: 15000, 70: 16000, 71: 16500,
    72: 17000, 73: 18000, 74: 19000, 75: 20000, 76: 21000, 77: 22000, 78: 23000, 79: 24000,
    80: 26000, 81: 27000, 82: 28000, 83: 30000, 84: 32000, 85: 34000, 86: 36000, 87: 38000,
    88: 40000, 89: 42000, 90: 48000, 91: 50000, 92: 52000, 93: 55000, 94: 57500, 95: 60000,
    96: 64000, 97: 68000, 98: 72000, 99: 75000,
    109: 119000, 119: 174000, 129: 253000, 139: 368000, 149: 535000, 155: 650000,
    159: 779000, 165: 950000,
    169: 1134000, 179: 1651000, 189: 2404000, 194: 2890000, 199: 3500000,
}
for _p, (_v, _c) in FLAT_PAGES.items():
    LEVEL_ANCHORS.setdefault(_p, _c)

# Records per band of ten pages, and the lowest full price each band reaches.
BAND_RECORDS = [46, 50, 50, 48, 51, 46, 43, 48, 46, 46, 42, 42, 41, 42, 42, 41, 41, 41, 42, 41]
BAND_MIN_FULL = [300, 3400, 11200, 24000, 41000, 97000, 128000, 216000, 287000, 532000,
                 921000, 1280000, 1870000, 2720000, 3960000, 5770000, 8400000, 12230000,
                 18834000, 29290000]
BAND_MAX_FULL = [2000, 9200, 34000, 58000, 112000, 238000, 302000, 510000, 966000, 1656000,
                 2438000, 3565000, 4140000, 7567000, 8786000, 12788000, 18607000, 27094000,
                 49404000, 57408000]

REPEATABLE_MAX = {"patk": 3, "php": 3, "pdef": 3, "plck": 3, "dmg": 3, "cdmg": 3, "crit": 3,
                  "aspd": 3, "xp": 3, "matter": 3, "endergy": 3, "mvt": 2, "size": 2,
                  "vie": 2}
# Pages whose repeatable records all take three levels, to stay above their band's floor.
X3_PAGES = {11, 12}
PRICED_BELOW = {"mvt", "size"}  # often a little cheaper than the page's level
PRICED_ABOVE = {"vie"}  # often a little dearer


def nice(x):
    """Rounds a price to a step that reads well; every step is even."""
    step = 10 if x < 1000 else 50 if x < 10000 else 500 if x < 100000 else 1000
    return int(round(x / step)) * step


def level_prices():
    anchors = sorted(LEVEL_ANCHORS.items())
    prices = {}
    for (p0, c0), (p1, c1) in zip(anchors, anchors[1:]):
        for p in range(p0, p1 + 1):
            t = (p - p0) / (p1 - p0)
            prices[p] = c0 if p == p0 else c1 if p == p1 else nice(c0 * (c1 / c0) ** t)
    return prices


def band_of(page):
    return page // 10


def band_level_range(band):
    """Lowest and highest level price of the band's repeatable records."""
    lp = level_prices()
    pages = range(band * 10, band * 10 + 10)
    return min(lp[p] for p in pages if p >= 10), max(lp[p] for p in pages if p >= 10)


def page_sizes():
    """Records per page: flat pages 5 (page 0: 6), page 49: 6, the rest 4 or 5 so that every
    band holds its number of records; pages with more fixed records get the fifth slot."""
    sizes = {p: len(recs) for p, recs in FIRST_PAGES.items()}
    for band in range(1, 20):
        pages = list(range(band * 10, band * 10 + 10))
        free = []
        left = BAND_RECORDS[band]
        for p in pages:
            if p in FLAT_PAGES:
                sizes[p] = 5
            elif p == 49:
                sizes[p] = 6
            else:
                free.append(p)
                continue
            left -= sizes[p]
        fives = left - 4 * len(free)
        assert 0 <= fives <= len(free), (band, fives)
        # Most fixed records first; among equals, spread by position.
        order = sorted(free, key=lambda p: (-len(FIXED.get(p, [])), (p * 7) % 10))
        for i, p in enumerate(order):
            sizes[p] = 5 if i < fives else 4
    return sizes


def res_pages_choice():
    """Pages that take a tunable resilience record: in every band from page 20 on, the
    cheapest page without records of its own, and in three late bands a second one."""
    lp = level_prices()
    chosen = []
    for band in range(2, 20):
        pages = [p for p in range(band * 10, band * 10 + 10)
                 if p not in FLAT_PAGES and p not in FIXED and p != PAGE_COUNT - 1]
        if band in RES_PAGE_OF_BAND:
            pages = [RES_PAGE_OF_BAND[band]]
        if not pages:
            continue  # the band's fixed records of free price do the tuning
        pages.sort(key=lambda p: (lp[p], p))
        chosen.append(pages[0])
        if band in EXTRA_RES_BANDS:
            chosen.append(pages[len(pages) // 2])
    return set(chosen)


EXTRA_RES_BANDS = (13, 15, 17)
# Bands whose floor needs the tunable record on a page of its own choosing.
RES_PAGE_OF_BAND = {4: 41}


def two_level_limit(page, recs, free):
    """How many two-level records (at worst priced below the level) a page can take and stay
    above its band's floor; a page with a tunable record is raised to it anyway."""
    if any(is_tunable(r) for r in recs):
        return free
    lp = level_prices()[page]
    known = sum(r[1] * r[2] for r in recs)
    k = 0
    while k < free and known + (3 * free - 1.4 * (k + 1)) * lp >= BAND_MIN_FULL[band_of(page)]:
        k += 1
    return k


def build_layout():
    """Per page, a list of [family or id, max, price or None] without ids yet."""
    sizes = page_sizes()
    layout = {p: [list(r) for r in recs] for p, recs in FIRST_PAGES.items()}
    # Slots to fill with repeatable records: (page, two-level records the page may take).
    slots = []
    res_pages = []
    tuned_pages = res_pages_choice()
    for p in range(10, PAGE_COUNT):
        recs = []
        if p in FLAT_PAGES:
            price = FLAT_PAGES[p][1]
            recs = [[f, 5, price] for f in ("atk", "hp", "def", "lck")]
        if p == PAGE_COUNT - 1:
            recs = [list(r) for r in LAST_PAGE]
        recs += [list(r) + ([TUNABLE] if r[2] is None else []) for r in FIXED.get(p, [])]
        layout[p] = recs
        free = sizes[p] - len(recs)
        assert free >= 0, p
        if p in FLAT_PAGES:
            # The one more record of a flat page is a level-3 percentage at the flat price.
            for _ in range(free):
                slots.append((p, 0))
            continue
        if p in tuned_pages:
            res_pages.append(p)
            free -= 1
            recs.append(["res", 1, None, TUNABLE])
        limit = 0 if p in X3_PAGES else two_level_limit(p, recs, free)
        for _ in range(free):
            slots.append((p, limit))
    return layout, slots, res_pages


def family_counts_left(layout):
    used = {}
    for recs in layout.values():
        for r in recs:
            used[r[0]] = used.get(r[0], 0) + 1
    return {f: len(FAMILIES[f][1]) - used.get(f, 0) for f in REPEATABLE_MAX}


def assign_families(layout, slots):
    left = family_counts_left(layout)
    total = sum(left.values())
    assert total == len(slots), (total, len(slots))
    given = {f: 0 for f in left}
    for i, (page, limit) in enumerate(slots):
        on_page = {r[0] for r in layout[page]}
        two_level = sum(1 for r in layout[page] if REPEATABLE_MAX.get(r[0]) == 2 and r[1] is None)
        best = None
        for f in left:
            if given[f] >= left[f] or f in on_page:
                continue
            if REPEATABLE_MAX[f] == 2 and two_level >= limit:
                continue
            # How far the family lags behind an even spread over the slots.
            lag = left[f] * (i + 1) / total - given[f]
            key = (lag, -REPEATABLE_MAX[f], f)
            if best is None or key > best[0]:
                best = (key, f)
        assert best is not None, page
        f = best[1]
        given[f] += 1
        # Repeatable records come before the page's one-level records.
        layout[page].insert(sum(1 for r in layout[page] if r[1] != 1), [f, None, None])
    return layout


def price_layout(layout):
    lp = level_prices()
    for p in range(10, PAGE_COUNT):
        lo, hi = band_level_range(band_of(p))
        for r in layout[p]:
            fam = r[0]
            if r[1] is None:
                r[1] = REPEATABLE_MAX[fam]
            if r[2] is not None:
                continue
            if r[1] == 1:
                r[2] = nice(lp[p] * (RES_FACTOR if fam == "res" else ONE_LEVEL_FACTOR))
                continue
            price = lp[p]
            if p in FLAT_PAGES:
                price = FLAT_PAGES[p][1]
            elif fam in PRICED_ABOVE and nice(price * 1.25) <= hi:
                price = nice(price * 1.25)
            elif fam in PRICED_BELOW and p % 3 == 0 and nice(price * 0.8) >= lo:
                price = nice(price * 0.8)
            r[2] = price


TUNABLE = "tunable"


def is_tunable(rec):
    return len(rec) > 3 and rec[3] == TUNABLE


def full_price(recs):
    return sum(r[1] * r[2] for r in recs)


def tune(layout, res_pages):
    """Prices the tunable records so that each band reaches its exact lowest full price and
    the table its exact total; fails loudly when a band cannot be met."""
    band_pages = {}
    for band in range(1, 20):
        pages = range(band * 10, band * 10 + 10)
        target = BAND_MIN_FULL[band]
        tunable = [p for p in pages if any(is_tunable(r) for r in layout[p])]
        # Every page below the band's floor is raised to it.
        for p in pages:
            full = full_price(layout[p])
            if full < target:
                assert p in tunable, f"page {p}: {full} below the floor {target} of its band"
                next(r for r in layout[p] if is_tunable(r))[2] += target - full
        if min(full_price(layout[p]) for p in pages) > target:
            # Lower the cheapest tunable page to the floor.
            p = min(tunable, key=lambda q: full_price(layout[q]))
            rec = next(r for r in layout[p] if is_tunable(r))
            rec[2] -= full_price(layout[p]) - target
            assert rec[2] > 0, f"band {band}: page {p} cannot come down to {target}"
        band_pages[band] = [p for p in pages if full_price(layout[p]) == target]
    # The rest of the grand total goes to tunable records of late pages that are neither a
    # band's lowest nor its highest, each moved by at most 60 % of its price.
    diff = GRAND_TOTAL - sum(full_price(layout[p]) for p in range(PAGE_COUNT))
    for p in sorted(res_pages, key=lambda q: -full_price(layout[q])):
        if diff == 0 or p < 100:
            continue
        band = band_of(p)
        full = full_price(layout[p])
        lo, hi = BAND_MIN_FULL[band], BAND_MAX_FULL[band]
        if not lo < full < hi:
            continue
        rec = next(r for r in layout[p] if is_tunable(r))
        room = (hi - full if diff > 0 else full - lo) - 2000
        step = min(abs(diff), room, int(rec[2] * 0.6))
        if step < abs(diff):
            step -= step % 1000
        rec[2] += step if diff > 0 else -step
        diff += -step if diff > 0 else step
    assert diff == 0, f"{diff} of the grand total left over"
    return layout


def name_key(stat, rid, value, occurrence):
    if stat in FLAT_WORDS:
        word = FLAT_WORDS[stat]
        if value == 10:
            return f"END_{word}"
        amount = f"{value // 1000}K" if value % 1000 == 0 else str(value)
        return f"END_{word}_{amount}"
    if stat in PCT_WORDS:
        word = PCT_WORDS[stat]
        return f"END_PCT_{word}" if value == 1 else f"END_PCT_{word}_{value}"
    if stat == "pct_final_hp":
        return f"END_FINAL_HP_{value}"
    if stat == "quest_endergy_mult":
        return "END_QUEST_MULT" if occurrence == 1 else f"END_QUEST_MULT_{occurrence}"
    if stat in ("hold", "freeze"):
        base = f"END_{stat.upper()}"
        return base if occurrence == 1 else f"{base}_2"
    if stat == "tier_choices":
        return "END_4TH_CHOICE" if rid == "end_4th_choice" else "END_5TH_CHOICE"
    return KIND_KEYS[stat]


REAL_KINDS = {"pct_atk", "pct_hp", "pct_def", "pct_luck", "pct_damage", "pct_crit_damage",
              "pct_crit", "pct_atk_speed", "pct_move_speed", "pct_size", "pct_xp", "pct_matter",
              "pct_endergy", "pct_lifesteal", "pct_resilience", "pct_final_hp", "pct_event",
              "pct_loot"}


def records(layout):
    seen = {}
    pages = []
    for p in range(PAGE_COUNT):
        out = []
        for fam, mx, cost, *_ in layout[p]:
            if fam in SINGLES:
                rid, stat = fam, SINGLES[fam]
                n = 1
            else:
                stat, ids = FAMILIES[fam]
                n = seen.get(fam, 0) + 1
                seen[fam] = n
                rid = ids[n - 1]
            if stat in FLAT_WORDS:
                value = FLAT_PAGES[p][0]
            elif fam in LADDERS:
                value = LADDERS[fam][n - 1]
            elif stat == "pct_final_hp":
                value = vie_value(n)
            elif stat == "pct_crit_damage":
                value = 2
            elif stat == "pct_event":
                value = 0.01
            elif rid == "end_xp_p14":
                value = 2
            else:
                value = 1
            key = name_key(stat, rid, value, n)
            if stat in REAL_KINDS:
                value = float(value)
            out.append({"id": rid, "name_key": key, "max": mx, "cost": cost, "stat": stat,
                        "value": value})
        pages.append(out)
    for fam, (stat, ids) in FAMILIES.items():
        assert seen.get(fam, 0) == len(ids), (fam, seen.get(fam, 0), len(ids))
    return pages


def build():
    layout, slots, res_pages = build_layout()
    assign_families(layout, slots)
    price_layout(layout)
    tune(layout, res_pages)
    return records(layout)


def render(pages):
    lines = ["{", '  "pages": [']
    for i, page in enumerate(pages):
        lines.append("    [")
        for j, rec in enumerate(page):
            sep = "," if j + 1 < len(page) else ""
            lines.append("      " + json.dumps(rec) + sep)
        lines.append("    ]" + ("," if i + 1 < len(pages) else ""))
    lines += ["  ]", "}", ""]
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--check", action="store_true", help="compare with the committed file")
    ap.add_argument("--out", default=OUT_PATH)
    args = ap.parse_args()
    text = render(build())
    if args.check:
        with open(args.out, encoding="utf-8") as f:
            same = f.read() == text
        print("up to date" if same else "differs: rerun without --check")
        return 0 if same else 1
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
