#pragma once
// The bosses that close fifteen tiers and what beating them unlocks once and for good.
#include <array>
#include <cstdint>
#include <string_view>

namespace velk {

struct BossTierRow {
    int64_t tier;
    std::string_view name;  // a creature's `mob_name`; "" where the path decides
};

inline constexpr std::array<BossTierRow, 15> BOSS_TIERS = {{{2, "Particule Alpha"},
                                                            {6, "ADN"},
                                                            {8, "Tardigrade"},
                                                            {11, ""},
                                                            {14, ""},
                                                            {16, "Luna"},
                                                            {18, "Terra"},
                                                            {19, "Jupiter"},
                                                            {20, "Le Soleil"},
                                                            {22, "Trou Noir"},
                                                            {24, "Galaxy"},
                                                            {26, "Aberration Cosmique"},
                                                            {28, "Univers"},
                                                            {33, "Multivers"},
                                                            {34, "Everything and Nothing Deus"}}};
inline constexpr std::array<BossTierRow, 2> BOSS_TIERS_MER = {
    {{11, "Corvette du Capitaine"}, {14, "Porte-Avions"}}};
inline constexpr std::array<BossTierRow, 2> BOSS_TIERS_TERRE = {
    {{11, "Tank du Capitaine"}, {14, "Titan Mecanique"}}};

inline constexpr int64_t LAST_TIER = 34;
// The run scene, loaded afresh by the simulation reset.
inline constexpr const char* RUN_SCENE_PATH = "scenes/main";
inline constexpr std::string_view STORYTELLER_BOSS_NAME = "Storyteller";

// What a boss unlocks. The flag is a member of the profile; the title is a translation key
// unless `title_is_plain`, the text always one.
enum class BossUnlockCondition { NONE, NO_SPEEDRUN, THREE_SIMULATIONS_OUTSIDE_SIM, IN_HELL };
struct BossUnlockRow {
    std::string_view boss;
    std::string_view flag;
    BossUnlockCondition condition;
    std::string_view title;
    bool title_is_plain;
    std::string_view text_key;
};

// The first fourteen rows exclude one another; the last two are tested on their own.
inline constexpr size_t BOSS_UNLOCK_EXCLUSIVE_ROWS = 14;
inline constexpr std::array<BossUnlockRow, 16> BOSS_UNLOCKS = {{
    {"Particule Alpha", "dash_unlocked", BossUnlockCondition::NONE, "DASH", true, "UNLOCK_DASH"},
    {"ADN", "tentacle_unlocked", BossUnlockCondition::NONE, "ATK_TENTACLE", false,
     "UNLOCK_TENTACLE"},
    {"Tank du Capitaine", "rebond_unlocked", BossUnlockCondition::NONE, "ATK_REBOND", false,
     "UNLOCK_REBOND"},
    {"Tardigrade", "endergy_upgrades_unlocked", BossUnlockCondition::NONE, "ENDERGY", true,
     "UNLOCK_ENDERGY"},
    {"Corvette du Capitaine", "vif_unlocked", BossUnlockCondition::NONE, "ATK_VIF", false,
     "UNLOCK_VIF"},
    {"Porte-Avions", "nef_unlocked", BossUnlockCondition::NONE, "ATK_NEF", false, "UNLOCK_NEF"},
    {"Titan Mecanique", "pulse_unlocked", BossUnlockCondition::NONE, "ATK_PULSE", false,
     "UNLOCK_PULSE"},
    {"Jupiter", "anneau_unlocked", BossUnlockCondition::NONE, "ATK_ANNEAU", false, "UNLOCK_ANNEAU"},
    {"Terra", "quests_unlocked", BossUnlockCondition::NO_SPEEDRUN, "QUESTS", false,
     "UNLOCK_QUESTS"},
    {"Luna", "sets_unlocked", BossUnlockCondition::NONE, "SETS", true, "UNLOCK_SETS"},
    {"Le Soleil", "ray_unlocked", BossUnlockCondition::NONE, "ATK_RAY", false, "UNLOCK_RAY"},
    {"Trou Noir", "gravitation_unlocked", BossUnlockCondition::NONE, "ATK_GRAVITATION", false,
     "UNLOCK_GRAVITATION"},
    {"Galaxy", "cosmic_unlocked", BossUnlockCondition::NONE, "ATK_COSMIC", false, "UNLOCK_COSMIC"},
    {"Aberration Cosmique", "eclair_unlocked", BossUnlockCondition::NONE, "ATK_ECLAIR", false,
     "UNLOCK_ECLAIR"},
    {"Univers", "stars_unlocked", BossUnlockCondition::THREE_SIMULATIONS_OUTSIDE_SIM, "ATK_STARS",
     false, "UNLOCK_STARS"},
    {"Multivers", "alcoves_unlocked", BossUnlockCondition::IN_HELL, "ATK_ALCOVES", false,
     "UNLOCK_ALCOVES"},
}};

// The boss of a tier on a path (0 NONE, 1 MER, 2 TERRE); "" for a tier without one, and for
// the path tiers before a path is chosen.
std::string_view boss_name_for(int64_t tier, int64_t path);

}  // namespace velk
