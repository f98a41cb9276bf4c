/*
 * Turns the JSON page table into records and answers questions about prices, unlocking and
 * spending. Loading reads the text, parses it and checks each record; a single bad record rejects
 * the whole table. Full prices, their running maximum and the id index are built once during that
 * pass. The table holds no player state: queries that depend on progress receive a purchase
 * dictionary, and their sums stop at the integer maximum instead of overflowing.
 */
#include "rules/endergy_pages.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/log.h"
#include "engine/resources.h"
#include "rules/endergy_economy.h"

namespace velk {

namespace {
constexpr int64_t INT64_TOP = std::numeric_limits<int64_t>::max();

// An integer field stored as a JSON number without a fraction.
std::optional<int64_t> whole_field(const Json& rec, const char* key) {
    const Json* v = json_find(rec, key);
    if (!v || !v->is_number()) return std::nullopt;
    // Both 5 and 5.0 are accepted, 5.5 is not. The limit of 9.0e15 lies below 2^53, up to which a
    // double holds every whole number exactly, and it keeps the cast in range.
    if (v->is_number_integer()) return v->get<int64_t>();
    double d = v->get<double>();
    if (d != std::floor(d) || std::abs(d) > 9.0e15) return std::nullopt;
    return static_cast<int64_t>(d);
}

// `why` must not be null; it is written only on failure.
std::optional<EndergyUpgrade> read_record(const Json& rec, std::string* why) {
    auto fail = [&](const std::string& what) {
        *why = what;
        return std::nullopt;
    };
    if (!rec.is_object()) return fail("a record is not an object");
    const Json* id = json_find(rec, "id");
    const Json* key = json_find(rec, "name_key");
    const Json* stat = json_find(rec, "stat");
    const Json* value = json_find(rec, "value");
    // The id is checked first because the later messages quote it.
    if (!id || !id->is_string() || !id->get<std::string>().starts_with("end_"))
        return fail("a record has no \"end_\" id");
    EndergyUpgrade u;
    u.id = id->get<std::string>();
    if (!key || !key->is_string()) return fail(u.id + ": no name_key");
    if (!stat || !stat->is_string() || !is_endergy_stat_kind(stat->get<std::string>()))
        return fail(u.id + ": unknown stat kind");
    if (!value || !value->is_number()) return fail(u.id + ": no value");
    auto max = whole_field(rec, "max");
    auto cost = whole_field(rec, "cost");
    if (!max || *max < 1) return fail(u.id + ": max must be a whole number of at least 1");
    if (!cost || *cost < 0) return fail(u.id + ": cost must be a whole number of at least 0");
    u.name_key = key->get<std::string>();
    u.stat = stat->get<std::string>();
    u.value = value->get<double>();
    u.max = *max;
    u.cost = *cost;
    return u;
}

// Gives page() something lasting to return by reference when the index is out of range.
const std::vector<EndergyUpgrade>& no_records() {
    static const std::vector<EndergyUpgrade> none;
    return none;
}
}  // namespace

int64_t saturating_mul(int64_t a, int64_t b) {
    if (a == 0 || b == 0) return 0;
    // Dividing before multiplying detects the overflow without causing it, as signed overflow is
    // undefined. Both arguments must be non-negative.
    return a > INT64_TOP / b ? INT64_TOP : a * b;
}

int64_t saturating_add(int64_t a, int64_t b) {
    // `b` must not be negative, or the subtraction itself would overflow.
    return a > INT64_TOP - b ? INT64_TOP : a + b;
}

bool is_endergy_stat_kind(std::string_view stat) {
    return std::find(ENDERGY_STAT_KINDS.begin(), ENDERGY_STAT_KINDS.end(), stat) !=
           ENDERGY_STAT_KINDS.end();
}

int64_t endergy_purchase_count(const EndergyPurchases& purchases, const std::string& id) {
    auto it = purchases.find(id);
    // Negative counts read as 0, which keeps the saturating helpers within their non-negative
    // range.
    return it == purchases.end() ? 0 : std::max<int64_t>(0, it->second);
}

EndergyPurchases endergy_purchases_from_json(const Json& obj) {
    EndergyPurchases out;
    if (!obj.is_object()) return out;
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        // An entry that does not convert to an integer is dropped while the others are kept.
        if (auto n = json_as_int(it.value())) out[it.key()] = *n;
    }
    return out;
}

std::optional<EndergyPageTable> EndergyPageTable::from_json(const Json& doc, std::string* error) {
    std::string why;
    auto fail = [&](const std::string& what) {
        if (error) *error = what;
        return std::nullopt;
    };
    const Json* pages = json_find(doc, "pages");
    if (!pages || !pages->is_array() || pages->empty()) return fail("no \"pages\" array");
    EndergyPageTable t;
    for (const Json& page : *pages) {
        if (!page.is_array() || page.empty())
            return fail("page " + std::to_string(t.pages_.size()) + " is not a list of records");
        const int index = static_cast<int>(t.pages_.size());
        std::vector<EndergyUpgrade> recs;
        int64_t full = 0;
        for (const Json& rec : page) {
            auto u = read_record(rec, &why);
            if (!u) return fail("page " + std::to_string(index) + ": " + why);
            // The index stores the page and the position the record is about to take, not a
            // pointer, so it stays valid when the vectors grow or move. Because it spans the whole
            // table, an id repeated on another page is refused too.
            if (!t.index_.emplace(u->id, std::make_pair(index, recs.size())).second)
                return fail(u->id + " appears twice");
            full = saturating_add(full, saturating_mul(u->cost, u->max));
            recs.push_back(std::move(*u));
        }
        // Both flat lists must be filled before `recs` is moved into the pages below.
        for (const EndergyUpgrade& u : recs) t.run_records_.push_back({u.id, u.stat, u.value});
        t.records_.insert(t.records_.end(), recs.begin(), recs.end());
        t.pages_.push_back(std::move(recs));
        t.full_price_.push_back(full);
        // Full prices of 100, 300 and 200 give 100, 300 and 300, so a cheaper later page never
        // lowers the maximum.
        t.prefix_max_.push_back(std::max(full, t.prefix_max_.empty() ? 0 : t.prefix_max_.back()));
    }
    return t;
}

