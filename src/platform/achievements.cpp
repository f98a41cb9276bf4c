// The bookkeeping half of `Achievements`: the registry, the unlock hooks and the catch-up.
#include "platform/achievements.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "engine/log.h"
#include "engine/services.h"
#include "profile/profile_seams.h"
#include "profile/save_manager.h"

namespace velk {

namespace {

// Decides which achievements the player has earned, keeps their ids in the save and hands each new
// one to `_report`. The constant tables at the top feed a registry, an id-to-position index and
// the numbered console ids. Events in play and the catch-up both end in an unlock step that does
// nothing during a speedrun, skips ids already held, saves, and only then reports. The catch-up
// works on JSON records built from the live save, the inactive profile and the league account, so
// its proof step changes no state. `_build_registry` has to run before any unlock, because an id
// absent from the index is refused.
struct BossRow {
    const char* id;
    const char* name;
};
// `name` is compared exactly with the name a defeat brings, accents and case included, while `id`
// is what goes into the save. The row order also sets the numbers in `default_play_ids`, so a row
// inserted in the middle would shift the console id of each later achievement.
constexpr std::array<BossRow, 18> BOSSES = {{
    {"boss_particule_alpha", "Particule Alpha"},
    {"boss_adn", "ADN"},
    {"boss_tardigrade", "Tardigrade"},
    {"boss_corvette_capitaine", "Corvette du Capitaine"},
    {"boss_tank_capitaine", "Tank du Capitaine"},
    {"boss_porte_avions", "Porte-Avions"},
    {"boss_titan_mecanique", "Titan Mecanique"},
    {"boss_luna", "Luna"},
    {"boss_terra", "Terra"},
    {"boss_jupiter", "Jupiter"},
    {"boss_le_soleil", "Le Soleil"},
    {"boss_trou_noir", "Trou Noir"},
    {"boss_galaxy", "Galaxy"},
    {"boss_aberration_cosmique", "Aberration Cosmique"},
    {"boss_univers", "Univers"},
    {"boss_multivers", "Multivers"},
    {"boss_deus", "Everything and Nothing Deus"},
    {"boss_storyteller", "Storyteller"},
}};

struct LeagueRow {
    const char* id;
    int64_t min_tier;
};
// `min_tier` is the lowest tier that earns the league. Tier 1 alone earns nothing through
// `league_ids_for_tier`; `league_subatomic` at that tier needs proof of a joined pool.
constexpr std::array<LeagueRow, 11> LEAGUES = {{
    {"league_subatomic", 1},
    {"league_atomic", 2},
    {"league_molecular", 7},
    {"league_cellular", 12},
    {"league_organic", 17},
    {"league_human", 22},
    {"league_planetary", 27},
    {"league_solar", 32},
    {"league_galactic", 37},
    {"league_cosmic", 42},
    {"league_infinite", 47},
}};

// What proves a boss beaten: any flag true, the best tier strictly above `tier_above`, at
// least `sims` simulations, or at least `hell` unlocked (0: that test does not apply).
struct Evidence {
    // Has to equal an id in `BOSSES`, since `_boss_evidence` looks rows up by that text.
    const char* id;
    // Unused places are nullptr and are skipped. The names are keys of the profile record, so they
    // must match those written by `_live_profile`.
    std::array<const char*, 2> flags;
    int64_t tier_above;
    int64_t sims;
    int64_t hell;
};
// The tests of a row are alternatives. `boss_galaxy`, for example, is proved by `cosmic_unlocked`,
// by a best tier of 25 or more, or by 2 simulations. `boss_storyteller` has no row: its proof is
// in the globals record, read by `compute_catch_up`.
constexpr std::array<Evidence, 17> BOSS_EVIDENCE = {{
    {"boss_particule_alpha", {"dash_unlocked", nullptr}, 2, 0, 0},
    {"boss_adn", {"tentacle_unlocked", nullptr}, 6, 0, 0},
    {"boss_tardigrade", {"endergy_upgrades_unlocked", nullptr}, 8, 0, 0},
    {"boss_corvette_capitaine", {"vif_unlocked", nullptr}, 0, 0, 0},
    {"boss_tank_capitaine", {"rebond_unlocked", nullptr}, 0, 0, 0},
    {"boss_porte_avions", {"nef_unlocked", nullptr}, 0, 0, 0},
    {"boss_titan_mecanique", {"pulse_unlocked", nullptr}, 0, 0, 0},
    {"boss_luna", {"sets_unlocked", nullptr}, 16, 0, 0},
    {"boss_terra", {nullptr, nullptr}, 18, 0, 0},
    {"boss_jupiter", {"anneau_unlocked", nullptr}, 19, 0, 0},
    {"boss_le_soleil", {"soleil_ever_killed", "ray_unlocked"}, 0, 1, 0},
    {"boss_trou_noir", {"gravitation_unlocked", nullptr}, 22, 0, 0},
    {"boss_galaxy", {"cosmic_unlocked", nullptr}, 24, 2, 0},
    {"boss_aberration_cosmique", {"eclair_unlocked", nullptr}, 26, 0, 0},
    {"boss_univers", {"stars_unlocked", nullptr}, 28, 3, 0},
    {"boss_multivers", {"alcoves_unlocked", nullptr}, 33, 4, 0},
    {"boss_deus", {"has_seen_deus_cinematic", nullptr}, 0, 0, 1},
}};

// Only a true boolean counts; a number or a text "true" does not.
bool flag(const Json& obj, const char* key) {
    const Json* v = json_find(obj, key);
    return v && v->is_boolean() && v->get<bool>();
}
bool has_text(const Json& obj, const char* key) {
    const Json* v = json_find(obj, key);
    return v && v->is_string() && !v->get<std::string>().empty();
}
// A missing or non-numeric value gives the fallback. A number stored with a fraction is cut toward
// zero, so 2.9 counts as 2 and does not reach a threshold of 3.
int64_t integer(const Json& obj, const char* key, int64_t fallback) {
    const Json* v = json_find(obj, key);
    if (!v || !v->is_number()) return fallback;
    return v->is_number_integer() ? v->get<int64_t>() : static_cast<int64_t>(v->get<double>());
}

// Drops the empty id too, which lets callers pass the result of `id_for_boss` without testing it.
// The order of first appearance is kept.
void add_once(std::vector<std::string>& out, const std::string& id) {
    if (!id.empty() && std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
}

std::string joined(const std::vector<std::string>& ids, const char* sep = ", ") {
    std::string s;
    for (const auto& id : ids) s += (s.empty() ? "" : sep) + id;
    return s;
}

}  // namespace

// Appends bosses, hells, then leagues: 18 + 20 + 11 = 49 entries. It clears nothing first, so it
// is meant to run once per object.
void Achievements::_build_registry() {
    for (const BossRow& b : BOSSES)
        registry_.push_back({b.id, "boss", b.name, 0, POINTS, std::string(b.id) + ".png"});
    for (int64_t n = 1; n <= MAX_HELL; ++n)
        registry_.push_back({hell_id(n), "hell", "", n, POINTS, hell_id(n) + ".png"});
    for (const LeagueRow& l : LEAGUES)
        registry_.push_back({l.id, "league", "", l.min_tier, POINTS, std::string(l.id) + ".png"});
    // Positions are stored rather than pointers, and they hold only while the registry is neither
    // reordered nor shortened.
    for (size_t i = 0; i < registry_.size(); ++i) index_[registry_[i].id] = i;
    // The prefix and the longest id together stay under 64 bytes, so `_unlock_one` can rebuild its
    // log line in this room during play.
    _unlock_line.reserve(64);
}

// The three loops must follow the order of `_build_registry`. The counter starts at 1 and runs
// through all of them, so the bosses take 01 to 18, `hell_01` takes 19 and `league_subatomic`
// takes 39.
std::map<std::string, std::string> Achievements::default_play_ids() {
    // The console's ids are opaque; these are the ones configured for this game, numbered in
    // registry order.
    std::map<std::string, std::string> out;
    int n = 0;
    auto add = [&](const std::string& id) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "CgkIvelkEAIQ%02d", ++n);
        out[id] = buf;
    };
    for (const BossRow& b : BOSSES) add(b.id);
    for (int64_t h = 1; h <= MAX_HELL; ++h) add(hell_id(h));
    for (const LeagueRow& l : LEAGUES) add(l.id);
    return out;
}

