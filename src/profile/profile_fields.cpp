#include "profile/profile_fields.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>

namespace velk {

std::string json_to_text(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return "";
    return to_json_text(v);
}

int64_t json_to_whole(const Json& v, int64_t fallback) {
    return json_as_int(v).value_or(fallback);
}

int64_t whole_part(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (v <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

namespace {
// Takes from `room` at most as many bytes as the compact text of `v` has (a text its bytes and
// quotes, a whole number its digits, a real number one byte); false once that is past `room`.
bool text_floor_fits(const Json& v, size_t& room) {
    auto take = [&room](size_t n) {
        if (n > room) return false;
        room -= n;
        return true;
    };
    switch (v.type()) {
        case Json::value_t::string:
            return take(v.get_ref<const std::string&>().size() + 2);
        case Json::value_t::object:
            if (!take(v.empty() ? 2 : v.size() + 1)) return false;  // braces and commas
            for (auto it = v.begin(); it != v.end(); ++it)
                if (!take(it.key().size() + 3) || !text_floor_fits(it.value(), room)) return false;
            return true;
        case Json::value_t::array:
            if (!take(v.empty() ? 2 : v.size() + 1)) return false;
            for (const Json& e : v)
                if (!text_floor_fits(e, room)) return false;
            return true;
        case Json::value_t::boolean:
            return take(v.get<bool>() ? 4 : 5);
        case Json::value_t::number_unsigned:
            return take(std::to_string(v.get<uint64_t>()).size());
        case Json::value_t::number_integer:
            return take(std::to_string(v.get<int64_t>()).size());
        default:
            return take(1);
    }
}
}  // namespace

bool json_text_fits(const Json& v, size_t max) {
    size_t room = max;
    // The text itself is written only for a value whose floor fits, so a huge value costs a
    // walk that stops at the bound rather than its whole text.
    return text_floor_fits(v, room) && to_json_text(v).size() <= max;
}

std::vector<std::string> eight_slots(const std::vector<std::string>& ids) {
    std::vector<std::string> out(8);
    for (size_t i = 0; i < 8 && i < ids.size(); ++i) out[i] = ids[i];
    return out;
}

AbsoluteNode absolute_node_from_json(const Json& j) {
    AbsoluteNode out;
    if (!j.is_object()) return out;
    if (auto* t = json_find(j, "type")) out.type = json_to_text(*t);
    if (auto* c = json_find(j, "choice")) out.choice = json_to_text(*c);
    out.level = json_int(j, "level", 0);
    return out;
}

namespace {

// ---- Writing a field's value

Json to_value(bool v) {
    return v;
}
Json to_value(int64_t v) {
    return v;
}
Json to_value(double v) {
    return v;
}
Json to_value(const EndergyBalance& v) {
    return v.value();
}
Json to_value(const std::string& v) {
    return v;
}
Json to_value(const Json& v) {
    return v;
}
Json to_value(const AbsoluteNode& n) {
    return Json{{"type", n.type}, {"choice", n.choice}, {"level", n.level}};
}
Json to_value(const EquipmentSet& s) {
    return Json{{"noyau", s.noyau}, {"coeur", s.coeur}, {"elements", s.elements}};
}
template <class T>
Json to_value(const std::vector<T>& list) {
    Json out = Json::array();
    for (const auto& e : list) out.push_back(to_value(e));
    return out;
}
template <class T>
Json to_value(const std::map<std::string, T>& map) {
    Json out = Json::object();
    for (const auto& [k, v] : map) out[k] = to_value(v);
    return out;
}

// ---- Reading a stored value into the field's type; false when the kind does not fit

// Which bound a field's texts take: the longest text of its kind, its lists' entries and its
// maps' keys included. A non-text field has none.
template <class T>
constexpr bool holds_text = false;
template <>
constexpr bool holds_text<std::string> = true;
template <>
constexpr bool holds_text<AbsoluteNode> = true;
template <>
constexpr bool holds_text<EquipmentSet> = true;
template <class T>
constexpr bool holds_text<std::vector<T>> = holds_text<T>;
template <class T>
constexpr bool holds_text<std::map<std::string, T>> = true;
template <>
constexpr bool holds_text<Json> = true;  // a record's keys and texts

// A stored text as the field's text, unless it is longer than the bound: a value no id, date or
// name can be is damage, and keeping it would cost every start and every save.
bool text_from_value(const Json& j, std::string& out, size_t max) {
    if (j.is_string()) {
        if (j.get_ref<const std::string&>().size() > max) return false;
        out = j.get<std::string>();
        return true;
    }
    std::string text = json_to_text(j);
    if (text.size() > max) return false;
    out = std::move(text);
    return true;
}

bool from_value(const Json& j, bool& out, size_t) {
    if (j.is_boolean())
        out = j.get<bool>();
    else if (j.is_number())
        out = j.get<double>() != 0.0;
    else
        return false;
    return true;
}
bool from_value(const Json& j, int64_t& out, size_t) {
    auto v = json_as_int(j);
    if (!v) return false;
    out = *v;
    return true;
}
bool from_value(const Json& j, double& out, size_t) {
    auto v = json_as_num(j);
    if (!v) return false;
    out = *v;
    return true;
}
bool from_value(const Json& j, EndergyBalance& out, size_t) {
    auto v = json_as_num(j);
    if (!v) return false;
    out = *v;
    return true;
}
bool from_value(const Json& j, std::string& out, size_t max) {
    return text_from_value(j, out, max);
}
// Records of the save are maps; anything else stays at the default. An entry whose key is
// longer than an id, or whose value's text is longer than the record's bound, is dropped.
bool from_value(const Json& j, Json& out, size_t max) {
    if (!j.is_object()) return false;
    out = Json::object();
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key().size() <= text_bound(TextKind::ID) && json_text_fits(it.value(), max))
            out[it.key()] = it.value();
    return true;
}
// A save object, or the other profile (`per_profile`: only the fields of a profile are read as
// fields), each field present read and written back as the load and the save would.
bool profile_from_value(const Json& j, Json& out, bool per_profile) {
    if (!j.is_object()) return false;
    out = Json::object();
    auto scratch = std::make_unique<ProfileRecord>();
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        if (key.size() > text_bound(TextKind::ID)) continue;
        const ProfileField* f = find_profile_field(key);
        if (f && (f->per_profile || !per_profile)) {
            f->load(*scratch, it.value());
            out[key] = f->save(*scratch);
        } else if (json_text_fits(it.value(), text_bound(TextKind::PROFILE))) {
            out[key] = it.value();
        }
    }
    return true;
}
bool from_value(const Json& j, AbsoluteNode& out, size_t max) {
    out = absolute_node_from_json(j);
    return out.type.size() <= max && out.choice.size() <= max;
}
// A slot whose id is too long is left empty, as a slot of another kind of value would be.
std::string slot_id(const Json& j, size_t max) {
    std::string id;
    return text_from_value(j, id, max) ? id : std::string();
}
bool from_value(const Json& j, EquipmentSet& out, size_t max) {
    out = EquipmentSet{};
    if (!j.is_object()) return true;
    if (auto* n = json_find(j, "noyau")) out.noyau = slot_id(*n, max);
    if (auto* c = json_find(j, "coeur")) out.coeur = slot_id(*c, max);
    if (auto* e = json_find(j, "elements"); e && e->is_array())
        for (size_t i = 0; i < 8 && i < e->size(); ++i) out.elements[i] = slot_id((*e)[i], max);
    return true;
}
template <class T>
bool from_value(const Json& j, std::vector<T>& out, size_t max) {
    if (!j.is_array()) return false;
    out.clear();
    out.reserve(j.size());
    for (const auto& e : j) {
        T v{};
        if (from_value(e, v, max)) out.push_back(std::move(v));
    }
    return true;
}
template <class T>
bool from_value(const Json& j, std::map<std::string, T>& out, size_t max) {
    if (!j.is_object()) return false;
    out.clear();
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key().size() > max) continue;
        T v{};
        if (from_value(it.value(), v, max)) out.emplace(it.key(), std::move(v));
    }
    return true;
}
// The equipped elements are slots: a too-long id empties its slot rather than moving the
// others up.
bool slots_from_value(const Json& j, std::vector<std::string>& out, size_t max) {
    if (!j.is_array()) return false;
    out.clear();
    for (const auto& e : j) out.push_back(slot_id(e, max));
    return true;
}

