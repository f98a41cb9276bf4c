/*
 * Holds the attack and fusion tables and answers lookups on them. The compact constant rows are
 * expanded once, on first use, into a static vector of entries; the recipes live in a second
 * static vector, so the pointers and references handed out stay valid for the rest of the program.
 * Attacks and recipes are linked only by their string ids. The daily overpowered fusion is derived
 * from the recipe order, the day number and a fixed seed, with no stored state.
 */
#include "rules/attack_catalogue.h"

#include <algorithm>
#include <cctype>

#include "engine/random.h"

namespace velk {

namespace {

// Plain pointers and numbers let the table be constexpr; all_attacks() turns the rows into entries
// with owned strings.
struct Row {
    const char* id;
    const char* icon;
    int64_t dmg_pct;
    bool fusion;
};

// Rows marked true and the results in attack_fusions() match one to one, so a new fusion needs an
// entry in both tables. Icon paths are written out because they do not follow from the ids: clone
// uses atkRebond, while rebond uses atkNewRebond.
constexpr Row ATTACK_ROWS[] = {
    {"projectile", "icon/atk/atkProjectile", 100, false},
    {"aura", "icon/atk/atkAura", 20, false},
    {"clone", "icon/atk/atkRebond", 250, false},
    {"rebond", "icon/atk/atkNewRebond", 100, false},
    {"orbit", "icon/atk/atkOrbite", 100, false},
    {"cone", "icon/atk/atkSouffle", 100, false},
    {"tentacle", "icon/atk/atkTentacule", 80, false},
    {"tail", "icon/atk/atkQueue", 120, false},
    {"wings", "icon/atk/atkAiles", 120, false},
    {"rapidfire", "icon/atk/atkRapidFire", 50, false},
    {"pulse", "icon/atk/atkPulse", 100, false},
    {"anneau", "icon/atk/atkAnneau", 150, false},
    {"bastion", "icon/atk/atkBastion", 150, true},
    {"vif", "icon/atk/vif", 65, false},
    {"nef", "icon/atk/nef", 220, false},
    {"ray", "icon/atk/ray", 50, false},
    {"nef_arme", "icon/atk/nef armé", 250, true},
    {"radiation", "icon/atk/Radiation", 120, true},
    {"barrage", "icon/atk/Barrage", 60, true},
    {"repulsion", "icon/atk/Repulsion", 100, true},
    {"impact", "icon/atk/impact", 65, true},
    {"nova", "icon/atk/nova", 100, true},
    {"astral", "icon/atk/astral", 450, true},
    {"eclat", "icon/atk/éclat", 150, true},
    {"citadelle", "icon/atk/citadelle", 200, true},
    {"vortex", "icon/atk/vortex", 100, true},
    {"stase", "icon/atk/stase", 150, true},
    {"sentinelle", "icon/atk/sentinelle", 400, true},
    {"gravitation", "icon/atk/Gravitation", 15, false},
    {"cosmic", "icon/atk/Cosmic", 100, false},
    {"eclair", "icon/atk/eclair", 130, false},
    {"barre", "icon/atk/barre", 200, true},
    {"croix", "icon/atk/croix", 225, true},
    {"cardinal", "icon/atk/cardinal", 250, true},
    {"paratonnerre", "icon/atk/Paratonerre", 350, true},
    {"tempete", "icon/atk/Tempete", 400, true},
    {"stars", "icon/atk/stars", 25, false},
    {"alcoves", "icon/atk/alcoves", 0, false},
    {"laser", "icon/atk/laser", 500, true},
    {"knock", "icon/atk/knock", 50, true},
    {"barriere", "icon/atk/barriere", 0, true},
    {"etoile_filante", "icon/atk/shooting star", 85, true},
    {"rafale", "icon/atk/rafale", 100, true},
    {"constellation", "icon/atk/constelation", 100, true},
    {"helios", "icon/atk/helios", 225, true},
    {"fractal", "icon/atk/fractal", 350, true},
    {"irradiation", "icon/atk/Iradiation", 175, true},
    {"maelstrom", "icon/atk/maelstrom", 350, true},
};

std::string upper(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char is required: toupper has undefined behaviour for negative char
    // values.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

struct OverpoweredBonus {
    const char* fusion;
    // The percentage of normal damage, not an amount on top: 175 means a multiplier of 1.75.
    double pct;
};

// Fusions missing here get OVERPOWERED_DEFAULT_BONUS_PCT. In the rotation these are bastion,
// citadelle and cardinal. An override may also lie below the default, as nova's 120 does.
constexpr OverpoweredBonus OVERPOWERED_BONUS_OVERRIDES[] = {
    {"nova", 120},         {"repulsion", 175},   {"eclat", 175},          {"sentinelle", 175},
    {"laser", 175},        {"fractal", 175},     {"tempete", 200},        {"rafale", 200},
    {"helios", 200},       {"irradiation", 200}, {"vortex", 500},         {"knock", 600},
    {"stase", 225},        {"radiation", 250},   {"etoile_filante", 250}, {"constellation", 250},
    {"croix", 300},        {"impact", 300},      {"nef_arme", 300},       {"barrage", 350},
    {"paratonnerre", 350}, {"astral", 400},      {"maelstrom", 400},
};

}  // namespace

const std::vector<AttackEntry>& all_attacks() {
    static const std::vector<AttackEntry> table = [] {
        std::vector<AttackEntry> v;
        for (const Row& r : ATTACK_ROWS) {
            // The text keys follow from the id: nef_arme gives ATK_NEF_ARME and ATK_NEF_ARME_DESC,
            // so renaming an id also changes the texts it looks up.
            std::string key = "ATK_" + upper(r.id);
            v.push_back({r.id, {key, key + "_DESC", r.icon, r.dmg_pct}, r.fusion});
        }
        return v;
    }();
    return table;
}

const AttackRecord* find_attack(std::string_view attack_id) {
    for (const AttackEntry& e : all_attacks())
        if (e.id == attack_id) return &e.record;
    return nullptr;
}

// An unknown id counts as not a fusion, so false does not prove that the attack exists.
bool is_fusion_attack(std::string_view attack_id) {
    for (const AttackEntry& e : all_attacks())
        if (e.id == attack_id) return e.is_fusion;
    return false;
}

// Each entry is the result, its parts and the major stats it needs; an empty last list means no
// stat is needed. A result can be a part of another recipe: barre goes into croix, and croix into
// cardinal. Reordering the entries also changes the daily fusion, because the rotation is shuffled
// from this order.
const std::vector<FusionRecipe>& attack_fusions() {
    static const std::vector<FusionRecipe> table = {
        {"bastion", {"cone", "tail", "wings"}, {}},
        {"nef_arme", {"nef", "rebond"}, {}},
        {"radiation", {"ray", "anneau"}, {"proj_size"}},
        {"barrage", {"vif", "rapidfire"}, {"projectile"}},
        {"repulsion", {"tentacle", "pulse"}, {"resilience"}},
        {"impact", {"barrage", "pulse"}, {"attack_speed"}},
        {"nova", {"tentacle", "cosmic"}, {"xp_bonus", "proj_size"}},
        {"astral", {"clone", "cosmic"}, {}},
        {"eclat", {"orbit", "projectile"}, {"damage"}},
        {"citadelle", {"bastion", "aura"}, {"proj_size", "crit_chance"}},
        {"vortex", {"gravitation", "aura"}, {"crit_damage"}},
        {"stase", {"rebond", "anneau"}, {"resilience"}},
        {"sentinelle", {"nef", "orbit"}, {}},
        {"barre", {"tail", "cone"}, {}},
        {"croix", {"barre", "wings"}, {"move_speed"}},
        {"cardinal", {"croix", "ray"}, {"crit_chance"}},
        {"paratonnerre", {"nef", "eclair"}, {"crit_damage"}},
        {"tempete", {"tentacle", "eclair"}, {}},
        {"laser", {"rapidfire", "barre"}, {"damage"}},
        {"knock", {"rebond", "pulse"}, {"xp_bonus"}},
        {"barriere", {"orbit", "alcoves"}, {"resilience"}},
        {"etoile_filante", {"stars", "vif"}, {"attack_speed"}},
        {"rafale", {"projectile", "vif", "rapidfire"}, {}},
        {"constellation", {"ray", "stars"}, {"xp_bonus"}},
        {"helios", {"wings", "ray"}, {"move_speed"}},
        {"fractal", {"alcoves", "rebond", "eclair"}, {}},
        {"irradiation", {"radiation", "aura"}, {"proj_size", "damage"}},
        {"maelstrom", {"gravitation", "clone"}, {}},
    };
    return table;
}

// Null for base attacks as well as for unknown ids, since only fusions have a recipe.
const FusionRecipe* find_fusion(std::string_view result) {
    for (const FusionRecipe& r : attack_fusions())
        if (r.result == result) return &r;
    return nullptr;
}

double overpowered_bonus_pct(std::string_view fusion_id) {
    for (const OverpoweredBonus& b : OVERPOWERED_BONUS_OVERRIDES)
        if (fusion_id == b.fusion) return b.pct;
    return OVERPOWERED_DEFAULT_BONUS_PCT;
}

// Leaves 26 of the 28 results, which sets the cycle length. Adding or removing a recipe therefore
// changes the fusion of past and future days alike.
std::vector<std::string> overpowered_rotation() {
    std::vector<std::string> out;
    for (const FusionRecipe& r : attack_fusions())
        if (r.result != "barriere" && r.result != "barre") out.push_back(r.result);
    return out;
}

// Day 20000 falls in cycle 769, which starts at day 19994, so it takes index 6 of that cycle's
// shuffle. Day -1 falls in cycle -1 at index 25. Within a cycle the shuffle only reorders the
// list, so each fusion gets exactly one day.
std::string overpowered_fusion_for_day(int64_t day) {
    std::vector<std::string> rotation = overpowered_rotation();
    const auto size = static_cast<int64_t>(rotation.size());
    // Floor division, so a clock before 1970 still lands in a cycle.
    int64_t cycle = day / size - (day % size < 0 ? 1 : 0);
    // Because the cycle is rounded down, the index stays within 0 to size - 1 for negative days
    // too.
    int64_t index = day - cycle * size;
    // A negative cycle wraps in the unsigned addition, which is well defined: cycle -1 gives the
    // seed minus 1.
    Random rng(OVERPOWERED_SHUFFLE_SEED + static_cast<uint64_t>(cycle));
    // Shuffles a freshly built list, not the previous cycle's result, so any day can be computed
    // on its own.
    rng.shuffle(rotation);
    return rotation[static_cast<size_t>(index)];
}

}  // namespace velk
