#pragma once
// The glitch and within phases, special events and rifts: constants, the rift tables and the
// pure weight rules of their draws.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace velk {

inline constexpr int64_t GLITCH_KILLS_PER_WAVE = 60;
inline constexpr double GLITCH_RARE_BASE = 0.02;
inline constexpr double GLITCH_RARE_PER_WAVE = 0.015;
inline constexpr double GLITCH_RARE_CAP = 0.25;
inline constexpr double GLITCH_REALITY_LEVEL_RATIO = 15.1;
inline constexpr double SPECIAL_EVENT_BASE_CHANCE = 0.03;
inline constexpr int64_t SPECIAL_EVENT_KILLS_NEEDED = 150;
inline constexpr double SPECIAL_EVENT_STAT_MULT = 1.5;
inline constexpr double SPECIAL_EVENT_RARE_CHANCE = 0.05;
inline constexpr std::array<double, 3> SPECIAL_EVENT_RARE_WEIGHTS_BASE = {80, 17, 3};
inline constexpr double SPECIAL_EVENT_RARE_SHIFT_PER_PERCENT = 5.0;
inline constexpr int64_t WITHIN_KILLS_PER_WAVE = 60;
inline constexpr int64_t WITHIN_BASE_TIER = 30;
inline constexpr double WITHIN_RARE_CHANCE = 0.05;
inline constexpr std::array<std::string_view, 3> SPECIAL_EVENT_RARE_NAMES = {"8-bits", "16-bits",
                                                                             "Encoded Matrix"};
inline constexpr std::array<std::string_view, 2> WITHIN_RARE_NAMES = {"Pulsion Noire",
                                                                      "Lueur Sereine"};

// One kind of rift.
struct RiftRecord {
    std::string_view key;
    std::string_view name_key;
    double base_weight;
    double weight_rise;  // added per percentage point of event bonus
    std::array<std::string_view, 2> common_mobs;
    std::array<std::string_view, 1> rare_mobs;
    double rare_chance;
    double stat_mult;
    int64_t kills;
    std::string_view requires_unlock;  // an endergy upgrade id, or ""
};

inline constexpr std::array<std::string_view, 2> RIFT_COMMON_MOBS = {"Paradoxe", "Anomalie"};

inline constexpr std::array<RiftRecord, 5> FAILLE_TYPES = {{
    {"temporelle",
     "FAILLE_TEMPORELLE",
     70,
     0,
     RIFT_COMMON_MOBS,
     {"Chronovore"},
     0.05,
     1.5,
     150,
     ""},
    {"dimensionnelle",
     "FAILLE_DIMENSIONNELLE",
     20,
     0,
     RIFT_COMMON_MOBS,
     {"Convergence"},
     0.05,
     1.5,
     150,
     ""},
    {"corrompue", "FAILLE_CORROMPUE", 10, 0, RIFT_COMMON_MOBS, {"Nexus"}, 0.05, 1.5, 150, ""},
    {"inversee", "FAILLE_INVERSEE", 0, 5, RIFT_COMMON_MOBS, {"Antithèse"}, 0.05, 1.5, 150, ""},
    {"abyssale", "FAILLE_ABYSSALE", -15, 5, RIFT_COMMON_MOBS, {"Oubli"}, 0.07, 1.8, 150, ""},
}};

inline constexpr std::array<RiftRecord, 9> FAILLE_PECHE_TYPES = {{
    {"paresse", "FAILLE_PARESSE", 50, 0, RIFT_COMMON_MOBS, {"Paresse"}, 0.05, 1.5, 150, ""},
    {"gourmandise",
     "FAILLE_GOURMANDISE",
     -4,
     5,
     RIFT_COMMON_MOBS,
     {"Gourmandise"},
     0.05,
     1.6,
     150,
     ""},
    {"luxure", "FAILLE_LUXURE", -9, 5, RIFT_COMMON_MOBS, {"Luxure"}, 0.05, 1.6, 150, ""},
    {"colere", "FAILLE_COLERE", -14, 6, RIFT_COMMON_MOBS, {"Colère"}, 0.06, 1.7, 150, ""},
    {"envie", "FAILLE_ENVIE", -19, 6, RIFT_COMMON_MOBS, {"Envie"}, 0.06, 1.7, 150, ""},
    {"avarice", "FAILLE_AVARICE", -29, 7, RIFT_COMMON_MOBS, {"Avarice"}, 0.07, 1.8, 150, ""},
    {"orgueil", "FAILLE_ORGUEIL", -39, 8, RIFT_COMMON_MOBS, {"Orgueil"}, 0.08, 2.0, 150, ""},
    {"demon", "FAILLE_DEMON", -70, 10, RIFT_COMMON_MOBS, {"Démon intérieur"}, 0.06, 1.8, 150, ""},
    {"paix", "FAILLE_PAIX", -49, 7, RIFT_COMMON_MOBS, {"Paix intérieur"}, 0.06, 1.8, 150, ""},
}};

// Never drawn by weight: it comes from its own second draw.
inline constexpr RiftRecord FAILLE_METACOIN = {
    "metacoin", "FAILLE_METACOIN", 0, 0, {"Métacoin", "Métacoin"}, {"Métacoin"}, 0.0, 1.0, 77, ""};

// A rift row's weight at an event bonus of `bonus_points` percentage points (0 or less: left
// out of the draw).
inline double rift_weight(const RiftRecord& row, double bonus_points) {
    return row.base_weight + bonus_points * row.weight_rise;
}

// The weights of the three rare creatures of a special event, in SPECIAL_EVENT_RARE_NAMES order.
std::array<double, 3> special_event_rare_weights(double bonus_points);

// The row a draw `r` in [0, total weight) lands on: each weight is taken off in order and the
// first that brings r to 0 or below wins; the last one when none does.
size_t pick_by_weight(std::span<const double> weights, double r);

}  // namespace velk