// ---- Copying into a kept record

template <class T, auto M>
constexpr Json ProfileRecord::*tree_member() {
    if constexpr (std::is_same_v<T, Json>) return M;
    else return nullptr;
}

template <class T>
void keep_assign(T& to, const T& from) {
    to = from;  // texts, lists and records assign in place within their room
}
// Room kept for the kept records, so that a hand-over of a profile that gained an entry (a
// quest's first progress of the day, an item's id, a creature seen) allocates nothing: texts
// with room for an id's usual length for a list's new entries, and nodes for a map's new keys.
// A text or a node a copy drops goes back to them. They are made, up to their count, at a copy
// that had to allocate anyway (the first fill of each kept record), so a copy that only takes
// them stays without allocation.
inline constexpr size_t SPARE_ENTRIES = 48;
inline constexpr size_t SPARE_KEY_ROOM = 32;

std::vector<std::string>& spare_texts() {
    thread_local std::vector<std::string> spare = [] {
        std::vector<std::string> made;
        made.reserve(2 * SPARE_ENTRIES);  // the texts dropped later fit without growing
        return made;
    }();
    return spare;
}

void top_up_spare_texts() {
    auto& spare = spare_texts();
    while (spare.size() < SPARE_ENTRIES) {
        spare.emplace_back();
        spare.back().reserve(SPARE_KEY_ROOM);
    }
}