// ---- Queries

const AchievementEntry& Achievements::get_entry(const std::string& id) const {
    // An unknown id yields this shared blank entry, whose `empty()` is true, so the returned
    // reference is valid in both cases.
    static const AchievementEntry none;
    auto it = index_.find(id);
    return it == index_.end() ? none : registry_[it->second];
}

// Pads to two digits: 3 gives "hell_03" and 20 gives "hell_20". These texts are stored in the
// save, so changing the format would orphan ids already unlocked.
std::string Achievements::hell_id(int64_t n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "hell_%02lld", static_cast<long long>(n));
    return buf;
}

// Takes the display name, not the id, and returns an empty string when no row matches.
std::string Achievements::id_for_boss(const std::string& name) const {
    for (const BossRow& b : BOSSES)
        if (name == b.name) return b.id;
    return "";
}

bool Achievements::pvp_unlocked_for(int64_t simulations_completed) {
    return simulations_completed >= 1;
}
bool Achievements::pvp_unlocked() const {
    return pvp_unlocked_for(save_.simulations_completed);
}

// Returns each league up to the tier, not just the current one: tier 13 gives subatomic, atomic,
// molecular and cellular (minimums 1, 2, 7 and 12).
std::vector<std::string> Achievements::league_ids_for_tier(int64_t tier) const {
    std::vector<std::string> out;
    // Tier 1 is also the value assumed when a profile has no tier, so it proves no league match.
    // `on_pool_joined` and `_collect_profile` grant `league_subatomic` on other evidence.
    if (tier < 2) return out;
    for (const LeagueRow& l : LEAGUES)
        if (l.min_tier <= tier) out.push_back(l.id);
    return out;
}