// Each failure is logged and gives an empty table, on which lookups find nothing and prices are 0.
EndergyPageTable EndergyPageTable::load(Resources& resources, Logger& log) {
    auto text = resources.read(RESOURCE_PATH);
    if (!text) {
        log.error("Endergy", "page table missing: " + std::string(RESOURCE_PATH));
        return {};
    }
    auto doc = parse_json(*text);
    if (!doc) {
        log.error("Endergy", "page table unreadable: " + doc.error);
        return {};
    }
    std::string error;
    auto table = from_json(*doc.value, &error);
    if (!table) {
        log.error("Endergy", "page table refused: " + error);
        return {};
    }
    return std::move(*table);
}

const std::vector<EndergyUpgrade>& EndergyPageTable::page(int index) const {
    if (index < 0 || index >= page_count()) return no_records();
    return pages_[static_cast<size_t>(index)];
}

const EndergyUpgrade* EndergyPageTable::find(std::string_view id, int* page_index) const {
    auto it = index_.find(std::string(id));
    if (it == index_.end()) return nullptr;
    if (page_index) *page_index = it->second.first;
    // The pointer leads into the table's own storage and is valid only while the table lives
    // unchanged.
    return &pages_[static_cast<size_t>(it->second.first)][it->second.second];
}

int64_t EndergyPageTable::page_total_cost(int index) const {
    if (index < 0 || index >= page_count()) return 0;
    return full_price_[static_cast<size_t>(index)];
}

int64_t EndergyPageTable::page_spent(int index, const EndergyPurchases& purchases) const {
    int64_t spent = 0;
    // An index out of range yields an empty list here, and so a sum of 0.
    for (const EndergyUpgrade& u : page(index))
        spent =
            saturating_add(spent, saturating_mul(u.cost, endergy_purchase_count(purchases, u.id)));
    return spent;
}

bool EndergyPageTable::page_finished(int index, const EndergyPurchases& purchases) const {
    const auto& recs = page(index);
    // all_of is true for an empty list, so without the first test a page that does not exist would
    // count as finished.
    return !recs.empty() && std::all_of(recs.begin(), recs.end(), [&](const EndergyUpgrade& u) {
        return endergy_purchase_count(purchases, u.id) >= u.max;
    });
}

bool EndergyPageTable::page_unlocked(int index, const EndergyPurchases& purchases) const {
    if (index < 0 || index >= page_count()) return false;
    if (index == 0) return true;
    // Only the page directly before counts, and half its price, rounded down, is enough: at a full
    // price of 1,100, spending 550 opens the next page.
    return page_spent(index - 1, purchases) >= page_total_cost(index - 1) / 2;
}

int EndergyPageTable::pages_unlocked_count(const EndergyPurchases& purchases) const {
    int n = 0;
    // Each page is tested on its own; the loop does not stop at the first locked one.
    for (int i = 0; i < page_count(); ++i) n += page_unlocked(i, purchases) ? 1 : 0;
    return n;
}

int64_t EndergyPageTable::max_page_cost(int64_t page_count) const {
    if (prefix_max_.empty()) return 0;
    const int64_t last = static_cast<int64_t>(prefix_max_.size()) - 1;
    // A count of 0 or less takes the first page's price, and a count beyond the table takes the
    // overall maximum. The size comes from the vector because the parameter hides the method of
    // the same name.
    return prefix_max_[static_cast<size_t>(std::clamp<int64_t>(page_count - 1, 0, last))];
}

int64_t EndergyPageTable::count_stat_purchases(std::string_view stat,
                                               const EndergyPurchases& purchases) const {
    int64_t n = 0;
    // Adds up purchase counts, not values, over the records of all pages that share this kind.
    for (const EndergyUpgrade& u : records_)
        if (u.stat == stat) n = saturating_add(n, endergy_purchase_count(purchases, u.id));
    return n;
}

const std::vector<EndergyUpgradeRecord>& EndergyPageTable::infinite_upgrades() const {
    // Built on the first call and kept for the program's lifetime, so the returned reference stays
    // valid.
    static const std::vector<EndergyUpgradeRecord> records = [] {
        std::vector<EndergyUpgradeRecord> out;
        for (const auto& up : INFINITE_ENDERGY_UPGRADES)
            out.push_back({std::string(up.id), std::string(up.stat), up.value});
        return out;
    }();
    return records;
}

}  // namespace velk