template <class V>
using MapNode = typename std::map<std::string, V>::node_type;

template <class V>
std::vector<MapNode<V>>& spare_map_nodes() {
    thread_local std::vector<MapNode<V>> spare = [] {
        std::vector<MapNode<V>> made;
        made.reserve(2 * SPARE_ENTRIES);
        return made;
    }();
    return spare;
}

template <class V>
void top_up_spare_nodes() {
    auto& spare = spare_map_nodes<V>();
    std::map<std::string, V> maker;
    while (spare.size() < SPARE_ENTRIES) {
        auto it = maker.emplace(std::string(SPARE_KEY_ROOM, ' '), V{}).first;
        spare.push_back(maker.extract(it));
    }
}

// A list keeps its entries' room and grows with half its length to spare; a new entry takes a
// spare text when it is one.
template <class T>
void keep_assign(std::vector<T>& to, const std::vector<T>& from) {
    bool made = false;
    if (to.capacity() < from.size()) {
        to.reserve(std::max(from.size() + from.size() / 2 + 4, 2 * to.capacity()));
        made = true;
    }
    const size_t common = std::min(to.size(), from.size());
    for (size_t i = 0; i < common; ++i) keep_assign(to[i], from[i]);
    if constexpr (std::is_same_v<T, std::string>) {
        auto& spare = spare_texts();
        while (to.size() > from.size()) {
            if (spare.size() < spare.capacity()) spare.push_back(std::move(to.back()));
            to.pop_back();
        }
        for (size_t i = common; i < from.size(); ++i) {
            if (!spare.empty()) {
                to.push_back(std::move(spare.back()));
                spare.pop_back();
                to.back() = from[i];
            } else {
                to.push_back(from[i]);
                made = true;
            }
        }
        if (made) top_up_spare_texts();
    } else {
        if (from.size() < to.size())
            to.erase(to.begin() + static_cast<std::ptrdiff_t>(from.size()), to.end());
        for (size_t i = common; i < from.size(); ++i) to.push_back(from[i]);
    }
}

// A map keeps the nodes of the keys it still has and takes their values in place; a new key
// takes a spare node, and makes one only when none is left.
template <class V>
void keep_assign(std::map<std::string, V>& to, const std::map<std::string, V>& from) {
    auto& spare = spare_map_nodes<V>();
    bool made = false;
    auto drop = [&](typename std::map<std::string, V>::iterator it) {
        auto next = std::next(it);
        if (spare.size() < spare.capacity()) spare.push_back(to.extract(it));
        else to.erase(it);
        return next;
    };
    auto out = to.begin();
    for (auto in = from.begin(); in != from.end(); ++in) {
        while (out != to.end() && out->first < in->first) out = drop(out);
        if (out != to.end() && out->first == in->first) {
            keep_assign(out->second, in->second);
            ++out;
        } else if (!spare.empty()) {
            MapNode<V> node = std::move(spare.back());
            spare.pop_back();
            node.key() = in->first;
            keep_assign(node.mapped(), in->second);
            to.insert(out, std::move(node));
        } else {
            to.emplace_hint(out, *in);
            made = true;
        }
    }
    while (out != to.end()) out = drop(out);
    if (made) top_up_spare_nodes<V>();
}

}  // namespace

size_t spare_map_nodes_left() { return spare_map_nodes<int64_t>().size(); }