bool Achievements::is_unlocked(const std::string& id) const {
    const auto& u = save_.achievements_unlocked;
    return std::find(u.begin(), u.end(), id) != u.end();
}

// Reports are kept per platform key, so an id confirmed on one platform still counts as unreported
// on another. The lookup uses `find` so that asking about a new key does not create an empty list.
bool Achievements::is_reported(const std::string& id, std::string_view key) const {
    auto it = save_.achievements_reported.find(std::string(key));
    if (it == save_.achievements_reported.end()) return false;
    return std::find(it->second.begin(), it->second.end(), id) != it->second.end();
}

// The result follows the order of unlocking. Without a platform it is empty, even when unlocked
// ids were never reported.
std::vector<std::string> Achievements::pending_ids() const {
    std::vector<std::string> out;
    if (!has_platform()) return out;
    for (const auto& id : save_.achievements_unlocked)
        if (!is_reported(id, platform_key())) out.push_back(id);
    return out;
}

// ---- Unlocking

std::vector<std::string> Achievements::_unlock_ids(const std::vector<std::string>& ids,
                                                   bool banner) {
    // Collects only the ids that are new, and this is also what the caller gets back. An empty
    // result therefore means that nothing changed and nothing was saved.
    std::vector<std::string> batch;
    if (save_.speedrun_active) return batch;
    for (const auto& id : ids) {
        if (!index_.count(id)) {
            services_.log().warn("Achievements", "Id inconnu : " + id);
            continue;
        }
        // The save is not touched until the loop ends, so a repeat inside `ids` has to be looked
        // for in the batch as well.
        if (is_unlocked(id) || std::find(batch.begin(), batch.end(), id) != batch.end()) continue;
        batch.push_back(id);
    }
    if (batch.empty()) return batch;
    save_.achievements_unlocked.insert(save_.achievements_unlocked.end(), batch.begin(),
                                       batch.end());
    // One save covers the whole batch, and it comes before the reports so that the unlocks are
    // recorded before any platform is involved.
    save_.save_data();
    services_.log().info("Achievements", "Débloqué(s) : " + joined(batch));
    for (const auto& id : batch) _report(id, banner);
    return batch;
}

bool Achievements::_unlock_one(std::string_view id, bool banner) {
    if (save_.speedrun_active) return false;
    // `index_` compares with `std::less<>`, which lets it search by view without building a
    // string.
    if (index_.find(id) == index_.end()) {
        services_.log().warn("Achievements", "Id inconnu : " + std::string(id));
        return false;
    }
    auto& unlocked = save_.achievements_unlocked;
    if (std::find(unlocked.begin(), unlocked.end(), id) != unlocked.end()) return false;
    unlocked.emplace_back(id);
    save_.save_data();
    _unlock_line = "Débloqué(s) : ";
    _unlock_line += id;
    services_.log().info("Achievements", _unlock_line);
    // `_report` needs a `std::string`, and `back()` is the one just stored, so no temporary is
    // made from the view.
    _report(unlocked.back(), banner);
    return true;
}

