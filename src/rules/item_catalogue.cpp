/*
 * Turns lists of definition paths into shared game objects and keeps them in two registries, one
 * for matrices and one for equipment. Each path gains an extension, is read and parsed as JSON by
 * a common helper, then handed to the target type's from_json; a file that fails at any of these
 * stages is logged and skipped, so one bad definition doesn't stop the rest. A single mob
 * definition takes the same route, but its ids are resolved through registries given by the
 * caller, so these need to be filled beforehand. The same pass also settles the base matrix,
 * falling back to an empty one.
 */
#include "rules/item_catalogue.h"

namespace velk {

// Pairs a registry key with a path that has no extension, as load appends it. The key is written
// out because it needn't match the file name: "matrix_eternel_encoded" is read from
// element_eternel_encoded_matrix under equipment. Keep the "matrix_base" entry, since load looks
// that key up for base_matrix. The declared size must follow the list: too many entries won't
// compile, while too few compile and leave value-initialised entries at the end for load to walk
// over.
const std::array<MatrixResource, 29> MATRIX_RESOURCES = {{
    {"matrix_base", "resources/matrices/matrix_base"},
    {"matrix_neutrino", "resources/matrices/matrix_neutrino"},
    {"matrix_adn", "resources/matrices/matrix_adn"},
    {"shop_matrix_assault", "resources/matrices/shop_matrix_assault"},
    {"shop_matrix_guardian", "resources/matrices/shop_matrix_guardian"},
    {"shop_matrix_predateur", "resources/matrices/shop_matrix_predateur"},
    {"shop_matrix_supremacy", "resources/matrices/shop_matrix_supremacy"},
    {"shop_matrix_lucky", "resources/matrices/shop_matrix_lucky"},
    {"shop_matrix_resilience", "resources/matrices/shop_matrix_resilience"},
    {"matrix_deathstar", "resources/matrices/matrix_deathstar"},
    {"matrix_eternel_encoded", "resources/equipment/element_eternel_encoded_matrix"},
    {"matrix_serpent_corail", "resources/matrices/matrix_serpent_corail"},
    {"matrix_bombardier", "resources/matrices/matrix_bombardier"},
    {"matrix_trou_noir", "resources/matrices/matrix_trou_noir"},
    {"matrix_univers", "resources/matrices/matrix_univers"},
    {"shop_matrix_dominion", "resources/matrices/shop_matrix_dominion"},
    {"shop_matrix_forteresse", "resources/matrices/shop_matrix_forteresse"},
    {"shop_matrix_conquete", "resources/matrices/shop_matrix_conquete"},
    {"shop_matrix_harmonie", "resources/matrices/shop_matrix_harmonie"},
    {"shop_matrix_annihilation", "resources/matrices/shop_matrix_annihilation"},
    {"shop_matrix_eternite", "resources/matrices/shop_matrix_eternite"},
    {"shop_matrix_apocalypse", "resources/matrices/shop_matrix_apocalypse"},
    {"shop_matrix_transcendance", "resources/matrices/shop_matrix_transcendance"},
    {"matrix_pvp_planetaire", "resources/matrices/matrix_pvp_planetaire"},
    {"matrix_pvp_infini", "resources/matrices/matrix_pvp_infini"},
    {"matrix_eternel_oubli", "resources/equipment/matrix_eternel_oubli"},
    {"matrix_eternel_demon", "resources/equipment/matrix_eternel_demon"},
    {"matrix_eternel_paix", "resources/equipment/matrix_eternel_paix"},
    {"matrix_eternel_cycle", "resources/equipment/matrix_eternel_cycle"},
}};

// Paths without extension, and here with no separate key: an item is registered under the item_id
// found inside its file, and load compares that id with the last path segment. Folders such as
// shop/elements or shop/noyaux play no part in the key. As above, the size has to be changed along
// with the list, or empty paths are left at the tail.
const std::array<std::string_view, 158> EQUIPMENT_RESOURCES = {
    "resources/equipment/elem_photon",
    "resources/equipment/elem_neutron",
    "resources/equipment/elem_positron",
    "resources/equipment/elem_deuterium",
    "resources/equipment/noyau_lithium",
    "resources/equipment/coeur_fer",
    "resources/equipment/elem_ozone",
    "resources/equipment/elem_peptide",
    "resources/equipment/noyau_mitochondrie",
    "resources/equipment/coeur_tardigrade",
    "resources/equipment/elem_goldfish",
    "resources/equipment/elem_coccinelle",
    "resources/equipment/elem_poisson_clown",
    "resources/equipment/noyau_espadon",
    "resources/equipment/elem_officier",
    "resources/equipment/coeur_zodiac",
    "resources/equipment/noyau_tank_capitaine",
    "resources/equipment/coeur_corvette_capitaine",
    "resources/equipment/elem_tortue_rare",
    "resources/equipment/elem_sous_marin",
    "resources/equipment/noyau_navire_amiral",
    "resources/equipment/elem_porte_avions",
    "resources/equipment/coeur_cuirasse_blinde",
    "resources/equipment/coeur_titan_mecanique",
    "resources/equipment/noyau_station_orbitale",
    "resources/equipment/coeur_cuirasse_stellaire",
    "resources/equipment/coeur_la_lune",
    "resources/equipment/elem_forteresse",
    "resources/equipment/elem_la_terre",
    "resources/equipment/noyau_jupiter",
    "resources/equipment/noyau_le_soleil",
    "resources/equipment/elem_monstre_cosmic",
    "resources/equipment/elem_civilisation_II",
    "resources/equipment/elem_etoiles_jumelles",
    "resources/equipment/elem_amas_cosmic",
    "resources/equipment/noyau_sword_constelation",
    "resources/equipment/noyau_galaxy",
    "resources/equipment/elem_civilisation_III",
    "resources/equipment/elem_horde_cosmic",
    "resources/equipment/noyau_aberration_cosmic",
    "resources/equipment/elem_civilisation_IV",
    "resources/equipment/noyau_multivers",
    "resources/equipment/coeur_dark_multivers",
    "resources/equipment/noyau_end_deus",
    "resources/equipment/noyau_end_deus_hell",
    "resources/equipment/noyau_end_deus_hell_x",
    "resources/equipment/elem_r2_civilisation",
    "resources/equipment/shop/elements/shop_glint_power",
    "resources/equipment/shop/elements/shop_sparkle_power",
    "resources/equipment/shop/elements/shop_gleam_power",
    "resources/equipment/shop/elements/shop_shimmer_power",
    "resources/equipment/shop/elements/shop_radiance_power",
    "resources/equipment/shop/elements/shop_brilliance_power",
    "resources/equipment/shop/elements/shop_blaze_power",
    "resources/equipment/shop/elements/shop_zenith_power",
    "resources/equipment/shop/elements/shop_glint_vitality",
    "resources/equipment/shop/elements/shop_sparkle_vitality",
    "resources/equipment/shop/elements/shop_gleam_vitality",
    "resources/equipment/shop/elements/shop_shimmer_vitality",
    "resources/equipment/shop/elements/shop_radiance_vitality",
    "resources/equipment/shop/elements/shop_brilliance_vitality",
    "resources/equipment/shop/elements/shop_blaze_vitality",
    "resources/equipment/shop/elements/shop_zenith_vitality",
    "resources/equipment/shop/elements/shop_glint_protection",
    "resources/equipment/shop/elements/shop_sparkle_protection",
    "resources/equipment/shop/elements/shop_gleam_protection",
    "resources/equipment/shop/elements/shop_shimmer_protection",
    "resources/equipment/shop/elements/shop_radiance_protection",
    "resources/equipment/shop/elements/shop_brilliance_protection",
    "resources/equipment/shop/elements/shop_blaze_protection",
    "resources/equipment/shop/elements/shop_zenith_protection",
    "resources/equipment/shop/elements/shop_glint_fortune",
    "resources/equipment/shop/elements/shop_sparkle_fortune",
    "resources/equipment/shop/elements/shop_gleam_fortune",
    "resources/equipment/shop/elements/shop_shimmer_fortune",
    "resources/equipment/shop/elements/shop_radiance_fortune",
    "resources/equipment/shop/elements/shop_brilliance_fortune",
    "resources/equipment/shop/elements/shop_blaze_fortune",
    "resources/equipment/shop/elements/shop_zenith_fortune",
    "resources/equipment/shop/elements/shop_multishot_element",
    "resources/equipment/shop/elements/shop_xp_element",
    "resources/equipment/shop/elements/shop_xp_element_2",
    "resources/equipment/shop/elements/shop_lifesteal_element",
    "resources/equipment/shop/elements/shop_meteor_element",
    "resources/equipment/shop/elements/shop_nebula_element",
    "resources/equipment/shop/elements/shop_quasar_element",
    "resources/equipment/shop/elements/shop_pulsar_element",
    "resources/equipment/shop/elements/shop_supernova_element",
    "resources/equipment/shop/elements/shop_singularity_element",
    "resources/equipment/shop/elements/shop_event_scanner",
    "resources/equipment/shop/elements/shop_loot_scanner",
    "resources/equipment/shop/elements/shop_chrono_shard",
    "resources/equipment/shop/elements/shop_devastation_core",
    "resources/equipment/shop/elements/shop_aegis_resolve",
    "resources/equipment/shop/elements/shop_catalyst_beyond",
    "resources/equipment/shop/elements/shop_chrono_singularity",
    "resources/equipment/shop/elements/shop_annihilation_matrix",
    "resources/equipment/shop/elements/shop_fortress_eternity",
    "resources/equipment/shop/elements/shop_catalyst_infinity",
    "resources/equipment/shop/noyaux/shop_shard_fury",
    "resources/equipment/shop/noyaux/shop_edge_fury",
    "resources/equipment/shop/noyaux/shop_fang_fury",
    "resources/equipment/shop/noyaux/shop_blade_fury",
    "resources/equipment/shop/noyaux/shop_storm_fury",
    "resources/equipment/shop/noyaux/shop_cataclysm_fury",
    "resources/equipment/shop/noyaux/shop_oblivion_fury",
    "resources/equipment/shop/noyaux/shop_singularity_fury",
    "resources/equipment/shop/noyaux/shop_infinity_fury",
    "resources/equipment/shop/noyaux/shop_eternity_fury",
    "resources/equipment/shop/noyaux/shop_absolute_fury",
    "resources/equipment/elem_eternel_xp",
    "resources/equipment/elem_storyteller",
    "resources/equipment/coeur_eternel_pvp_moleculaire",
    "resources/equipment/noyau_eternel_pvp_cellulaire",
    "resources/equipment/elem_eternel_pvp_organique",
    "resources/equipment/elem_eternel_pvp_humain",
    "resources/equipment/elem_eternel_pvp_solaire",
    "resources/equipment/elem_eternel_pvp_galactique",
    "resources/equipment/elem_eternel_pvp_cosmique",
    "resources/equipment/element_eternel_glitch_0",
    "resources/equipment/element_eternel_glitch_1",
    "resources/equipment/element_eternel_8bits",
    "resources/equipment/element_eternel_16bits",
    "resources/equipment/elem_elite_joe_crusher",
    "resources/equipment/elem_elite_endergized_hero",
    "resources/equipment/elem_elite_concordia",
    "resources/equipment/noyau_elite_chaotic_univers",
    "resources/equipment/coeur_elite_devouring_multiverse",
    "resources/equipment/elem_elite_guepard",
    "resources/equipment/elem_elite_baleine",
    "resources/equipment/elem_elite_heliporteur",
    "resources/equipment/elem_elite_or",
    "resources/equipment/elem_elite_dragon_constellation",
    "resources/equipment/elem_elite_gargantua_galaxy",
    "resources/equipment/element_eternel_chronovore",
    "resources/equipment/element_eternel_convergence",
    "resources/equipment/element_eternel_nexus",
    "resources/equipment/element_eternel_antithese",
    "resources/equipment/elem_eternel_paresse",
    "resources/equipment/coeur_eternel_gourmandise",
    "resources/equipment/elem_eternel_luxure",
    "resources/equipment/elem_eternel_colere",
    "resources/equipment/elem_eternel_envie",
    "resources/equipment/elem_eternel_avarice",
    "resources/equipment/noyau_eternel_orgueil",
    "resources/equipment/noyau_eternel_pulsion_noire",
    "resources/equipment/coeur_eternel_lueur_sereine",
    "resources/equipment/shop/coeurs/shop_shard_aegis",
    "resources/equipment/shop/coeurs/shop_edge_aegis",
    "resources/equipment/shop/coeurs/shop_fang_aegis",
    "resources/equipment/shop/coeurs/shop_blade_aegis",
    "resources/equipment/shop/coeurs/shop_storm_aegis",
    "resources/equipment/shop/coeurs/shop_cataclysm_aegis",
    "resources/equipment/shop/coeurs/shop_oblivion_aegis",
    "resources/equipment/shop/coeurs/shop_singularity_aegis",
    "resources/equipment/shop/coeurs/shop_infinity_aegis",
    "resources/equipment/shop/coeurs/shop_eternity_aegis",
    "resources/equipment/shop/coeurs/shop_absolute_aegis",
};
namespace {

// Reads and parses one definition file; none with a "[Items]" line, or, for a missing file,
// with its path added to `missing` when given.
std::optional<Json> read_definition(Resources& resources, Logger& log, const std::string& path,
                                    std::vector<std::string>* missing = nullptr) {
    // A file counts as missing only when the read itself fails; one that can be read but doesn't
    // parse goes to the warning further down and never into `missing`.
    auto text = resources.read(path);
    if (!text) {
        // A caller that passes a list takes over the reporting, so nothing is logged here for that
        // file. With the default null pointer the warning is written at once, which suits a caller
        // that loads a single file.
        if (missing)
            missing->push_back(path);
        else
            log.warn("Items", "missing definition " + path);
        return std::nullopt;
    }
    auto parsed = parse_json(*text);
    if (!parsed) {
        log.warn("Items", path + ": not JSON (" + parsed.error + ")");
        return std::nullopt;
    }
    // The parsed document is moved out rather than copied; `parsed` is local and isn't used
    // afterwards.
    return std::move(*parsed.value);
}

}  // namespace

// Rebuilds the catalogue from scratch and can be called again: both registries and base_matrix are
// reset first, so entries from an earlier load don't linger. It returns no status; failures show
// up in the log and as absent entries. Whatever the files contain, base_matrix is set by the end.
void ItemCatalogue::load(Resources& resources, Logger& log) {
    matrices.clear();
    equipment.clear();
    base_matrix = nullptr;
    // Missing files are told in one line: without content that would be every file.
    std::vector<std::string> missing;
    for (const MatrixResource& res : MATRIX_RESOURCES) {
        std::string path = std::string(res.path) + DEFINITION_EXTENSION;
        auto json = read_definition(resources, log, path, &missing);
        // No log line is needed here, because read_definition has either warned already or added
        // the path to `missing` for the summary below.
        if (!json) continue;
        std::string error;
        auto m = PowerMatrix::from_json(*json, path, error);
        if (!m) {
            log.warn("Items", error);
            continue;
        }
        // The profile and every rule name a matrix by its registry key.
        if (m->matrix_id != res.matrix_id) {
            // The key from the table wins over the id in the file. If the file for "matrix_adn"
            // says "adn", the warning shows both and the matrix is stored with matrix_id
            // "matrix_adn", so the object and its registry key agree.
            log.warn("Items", path + ": matrix_id \"" + m->matrix_id + "\" registered as \"" +
                                  res.matrix_id + "\"");
            m->matrix_id = res.matrix_id;
        }
        // Stored as a pointer to const, so matrix_id has to be corrected before this line; holders
        // of the shared object can't change it through that pointer.
        matrices.put(res.matrix_id, std::make_shared<const PowerMatrix>(std::move(*m)));
    }
    // Has to come after the loop above, which fills the registry. The lookup finds nothing if the
    // base file was missing, malformed or rejected by from_json.
    base_matrix = matrices.get("matrix_base");
    if (!base_matrix) {
        // Created non-const so that its id can be set, then held as const. The fallback goes into
        // base_matrix alone and isn't put in the registry, so looking up "matrix_base" there still
        // finds nothing and the final count leaves it out.
        auto empty = std::make_shared<PowerMatrix>();
        empty->matrix_id = "matrix_base";
        base_matrix = empty;
        log.warn("Items", "no base matrix definition; using an empty one");
    }
    for (std::string_view res : EQUIPMENT_RESOURCES) {
        std::string path = std::string(res) + DEFINITION_EXTENSION;
        auto json = read_definition(resources, log, path, &missing);
        if (!json) continue;
        std::string error;
        auto item = EquipmentItem::from_json(*json, path, error);
        if (!item) {
            log.warn("Items", error);
            continue;
        }
        // Takes the text after the last slash: ".../shop/elements/shop_glint_power" gives
        // "shop_glint_power". A path with no slash works too, since npos + 1 wraps to 0 and the
        // whole path is kept.
        std::string_view name = res.substr(res.rfind('/') + 1);
        // Unlike with matrices, a mismatch is only reported: the item keeps the id from its file
        // and is registered under it, so a lookup by file name wouldn't find it.
        if (item->item_id != name)
            log.warn("Items",
                     path + ": item_id \"" + item->item_id + "\" differs from its file name");
        // The id is copied first because the next line moves the item away. Passing item->item_id
        // directly in that call could read it after the move, as the order in which arguments are
        // evaluated isn't fixed.
        std::string id = item->item_id;
        equipment.put(id, std::make_shared<const EquipmentItem>(std::move(*item)));
    }
    // Covers both loops, matrices first. If all 29 + 158 files were absent, the line would start
    // "187 definition files missing:", name the first three matrix paths and end in "...". With
    // exactly three missing, all are named and no dots follow.
    if (!missing.empty()) {
        std::string line = std::to_string(missing.size()) + " definition files missing:";
        for (size_t i = 0; i < missing.size() && i < 3; ++i) line += " " + missing[i];
        if (missing.size() > 3) line += " ...";
        log.warn("Items", line);
    }
    // Counts what the registries hold, not the table sizes, so skipped files lower these numbers.
    log.info("Items", std::to_string(matrices.size()) + " matrices, " +
                          std::to_string(equipment.size()) + " items registered");
}

// Loads one mob and returns none if the file is missing, isn't JSON or is refused by
// MobData::from_json. The ids it names are looked up in the two registries as they stand at the
// time of the call.
std::optional<MobData> load_mob_definition(Resources& resources, Logger& log, std::string_view path,
                                           const Registry<PowerMatrix>& matrices,
                                           const Registry<EquipmentItem>& equipment) {
    const std::string file = std::string(path) + DEFINITION_EXTENSION;
    // Called without a list, so a missing file gets its own warning straight away and the early
    // return below needs none.
    auto json = read_definition(resources, log, file);
    if (!json) return std::nullopt;
    // Gives from_json a way to turn ids into shared objects without knowing the registries. The
    // lambdas capture both by reference, so `lookup` is valid only as long as those registries
    // are.
    ItemLookup lookup{[&](const std::string& id) { return matrices.get(id); },
                      [&](const std::string& id) { return equipment.get(id); }};
    std::string error;
    auto mob = MobData::from_json(*json, file, lookup, error);
    // Logs the reason and then falls through: `mob` is empty in this case, so the same return
    // serves success and failure.
    if (!mob) log.warn("Items", error);
    return mob;
}

}  // namespace velk
