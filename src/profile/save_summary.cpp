/*
 * Boils a save's JSON down to a few figures to show and a single integer weight. summarize_save
 * first works out which part of the save is the normal profile and which the ascension one, since
 * either can sit at the top level. Each profile then goes through profile_weight for its share of
 * the weight and profile_summary for its figures. What depends on game rules, the page count and
 * the absolute already spent, comes in through SaveSummaryRules, with NoSummaryRules as the
 * fallback.
 */
#include "profile/save_summary.h"

#include <algorithm>
#include <limits>

#include "engine/services.h"
#include "profile/profile_fields.h"
#include "profile/save_manager.h"

namespace velk {

Json ProfileSummary::to_json() const {
    return Json{{"hell_max", hell_max}, {"sims", sims},         {"pages", pages},
                {"inf_dmg", inf_dmg},   {"inf_cdmg", inf_cdmg}, {"inf_vie", inf_vie}};
}

Json SaveSummary::to_json() const {
    return Json{{"saved_at", saved_at},
                {"play_seconds", play_seconds},
                {"absolute", absolute},
                {"absolute_total", absolute_total},
                {"weight", weight},
                {"normal", normal.to_json()},
                {"ascension", ascension ? ascension->to_json() : Json::object()}};
}

namespace {

int64_t list_size(const Json& p, std::string_view key) {
    const Json* v = json_find(p, key);
    return v && v->is_array() ? static_cast<int64_t>(v->size()) : 0;
}

// Saturating: a cloud copy is outside input, and its figures may be absurdly large.
int64_t sat_add(int64_t a, int64_t b) {
    // An addition overflows only when both operands have the same sign, so the sign of b alone
    // tells which limit was crossed.
    int64_t out;
    if (!__builtin_add_overflow(a, b, &out)) return out;
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}
// On overflow the limit is chosen from the sign of a alone, so k must be positive; the callers
// pass 100 and 50.
int64_t sat_mul(int64_t a, int64_t k) {
    int64_t out;
    if (!__builtin_mul_overflow(a, k, &out)) return out;
    return a > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// The factors set how much each kind of progress counts. With 4 collected ids, 3 simulations, hell
// 2, wave records adding up to 10 and has_played set, the weight is 4 + 300 + 100 + 10 + 1 = 415.
// Changing a factor can change which of two saves ranks higher.
int64_t profile_weight(const Json& p) {
    int64_t w = list_size(p, "collected_equipment_ids") + list_size(p, "collected_matrix_ids");
    w = sat_add(w, sat_mul(json_int(p, "simulations_completed"), 100));
    w = sat_add(w, sat_mul(json_int(p, "hell_max_unlocked"), 50));
    for (auto key : {"last_stand_best_wave", "final_stand_best_wave", "ultimate_stand_best_wave"})
        w = sat_add(w, json_int(p, key));
    if (json_bool(p, "endergy_ever_collected")) w = sat_add(w, 10);
    if (json_bool(p, "has_played")) w = sat_add(w, 1);
    return w;
}

ProfileSummary profile_summary(const Json& p, const SaveSummaryRules& rules) {
    std::map<std::string, int64_t> counts;
    // Entries whose value does not convert to an integer are skipped, so level() reports them as
    // 0, just like purchases that are absent.
    if (const Json* e = json_find(p, "endergy_purchases"); e && e->is_object())
        for (auto it = e->begin(); it != e->end(); ++it)
            if (auto n = json_as_int(it.value())) counts[it.key()] = *n;
    auto level = [&](const char* id) {
        auto it = counts.find(id);
        return it == counts.end() ? int64_t{0} : it->second;
    };
    ProfileSummary s;
    s.hell_max = json_int(p, "hell_max_unlocked");
    s.sims = json_int(p, "simulations_completed");
    s.pages = rules.count_endergy_pages_for(counts);
    s.inf_dmg = level("end_inf_dmg");
    s.inf_cdmg = level("end_inf_cdmg");
    s.inf_vie = level("end_inf_vie");
    return s;
}

std::vector<AbsoluteNode> stored_nodes(const Json& data) {
    std::vector<AbsoluteNode> nodes;
    const Json* list = json_find(data, "absolute_nodes");
    if (!list || !list->is_array()) return nodes;
    for (const Json& n : *list) nodes.push_back(absolute_node_from_json(n));
    return nodes;
}

// Without the meta-progression rules: the first page only, nodes cost nothing.
class NoSummaryRules : public SaveSummaryRules {
public:
    int64_t count_endergy_pages_for(const std::map<std::string, int64_t>&) const override {
        return 1;
    }
    double abs_total_spent_for(const std::vector<AbsoluteNode>&) const override { return 0.0; }
};

}  // namespace

SaveSummary SaveManager::summarize_save(const Json& data, const SaveSummaryRules& rules) {
    // Static, so that the references below can bind to it without copying a profile.
    static const Json empty = Json::object();
    const Json* other = json_find(data, "inactive_profile");
    const Json& other_profile = other && other->is_object() ? *other : empty;
    const bool asc = json_bool(data, "ascension_active");
    // The top level holds the active profile and inactive_profile the other one, so
    // ascension_active swaps the two roles.
    const Json& normal_src = asc ? other_profile : data;
    const Json& asc_src = asc ? data : other_profile;

    SaveSummary s;
    s.saved_at = json_int(data, "saved_at", 0);
    s.play_seconds = json_int(data, "play_seconds", -1);
    s.absolute = json_num(data, "absolute", 0.0);
    // Takes the larger of the stored total and what the save itself proves: with 40 unspent, 25
    // spent on nodes and a stored total of 50, the result is 65.
    s.absolute_total = std::max(json_num(data, "total_absolute_earned", 0.0),
                                s.absolute + rules.abs_total_spent_for(stored_nodes(data)));
    // The absolute total belongs to the whole save and is added once, not per profile.
    s.weight = sat_add(whole_part(s.absolute_total), profile_weight(normal_src));
    s.normal = profile_summary(normal_src, rules);
    // A missing, malformed or empty second profile adds no weight and leaves ascension unset.
    if (data.is_object() && !asc_src.empty()) {
        s.weight = sat_add(s.weight, profile_weight(asc_src));
        s.ascension = profile_summary(asc_src, rules);
    }
    return s;
}

// The fallback rules make the weight depend on the stored total or the unspent balance alone, so
// the same save can weigh less without the service.
SaveSummary SaveManager::summarize_save(const Json& data) const {
    if (const auto* rules = services_.find<SaveSummaryRules>()) return summarize_save(data, *rules);
    return summarize_save(data, NoSummaryRules{});
}

}  // namespace velk