bool Achievements::unlock(const std::string& id) { return _unlock_one(id, true); }

bool Achievements::on_boss_defeated(const std::string& boss_name) {
    // A boss dies again and again in a run: its id is read in place and makes no list.
    std::string_view id;
    // The view points into the constant table, so it stays valid after the loop. An unknown name
    // leaves it empty and nothing is recorded.
    for (const BossRow& b : BOSSES)
        if (boss_name == b.name) id = b.id;
    if (id.empty()) return false;
    auto& names = save_.bosses_defeated;
    const bool appended = std::find(names.begin(), names.end(), boss_name) == names.end();
    // The name is added before the unlock so that the save inside `_unlock_one` writes both. It is
    // added during a speedrun too, where the unlock is refused, and a later `catch_up` can then
    // grant the achievement from this list.
    if (appended) names.push_back(boss_name);
    if (_unlock_one(id, true)) return true;
    // Reached when the name is new but no unlock took place, so no save has been made yet. A
    // repeated defeat of a boss already held writes nothing.
    if (appended) save_.save_data();
    return false;
}

// Opening a hell proves the ones below it: `next_hell` 5 gives `hell_01` to `hell_04`, and 1 gives
// none. The cap keeps a value past 21 from producing ids that the registry lacks.
std::vector<std::string> Achievements::on_hell_unlocked(int64_t next_hell) {
    std::vector<std::string> ids;
    for (int64_t n = 1; n <= std::min(next_hell - 1, MAX_HELL); ++n) ids.push_back(hell_id(n));
    return _unlock_ids(ids, true);
}

std::vector<std::string> Achievements::on_pvp_tier(int64_t tier, bool banner) {
    if (!pvp_unlocked()) return {};
    return _unlock_ids(league_ids_for_tier(tier), banner);
}

// Covers a player still at tier 1, for whom `on_pvp_tier` unlocks nothing. Returns true only when
// the achievement is new.
bool Achievements::on_pool_joined(bool banner) {
    if (!pvp_unlocked()) return false;
    return !_unlock_ids({"league_subatomic"}, banner).empty();
}

// ---- Catch-up

bool Achievements::_boss_evidence(const std::string& id, const Json& p) const {
    for (const Evidence& e : BOSS_EVIDENCE) {
        if (id != e.id) continue;
        for (const char* f : e.flags)
            if (f && flag(p, f)) return true;
        // The zero test is essential: a profile without a best tier reads as 1, and 1 > 0 would
        // otherwise prove each boss whose row has no tier condition.
        if (e.tier_above > 0 && integer(p, "best_tier_reached", 1) > e.tier_above) return true;
        if (e.sims > 0 && integer(p, "simulations_completed", 0) >= e.sims) return true;
        if (e.hell > 0 && integer(p, "hell_max_unlocked", 0) >= e.hell) return true;
        return false;
    }
    return false;
}

// Works on one profile record and reads everything from it, never from `save_`, so the same rules
// serve the live and the inactive profile.
void Achievements::_collect_profile(const Json& p, std::vector<std::string>& out) const {
    const int64_t h = integer(p, "hell_max_unlocked", 0);
    // Same rule as `on_hell_unlocked`: the highest unlocked hell is not itself proved, so a value
    // of 5 adds 1 to 4.
    for (int64_t n = 1; n <= std::min(h - 1, MAX_HELL); ++n) add_once(out, hell_id(n));
    for (const BossRow& b : BOSSES)
        if (_boss_evidence(b.id, p)) add_once(out, b.id);
    // League proofs need one completed simulation in this same profile, the threshold of
    // `pvp_unlocked_for`. They come last so that this return does not skip hells or bosses.
    if (integer(p, "simulations_completed", 0) < 1) return;
    const int64_t t = integer(p, "cloud_pvp_tier", 1);
    if (t >= 2 || flag(p, "pool_joined") || has_text(p, "cloud_pool_id") ||
        has_text(p, "last_rewarded_pool_id"))
        add_once(out, "league_subatomic");
    for (const auto& id : league_ids_for_tier(t)) add_once(out, id);
}

