#pragma once
// The game's endergy page table, loaded once for the tests that need real pages, and
// purchase dictionaries that unlock a chosen number of its pages.
#include "engine/log.h"
#include "engine/resources.h"
#include "rules/endergy_pages.h"

namespace velk::test {

inline const EndergyPageTable& game_endergy_pages() {
    static const EndergyPageTable table = [] {
        DirResources res(VELK_SOURCE_DIR);
        Logger log;
        return EndergyPageTable::load(res, log);
    }();
    return table;
}

// Every record of pages 0 .. n - 2 bought to its max: exactly n pages unlocked.
inline EndergyPurchases purchases_unlocking(const EndergyPageTable& table, int n) {
    EndergyPurchases p;
    for (int page = 0; page + 1 < n; ++page)
        for (const auto& r : table.page(page)) p[r.id] = r.max;
    return p;
}

}  // namespace velk::test