namespace {

template <auto M, TextKind K = TextKind::NONE>
ProfileField field(std::string_view key) {
    using T = std::remove_cvref_t<decltype(std::declval<ProfileRecord&>().*M)>;
    static_assert(holds_text<T> == (K != TextKind::NONE),
                  "a field that holds text takes the bound of its kind, and only such a field");
    return ProfileField{
        key,
        std::find(SaveManager::PROFILE_KEYS.begin(), SaveManager::PROFILE_KEYS.end(), key) !=
            SaveManager::PROFILE_KEYS.end(),
        [](const ProfileRecord& r) { return to_value(r.*M); },
        [](ProfileRecord& r, const Json& v) {
            bool ok;
            if constexpr (K == TextKind::SLOT_ID)
                ok = slots_from_value(v, r.*M, text_bound(K));
            else if constexpr (K == TextKind::PROFILE)
                ok = profile_from_value(v, r.*M, true);
            else
                ok = from_value(v, r.*M, text_bound(K));
            if (!ok) r.*M = profile_defaults().*M;
        },
        [](ProfileRecord& r) { r.*M = profile_defaults().*M; },
        K,
        [](ProfileRecord& to, const ProfileRecord& from) {
            if constexpr (!std::is_same_v<T, Json>) keep_assign(to.*M, from.*M);
        },
        tree_member<T, M>(),
    };
}

#define VELK_FIELD(name) field<&ProfileRecord::name>(#name)
#define VELK_TEXT(name, kind) field<&ProfileRecord::name, TextKind::kind>(#name)

std::vector<ProfileField> build_fields() {
    return {
        // Settings
        VELK_FIELD(use_joystick),
        VELK_FIELD(controls_asked),
        VELK_FIELD(sound_enabled),
        VELK_FIELD(sfx_volume),
        VELK_FIELD(music_volume),
        VELK_FIELD(menu_sounds_enabled),
        VELK_FIELD(selection_sounds_enabled),
        VELK_FIELD(hud_level_up),
        VELK_FIELD(radar_circle),
        VELK_FIELD(dash_double_tap),
        VELK_FIELD(show_clock),
        VELK_FIELD(edge_buttons_mode),
        VELK_FIELD(show_enemy_list),
        VELK_FIELD(events_disabled),
        VELK_FIELD(projectiles_transparent),
        VELK_FIELD(projectiles_display_pct),
        VELK_FIELD(light_lightning),
        VELK_FIELD(fx_opacity),
        VELK_FIELD(pad_enabled),
        VELK_TEXT(kb_layout, ID),
        VELK_FIELD(hud_advanced_stats),
        VELK_FIELD(black_background),
        VELK_FIELD(show_damage_info),
        VELK_TEXT(language, ID),
        VELK_TEXT(player_name, NAME),
        // Modes
        VELK_FIELD(simulation_mode),
        VELK_FIELD(hell_level),
        VELK_FIELD(hell_max_unlocked),
        VELK_FIELD(last_stand_mode),
        VELK_FIELD(stand_tier),
        VELK_FIELD(last_stand_best_wave),
        VELK_FIELD(last_stand_ever_played),
        VELK_FIELD(final_stand_best_wave),
        VELK_FIELD(final_stand_ever_played),
        VELK_FIELD(ultimate_stand_best_wave),
        VELK_FIELD(ultimate_stand_ever_played),
        VELK_FIELD(last_hell_picked),
        // Currencies
        VELK_FIELD(gold),
        VELK_FIELD(endergy),
        VELK_FIELD(absolute),
        VELK_FIELD(total_absolute_earned),
        VELK_FIELD(pending_absolute),
        VELK_FIELD(metacoins),
        VELK_FIELD(pending_metacoins),
        VELK_TEXT(metacoin_upgrades, ID),
        // Equipment
        VELK_TEXT(collected_matrix_ids, ID),
        VELK_TEXT(equipped_matrix_id, ID),
        VELK_TEXT(collected_equipment_ids, ID),
        VELK_TEXT(equipped_noyau_id, ID),
        VELK_TEXT(equipped_coeur_id, ID),
        VELK_TEXT(equipped_element_ids, SLOT_ID),
        VELK_FIELD(element_slots_unlocked),
        VELK_FIELD(attack_slots_unlocked),
        VELK_TEXT(equipment_reality_levels, ID),
        VELK_TEXT(sin_item_hell_levels, ID),
        VELK_FIELD(active_set),
        VELK_TEXT(equipment_sets, ID),
        VELK_FIELD(sets_unlocked),
        VELK_FIELD(max_sets),
        VELK_FIELD(stand_sets_active),
        VELK_TEXT(inactive_bank_sets, ID),
        VELK_FIELD(inactive_bank_active_set),
        VELK_TEXT(absolute_nodes, ID),
        // Unlocks
        VELK_FIELD(dash_unlocked),
        VELK_FIELD(tentacle_unlocked),
        VELK_FIELD(rebond_unlocked),
        VELK_FIELD(anneau_unlocked),
        VELK_FIELD(vif_unlocked),
        VELK_FIELD(pulse_unlocked),
        VELK_FIELD(nef_unlocked),
        VELK_FIELD(ray_unlocked),
        VELK_FIELD(gravitation_unlocked),
        VELK_FIELD(cosmic_unlocked),
        VELK_FIELD(eclair_unlocked),
        VELK_FIELD(stars_unlocked),
        VELK_FIELD(alcoves_unlocked),
        // Endergy upgrades
        VELK_FIELD(endergy_ever_collected),
        VELK_FIELD(endergy_upgrades_unlocked),
        VELK_TEXT(endergy_purchases, ID),
        VELK_FIELD(total_endergy_earned_in_reality),
        VELK_FIELD(last_endergy_collection),
        VELK_FIELD(endergy_storage_hours),
        // Progress
        VELK_FIELD(has_played),
        VELK_FIELD(simulations_completed),
        VELK_FIELD(soleil_ever_killed),
        VELK_FIELD(sim_exit_available),
        VELK_FIELD(daily_best_level),
        VELK_TEXT(daily_best_date, DATE),
        VELK_FIELD(best_tier_reached),
        VELK_FIELD(has_seen_deus_cinematic),
        // Codex
        VELK_TEXT(ever_looted_ids, ID),
        VELK_TEXT(ever_fused_ids, ID),
        VELK_TEXT(ever_seen_elite_names, NAME),
        VELK_TEXT(ever_seen_tier99_names, NAME),
        VELK_TEXT(ever_seen_hard_mode_names, NAME),
        VELK_FIELD(ever_seen_deus_hell),
        VELK_FIELD(ever_seen_deus_hell_x),
        // Leagues and account
        VELK_FIELD(cloud_pvp_tier),
        VELK_TEXT(cloud_pool_id, ID),
        VELK_TEXT(last_rewarded_pool_id, ID),
        VELK_TEXT(yesterday_pool_data, POOL_RESULTS),
        VELK_TEXT(cached_top_names, NAME),
        VELK_TEXT(firebase_user_id, ID),
        VELK_TEXT(firebase_refresh_token, TOKEN),
        VELK_FIELD(cloud_synced),
        // Quests
        VELK_FIELD(quests_unlocked),
        VELK_TEXT(daily_quest_ids, ID),
        VELK_TEXT(daily_quest_progress, ID),
        VELK_TEXT(daily_quest_collected, ID),
        VELK_FIELD(daily_quest_bonus_collected),
        VELK_TEXT(daily_quest_date, DATE),
        VELK_TEXT(weekly_quest_ids, ID),
        VELK_TEXT(weekly_quest_progress, ID),
        VELK_TEXT(weekly_quest_collected, ID),
        VELK_FIELD(weekly_quest_bonus_collected),
        VELK_TEXT(weekly_quest_date, DATE),
        VELK_FIELD(quest_sub_tab),
        // Storyteller
        VELK_FIELD(dev_hells_met),
        VELK_FIELD(dev_final_dialogue_seen),
        VELK_TEXT(dev_steam_key, TOKEN),
        VELK_TEXT(dev_finish_date, DATE),
        VELK_TEXT(dev_finish_build, NAME),
        VELK_TEXT(dev_finish_snapshot, RECORD),
        // Achievements
        VELK_TEXT(achievements_unlocked, ID),
        VELK_TEXT(achievements_reported, ID),
        VELK_TEXT(bosses_defeated, NAME),
        // Ascension
        VELK_FIELD(ascension_unlocked),
        VELK_FIELD(ascension_active),
        VELK_FIELD(ascension_entity_skin),
        VELK_FIELD(ascension_tier_fixed),
        VELK_FIELD(ascension_pool_reset),
        VELK_TEXT(inactive_profile, PROFILE),
        // Speedrun
        VELK_FIELD(speedrun_unlocked),
        VELK_TEXT(applied_grant_ids, ID),
        VELK_TEXT(speedrun_ledger, RECORD),
        // Bookkeeping
        VELK_FIELD(saved_at),
        VELK_FIELD(play_seconds),
        VELK_FIELD(hide_rate_popup),
    };
}

#undef VELK_FIELD
#undef VELK_TEXT

}  // namespace

const ProfileRecord& profile_defaults() {
    static const ProfileRecord defaults;
    return defaults;
}

const std::vector<ProfileField>& profile_fields() {
    static const std::vector<ProfileField> fields = build_fields();
    return fields;
}

const ProfileField* find_profile_field(std::string_view key) {
    for (const auto& f : profile_fields())
        if (f.key == key) return &f;
    return nullptr;
}

Json bounded_save_object(const Json& obj) {
    Json out;
    if (!profile_from_value(obj, out, false)) return Json::object();
    return out;
}

}  // namespace velk