std::vector<std::string> Achievements::compute_catch_up(const Json& active, const Json& inactive,
                                                        const Json& globals) const {
    std::vector<std::string> out;
    // A copy, because the live tier and pool mark are added below. Anything but an object is
    // treated as an empty profile.
    Json a = active.is_object() ? active : Json::object();
    const int64_t live_tier = integer(globals, "pvp_tier", 0);
    // The live tier can only raise the saved one: saved 5 and live 8 gives 8, while live 3 leaves
    // 5. An account that is not loaded supplies 0 and so changes nothing.
    if (live_tier > integer(a, "cloud_pvp_tier", 1)) a["cloud_pvp_tier"] = live_tier;
    if (has_text(globals, "pool_id")) a["pool_joined"] = true;
    _collect_profile(a, out);
    if (inactive.is_object() && !inactive.empty()) {
        Json other = inactive;
        other.erase("pool_joined");  // the mark stands for the live pool only
        _collect_profile(other, out);
    }
    // These proofs belong to no single profile, so they are read once from the globals.
    if (flag(globals, "quests_unlocked")) add_once(out, "boss_terra");
    if (flag(globals, "dev_final_dialogue_seen")) add_once(out, "boss_storyteller");
    if (const Json* names = json_find(globals, "bosses_defeated"); names && names->is_array())
        for (const Json& n : *names)
            if (n.is_string()) add_once(out, id_for_boss(n.get<std::string>()));
    return out;
}

// The keys are the contract with `BOSS_EVIDENCE` and `_collect_profile`. A key renamed here alone
// reads as missing there, and its proof silently stops counting.
Json Achievements::_live_profile() const {
    const SaveManager& s = save_;
    return {{"hell_max_unlocked", s.hell_max_unlocked},
            {"best_tier_reached", s.best_tier_reached},
            {"simulations_completed", s.simulations_completed},
            {"dash_unlocked", s.dash_unlocked},
            {"tentacle_unlocked", s.tentacle_unlocked},
            {"endergy_upgrades_unlocked", s.endergy_upgrades_unlocked},
            {"rebond_unlocked", s.rebond_unlocked},
            {"vif_unlocked", s.vif_unlocked},
            {"nef_unlocked", s.nef_unlocked},
            {"pulse_unlocked", s.pulse_unlocked},
            {"anneau_unlocked", s.anneau_unlocked},
            {"sets_unlocked", s.sets_unlocked},
            {"ray_unlocked", s.ray_unlocked},
            {"gravitation_unlocked", s.gravitation_unlocked},
            {"cosmic_unlocked", s.cosmic_unlocked},
            {"eclair_unlocked", s.eclair_unlocked},
            {"stars_unlocked", s.stars_unlocked},
            {"alcoves_unlocked", s.alcoves_unlocked},
            {"soleil_ever_killed", s.soleil_ever_killed},
            {"has_seen_deus_cinematic", s.has_seen_deus_cinematic},
            {"cloud_pvp_tier", s.cloud_pvp_tier},
            {"cloud_pool_id", s.cloud_pool_id},
            {"last_rewarded_pool_id", s.last_rewarded_pool_id}};
}

Json Achievements::_live_globals() const {
    const LeagueAccount* league = services_.find<LeagueAccount>();
    const bool loaded = league && league->league_profile_loaded();
    // A tier is passed on only once the league profile is loaded, whereas the pool id is taken as
    // soon as the account service exists. Without that service the tier is 0 and the pool id
    // empty, which prove nothing.
    return {{"quests_unlocked", save_.quests_unlocked},
            {"dev_final_dialogue_seen", save_.dev_final_dialogue_seen},
            {"bosses_defeated", save_.bosses_defeated},
            {"pvp_tier", loaded ? league->league_tier() : 0},
            {"pool_id", league ? league->league_pool_id() : std::string()}};
}

// Can be repeated freely, since `_unlock_ids` drops what is already held. The banner is off
// because these achievements were earned earlier.
std::vector<std::string> Achievements::catch_up() {
    return _unlock_ids(compute_catch_up(_live_profile(), save_.inactive_profile, _live_globals()),
                       false);
}

}  // namespace velk
