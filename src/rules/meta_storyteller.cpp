/*
 * Builds the storyteller dialogues from text keys, records finished encounters in the profile,
 * pays for them, and turns the finish snapshot into certificate sections. The list dev_hells_met
 * steers the flow: the next encounter is the first reached hell not in it, and completing one adds
 * it before any reward is given. Rewards earned before their currency was unlocked wait in pending
 * fields of the profile until a flush moves them to the balance.
 */
#include "rules/meta_storyteller.h"

#include <algorithm>
#include <cstdio>

#include "engine/json.h"
#include "profile/save_manager.h"
#include "rules/meta_drops.h"
#include "rules/meta_metacoins.h"

namespace velk {

namespace {

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

// A missing key, a value that is not a list and entries that are not strings are passed over, so a
// damaged snapshot gives a shorter or empty list.
std::vector<std::string> string_ids(const Json& snapshot, std::string_view key) {
    std::vector<std::string> ids;
    if (const Json* list = json_find(snapshot, key); list && list->is_array())
        for (const Json& v : *list)
            if (v.is_string()) ids.push_back(v.get<std::string>());
    return ids;
}

}  // namespace

// Each count must match the STORY_H keys of the text table, numbered from 1: hell 20 uses just
// STORY_H20_1. Every hell in STORYTELLER_HELLS needs a case here, or its dialogue is empty.
int64_t storyteller_line_count(int64_t hell) {
    switch (hell) {
        case 6:
            return 10;
        case 12:
            return 6;
        case 13:
            return 2;
        case 14:
            return 3;
        case 15:
            return 3;
        case 16:
            return 2;
        case 17:
            return 2;
        case 18:
            return 2;
        case 19:
            return 3;
        case 20:
            return 1;
        default:
            return 0;
    }
}

Storyteller::Storyteller(SaveManager& save, MetacoinShop& shop, MetacoinDrops& drops,
                         MetaRunHooks& run, const MetaSignals& signals)
    : save_(save), shop_(shop), drops_(drops), run_(run), signals_(signals) {}

std::vector<std::string> Storyteller::get_storyteller_lines(int64_t hell) const {
    std::vector<std::string> lines;
    for (int64_t i = 1; i <= storyteller_line_count(hell); ++i)
        lines.push_back(run_.tr("STORY_H" + std::to_string(hell) + "_" + std::to_string(i)));
    return lines;
}

std::vector<StorytellerEntry> Storyteller::get_storyteller_entries(int64_t hell) const {
    std::vector<StorytellerEntry> entries;
    for (std::string& line : get_storyteller_lines(hell))
        entries.push_back({StorytellerEntry::Kind::Line, std::move(line)});
    // The gift follows the spoken lines, so hell 12 has 6 lines and 7 steps.
    if (hell == 12 && !entries.empty()) entries.push_back({StorytellerEntry::Kind::Gift, {}});
    // The wish takes the place of the second line, whose text is not shown; the size check keeps
    // the index valid should the line count change.
    if (hell == 16 && entries.size() == 2) entries[1] = {StorytellerEntry::Kind::Wish, {}};
    return entries;
}

std::vector<StorytellerEntry> Storyteller::get_storyteller_final_entries() const {
    std::vector<StorytellerEntry> entries;
    for (int i = 1; i <= 10; ++i)
        entries.push_back(
            {StorytellerEntry::Kind::Line, run_.tr("STORY_FIN_" + std::to_string(i))});
    entries.push_back({StorytellerEntry::Kind::Key, {}});
    entries.push_back({StorytellerEntry::Kind::Line, run_.tr("STORY_FIN_13")});
    entries.push_back({StorytellerEntry::Kind::Cert, {}});
    return entries;
}

std::vector<int64_t> Storyteller::get_storyteller_hells_met() const {
    // Works on a copy, so the order stored in the profile stays as it was.
    std::vector<int64_t> hells(save_.dev_hells_met.begin(), save_.dev_hells_met.end());
    std::sort(hells.begin(), hells.end());
    hells.erase(std::unique(hells.begin(), hells.end()), hells.end());
    return hells;
}

int64_t Storyteller::get_next_storyteller_hell() const {
    // The array is ascending, so the lowest missed hell comes first: at hell level 14 with 6 and
    // 12 met, the answer is 13. When nothing is due the result is -1.
    for (int64_t hell : STORYTELLER_HELLS)
        if (!hells_include(save_.dev_hells_met, hell) && hell <= save_.hell_level) return hell;
    return -1;
}

void Storyteller::complete_storyteller_encounter(int64_t hell) {
    // Makes completion a one-time event; a repeated call pays and announces nothing.
    if (hells_include(save_.dev_hells_met, hell)) return;
    // Recorded before the rewards, so the calls below already see this hell as met.
    save_.dev_hells_met.push_back(hell);
    save_.save_data();
    if (hell == 6) {
        shop_.grant_metacoins(1);
        // Coins that were waiting are paid along with the first one, provided the shop reports
        // metacoins as unlocked by now; during a speedrun they keep waiting.
        flush_pending_rewards();
        signals_.boss_ability_unlocked.emit(run_.tr("METACOIN_NAME"), run_.tr("UNLOCK_METACOIN"));
    } else if (hell == 12) {
        shop_.grant_metacoins(10);
        signals_.boss_ability_unlocked.emit(run_.tr("METACOIN_NAME"),
                                            run_.tr("UNLOCK_METACOIN_20"));
    } else if (hell >= 13) {
        // This branch grants no coins; it announces the present drop, so an amount of 3 with a
        // flat level of 2 reads 5.
        const int64_t amount =
            drops_.get_metacoin_drop_amount() + shop_.get_metacoin_flat_drop_level();
        // The format comes from the text table, so it is filled by hand, never by printf.
        std::string text = run_.tr("UNLOCK_METACOIN_AMOUNT");
        // A text without the placeholder is shown unchanged.
        if (auto at = text.find("%d"); at != std::string::npos)
            text.replace(at, 2, std::to_string(amount));
        signals_.boss_ability_unlocked.emit(run_.tr("METACOIN_NAME"), text);
    }
}

void Storyteller::grant_storyteller_item() {
    const std::string id(STORYTELLER_GIFT_ITEM);
    // Does nothing when the item is already owned or has no definition, so calling it again is
    // harmless.
    if (run_.owns_equipment(id) || !run_.has_equipment_definition(id)) return;
    run_.add_owned_equipment(id);
    save_.add_equipment(id);
    // Recomputed after the item is in the run's equipment, so that its bonuses count at once.
    run_.update_derived_stats();
}

std::vector<CertificateSection> Storyteller::get_finish_snapshot_sections() const {
    const Json& snap = save_.dev_finish_snapshot;
    std::vector<CertificateSection> sections;
    // Without a recorded finish there is no certificate content; later sections are likewise left
    // out when they have nothing to list.
    if (!snap.is_object() || snap.empty()) return sections;

    std::vector<std::string> names;
    for (const std::string& id : string_ids(snap, "attacks")) {
        const auto key = run_.attack_name_key(id);
        // An attack without a name key appears under its raw id instead of vanishing.
        names.push_back(key ? run_.tr(*key) : id);
    }
    if (!names.empty()) sections.push_back({run_.tr("CERT_ATTACKS"), join(names, " · ")});

    if (const Json* stats = json_find(snap, "stats");
        stats && stats->is_object() && !stats->empty()) {
        auto num = [&](const char* key, double fallback = 0.0) {
            return json_num(*stats, key, fallback);
        };
        std::string line1 = run_.tr("STATS_FMT");
        // Each pass fills the first "%s" still left, so the text must name attack, health, defence
        // and luck in this order. Surplus values are dropped if it has fewer places.
        for (const char* key : {"atk", "hp", "def", "luck"})
            if (auto at = line1.find("%s"); at != std::string::npos)
                line1.replace(at, 2, run_.fmt(num(key)));
        char line2[160], line3[160];
        // snprintf cuts at the buffer size, so huge stats shorten the line rather than overrun it.
        std::snprintf(line2, sizeof line2, "DMG %.0f%%  CDMG %.0f%%  PROJ %lld  RES %.0f%%",
                      num("dmg"), num("cdmg"), static_cast<long long>(json_int(*stats, "proj", 0)),
                      num("res"));
        // XP is stored as a bonus over 100, so 25 prints 125%; size is a factor, so 1.5 prints
        // 150% and a missing one 100%.
        std::snprintf(line3, sizeof line3, "CRIT %.0f%%  XP %.0f%%  ASPD %.0f%%  SIZE %.0f%%",
                      num("crit"), 100.0 + num("xp"), num("aspd"), num("size", 1.0) * 100.0);
        sections.push_back({run_.tr("CERT_STATS"), line1 + "\n" + line2 + "\n" + line3});
    }

    names.clear();
    for (const std::string& id : string_ids(snap, "equipment")) {
        // Matrix names are tried before item names, and the raw id is the last resort.
        if (auto m = run_.matrix_display_name(id))
            names.push_back(*m);
        else if (auto item = run_.item_display_name(id))
            names.push_back(*item);
        else
            names.push_back(id);
    }
    if (!names.empty()) sections.push_back({run_.tr("CERT_EQUIPMENT"), join(names, " · ")});
    return sections;
}

bool Storyteller::absolute_unlocked() const {
    return save_.last_stand_ever_played || save_.ascension_active;
}

void Storyteller::flush_pending_rewards() {
    // Pending amounts stay untouched during a speedrun and are paid by a later call.
    if (save_.speedrun_active) return;
    bool paid = false;
    if (save_.pending_metacoins > 0 && shop_.metacoins_unlocked()) {
        const int64_t amount = save_.pending_metacoins;
        // Cleared before the grant, so a profile write inside it could not store the same coins as
        // both paid and pending.
        save_.pending_metacoins = 0;
        shop_.grant_metacoins(amount);
        paid = true;
    }
    // Judged apart from the metacoins: either currency can be paid while the other still waits.
    if (save_.pending_absolute > 0.0 && absolute_unlocked()) {
        save_.absolute += save_.pending_absolute;
        // The lifetime total rises together with the balance, as pending amounts are first counted
        // here.
        save_.total_absolute_earned += save_.pending_absolute;
        save_.pending_absolute = 0.0;
        paid = true;
    }
    // Writes the profile once for both payouts, and not at all when nothing moved.
    if (paid) save_.save_data();
}

}  // namespace velk
