// The game's creature, equipment and matrix definitions: every file the registry and the
// creature table list loads through the game's own readers, and the names, tiers, paths and
// families the rules rely on are there.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "content/content_lists.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "profile/mob_data.h"
#include "profile/item_context.h"
#include "rules/item_catalogue.h"
#include "text/tr.h"

using namespace velk;
using namespace velk::content_test;

namespace {

// A creature definition together with the name of its file, so that failure messages and the
// lookups by file name can point at the definition.
struct Mob : MobData {
    std::string file;
    // The path tag's numeric value indexes the array, so the three names must stay in the order of
    // the enum's values. The strings are the same ones the boss, elite and run tables use for a
    // path, which lets the tests compare them directly.
    std::string path() const {
        static const char* names[] = {"NONE", "MER", "TERRE"};
        return names[static_cast<int>(path_tag)];
    }
    // An empty string stands for "drops no item", and the loot test relies on that to compare it
    // with the drop chance.
    std::string item() const { return loot_equipment ? loot_equipment->item_id : ""; }
    std::string matrix() const { return loot_matrix ? loot_matrix->matrix_id : ""; }
};

// Whatever is neither NOYAU nor COEUR reads as "element". The results match the words that the
// item family test works out from ids and folders.
std::string slot_name(SlotType s) {
    return s == SlotType::NOYAU ? "noyau" : s == SlotType::COEUR ? "coeur" : "element";
}

// Every definition of the game, read once for all tests through the item registry.
class Content : public ::testing::Test {
protected:
    // Filled once by load() and read through data() as const, so no test can change what another
    // one sees.
    struct Data {
        std::vector<std::string> problems;  // every line the readers logged about a file
        ItemCatalogue catalogue;
        std::vector<Mob> table;           // the creature table: fixed list, then the tier-99 list
        std::map<std::string, Mob> mobs;  // every creature file, by file name
        std::map<std::string, std::string> folder_of;  // item id -> its registry folder
    };

    // gtest calls this once before the suite's first test and the teardown once after its last.
    // Ownership leaves the unique_ptr here and ends at the delete below, so data() may only be
    // used between the two.
    static void SetUpTestSuite() { data_ = load().release(); }
    static void TearDownTestSuite() {
        delete data_;
        data_ = nullptr;
    }
    static const Data& data() { return *data_; }
    static const EquipmentItem& item(const std::string& id) {
        // An unknown id throws instead of dereferencing a null pointer, and gtest reports the
        // exception, with the id, as a failure of the running test.
        auto it = data().catalogue.equipment.get(id);
        if (!it) throw std::runtime_error("no item " + id);
        return *it;
    }

private:
    // The order matters: the item catalogue is loaded first, because reading a creature looks up
    // its loot in the catalogue's matrices and equipment. The captured log is sorted into problems
    // only at the end, when every reader has run.
    static std::unique_ptr<Data> load() {
        auto d = std::make_unique<Data>();
        DirResources res(VELK_SOURCE_DIR);
        auto sink = std::make_shared<CaptureSink>();
        Logger log(sink);
        d->catalogue.load(res, log);
        // Reads a creature file at its first mention and answers later mentions from the map, so a
        // file in two lists is parsed once and its problems are logged once. A file that fails to
        // load is not remembered: it gives nullopt and is tried again if another list names it.
        auto read_mob = [&](const std::string& file) -> std::optional<Mob> {
            if (auto it = d->mobs.find(file); it != d->mobs.end()) return it->second;
            auto m = load_mob_definition(res, log, "resources/mobs/" + file, d->catalogue.matrices,
                                         d->catalogue.equipment);
            if (!m) return std::nullopt;
            // Aggregate initialisation: the loaded definition fills the MobData base, then the
            // file name follows.
            Mob mob{*m, file};
            d->mobs.emplace(file, mob);
            return mob;
        };
        for (const auto& f : FIXED_MOBS)
            if (auto m = read_mob(f)) d->table.push_back(*m);
        for (const auto& f : TIER99_MOBS) {
            auto m = read_mob(f);
            if (!m) continue;
            // A tier-99 creature counts as present when the table already holds one of tier 99
            // with the same name, whichever file it came from. The same name at another tier does
            // not count, so both stay.
            bool present = std::any_of(d->table.begin(), d->table.end(), [&](const Mob& o) {
                return o.tier == 99 && o.mob_name == m->mob_name;
            });
            if (!present) d->table.push_back(*m);
        }
        // Elites and the storyteller go into the map but not into the table, because the table is
        // what normal picks are drawn from. The returned copies are not needed.
        for (const auto& e : ELITE_MOBS) read_mob(e.resource);
        read_mob(STORYTELLER_RESOURCE);
        for (const auto& run : EQUIPMENT_RUNS)
            for (const auto& id : run.ids) d->folder_of[id] = run.folder;
        // The word "registered" marks the readers' normal progress lines, and any other line
        // counts as a problem. A new harmless log line without that word would therefore fail the
        // loading test.
        for (const auto& line : sink->lines)
            if (line.find("registered") == std::string::npos) d->problems.push_back(line);
        return d;
    }

    static inline Data* data_ = nullptr;
};

bool contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

std::string boss_name(int tier, const std::string& path) {
    // The first row that fits wins, and a row with path "NONE" fits any path. A tier without a
    // boss gives an empty string, which matches no named creature.
    for (const auto& b : BOSSES)
        if (b.tier == tier && (b.path == "NONE" || b.path == path)) return b.name;
    return "";
}

// The normal pick's candidates at a tier of a run on `path` ("NONE" before tier 9), outside hell.
std::vector<const Mob*> candidates(const std::vector<Mob>& table, int tier,
                                   const std::string& path) {
    std::vector<const Mob*> out;
    bool space = tier >= 15;
    for (const auto& m : table) {
        // A tier also offers the creatures of the tier just below: at tier 12 those of 12 and 11
        // pass. Tier 1 has nothing below it and takes only its own.
        if (m.tier != tier && !(tier > 1 && m.tier == tier - 1)) continue;
        // Untagged creatures pass on every path. With `path` "NONE", as used before tier 9, only
        // they pass.
        if (m.path() != "NONE" && m.path() != path) continue;
        // From tier 15 on, path creatures drop out except the two armadas, which can still reach
        // tier 15 from tier 14 through the rule for the tier below.
        if (space && m.path() != "NONE" && m.mob_name != "Armada Chasseur" &&
            m.mob_name != "Armada de chasseurs")
            continue;
        // The boss is looked up at the creature's own tier, not the requested one, so at tier 12
        // the boss of tier 11 is left out as well.
        if (m.mob_name == boss_name(static_cast<int>(m.tier), path)) continue;
        if (m.mob_name == "Dark Multivers" || m.hard_mode_only) continue;
        // The pointers refer to elements of `table`, so the result is valid only while that vector
        // lives and does not change.
        out.push_back(&m);
    }
    return out;
}

std::vector<std::string> run_paths(int tier) {
    return tier < 9 ? std::vector<std::string>{"NONE"} : std::vector<std::string>{"MER", "TERRE"};
}

}  // namespace

TEST_F(Content, EveryListedDefinitionLoadsAsItsKindWithItsId) {
    // The readers log every missing file, unknown key, bad value, unknown loot id and id that
    // differs from its registry name.
    for (const auto& p : data().problems) ADD_FAILURE() << p;
    // The table drops tier-99 creatures whose name is already there, so its size is not simply the
    // sum of both lists. Adding or removing a creature means changing this count.
    EXPECT_EQ(data().table.size(), 157u)
        << "fixed list plus the tier-99 creatures not already in it";
    // The map keeps one entry per file name, so the sum takes off seven for names that the lists
    // repeat and adds one for the storyteller.
    EXPECT_EQ(data().mobs.size(),
              FIXED_MOBS.size() + TIER99_MOBS.size() - 7 + ELITE_MOBS.size() + 1);
    EXPECT_EQ(data().catalogue.equipment.size(), 158u);
    EXPECT_EQ(data().catalogue.matrices.size(), MATRICES.size());
}

TEST_F(Content, HoldsNoDefinitionFileThatNothingLists) {
    // The reverse of the loading test: it gathers the path of every listed definition and then
    // looks for files on disk outside that set. The paths must be spelled as folder, slash, name
    // and extension, since that is how the listing below rebuilds them.
    std::set<std::string> listed;
    auto mob = [](const std::string& f) { return "resources/mobs/" + f + DEFINITION_EXTENSION; };
    for (const auto& f : FIXED_MOBS) listed.insert(mob(f));
    for (const auto& f : TIER99_MOBS) listed.insert(mob(f));
    for (const auto& e : ELITE_MOBS) listed.insert(mob(e.resource));
    listed.insert(mob(STORYTELLER_RESOURCE));
    for (const auto& run : EQUIPMENT_RUNS)
        for (const auto& id : run.ids) listed.insert(run.folder + "/" + id + DEFINITION_EXTENSION);
    for (const auto& m : MATRICES) listed.insert(m.resource + DEFINITION_EXTENSION);
    DirResources res(VELK_SOURCE_DIR);
    for (const std::string dir :
         {"resources/mobs", "resources/matrices", "resources/equipment",
          "resources/equipment/shop/elements", "resources/equipment/shop/noyaux",
          "resources/equipment/shop/coeurs"})
        for (const auto& name : res.list(dir))
            EXPECT_TRUE(listed.count(dir + "/" + name))
                << dir << "/" << name << " is loaded by nothing";
}

TEST_F(Content, EveryBossTierHasItsBossAtThatTierAndPath) {
    for (const auto& b : BOSSES) {
        auto it = std::find_if(data().table.begin(), data().table.end(), [&](const Mob& m) {
            return m.tier == b.tier && m.mob_name == b.name;
        });
        // The assertion has to come before `it` is dereferenced, as a missing boss leaves it at
        // the end of the table.
        ASSERT_TRUE(it != data().table.end()) << "no boss \"" << b.name << "\" at tier " << b.tier;
        if (b.path != "NONE") {
            EXPECT_EQ(it->path(), b.path) << b.name;
        }
        EXPECT_FALSE(it->is_elite || it->hard_mode_only) << b.name;
    }
}

TEST_F(Content, EveryTierOffersCreaturesOnEachPathItNeeds) {
    for (int tier = 1; tier <= 34; ++tier)
        for (const auto& path : run_paths(tier)) {
            auto c = candidates(data().table, tier, path);
            // A list that is not empty would prove too little, since candidates() also returns the
            // tier below: tier 20 could be filled by tier 19 alone. At least one creature must
            // belong to the tier itself.
            bool of_tier =
                std::any_of(c.begin(), c.end(), [&](const Mob* m) { return m->tier == tier; });
            EXPECT_TRUE(of_tier) << "tier " << tier << " on path " << path
                                 << " has no creature of its own";
        }
    // Path-tagged creatures spawn only on their path, and none after tier 14 but the two armadas.
    for (const auto& m : data().table) {
        if (m.tier == 99) continue;
        bool path_tier = m.tier >= 9 && m.tier <= 14;
        // The comparison works both ways: a creature of tiers 9 to 14 must carry a path, and one
        // of any other tier must not. This holds for the armadas too, so they have to sit at tier
        // 14 to be found at tier 15 below.
        EXPECT_EQ(m.path() != "NONE", path_tier) << m.file << " would never spawn";
    }
    const std::map<std::string, std::string> armadas = {{"Armada Chasseur", "MER"},
                                                        {"Armada de chasseurs", "TERRE"}};
    for (const auto& [name, path] : armadas) {
        auto c = candidates(data().table, 15, path);
        EXPECT_TRUE(std::any_of(c.begin(), c.end(), [&](const Mob* m) {
            return m->mob_name == name;
        })) << name;
    }
    // "Dark Multivers" only ever replaces a "Multivers" of its own tier.
    for (const char* name : {"Multivers", "Dark Multivers"})
        EXPECT_TRUE(std::any_of(data().table.begin(), data().table.end(),
                                [&](const Mob& m) { return m.tier == 34 && m.mob_name == name; }))
            << name << " at tier 34";
}

TEST_F(Content, NamesThePhaseRulesPickByAreTier99Creatures) {
    std::set<std::string> tier99;
    for (const auto& m : data().table)
        if (m.tier == 99) tier99.insert(m.mob_name);
    for (const auto& name : TIER99_NAMES) EXPECT_TRUE(tier99.count(name)) << "\"" << name << "\"";
    // Together with the loop above, equal sizes mean that the two sets of names are the same,
    // provided the list repeats no name. Two tier-99 creatures sharing a name would collapse into
    // one entry of the set.
    EXPECT_EQ(tier99.size(), TIER99_NAMES.size()) << "every tier-99 creature has its own name";
    for (const auto& f : TIER99_MOBS) EXPECT_EQ(data().mobs.at(f).tier, 99) << f;
}

TEST_F(Content, ElitesAndTheStorytellerMatchTheirQueueRows) {
    for (const auto& e : ELITE_MOBS) {
        // at() throws for a file that did not load, which ends this test with a failure instead of
        // comparing against an empty creature.
        const Mob& m = data().mobs.at(e.resource);
        EXPECT_TRUE(m.is_elite) << e.resource;
        EXPECT_EQ(m.tier, e.tier) << e.resource;
        EXPECT_EQ(m.path(), e.path) << e.resource;
    }
    for (const auto& [file, name] :
         std::map<std::string, std::string>{{"t11t_elite_joe_crusher", "Lt. John Crusher"},
                                            {"t11m_elite_joe_crusher", "Lt. John Crusher"},
                                            {"t11t_elite_endergized_hero", "Endergized Hero"},
                                            {"t11m_elite_endergized_hero", "Endergized Hero"},
                                            {STORYTELLER_RESOURCE, "Storyteller"}})
        EXPECT_EQ(data().mobs.at(file).mob_name, name);
    EXPECT_TRUE(data().mobs.at(STORYTELLER_RESOURCE).is_elite);
    for (const auto& m : data().table)
        EXPECT_FALSE(m.is_elite) << m.file << " is queued, never picked";
}

TEST_F(Content, NormalSpawnsNeverGetWeakerFromOneTierToTheNext) {
    // Mean base hit points of a normal pick of the tier's own creatures, with the path factor
    // and the first world's early factor of creature setup.
    auto mean_hp = [&](int tier, const std::string& path) {
        double hp = 0, weight = 0;
        for (const Mob* m : candidates(data().table, tier, path)) {
            // candidates() brings in the tier below as well, which would blur the step between two
            // tiers, so only the tier's own creatures count.
            if (m->tier != tier) continue;
            double p = tier >= 15 ? 0.6 : tier >= 9 ? 0.8 : 1.0;
            double early = tier <= 8 ? 0.65 : 1.0;
            // Sums weighted hit points for a weighted mean. At tier 20, creatures of 100 and 200
            // hit points with weights 3 and 1 give 100 x 0.6 x 3 + 200 x 0.6 x 1 = 300, and
            // divided by the total weight of 4 that is 75.
            hp += m->get_max_hp() * p * early * static_cast<double>(m->spawn_weight);
            weight += static_cast<double>(m->spawn_weight);
        }
        // A tier without creatures gives 0 rather than a division by zero, and so fails against
        // any tier before it that has some.
        return weight > 0 ? hp / weight : 0.0;
    };
    for (const std::string path : {"MER", "TERRE"})
        for (int tier = 2; tier <= 34; ++tier) {
            // Tier 9 is compared with tier 8, which has no path yet, so both paths start from the
            // same value. The factors matter at the borders: a mean of 300 at tier 14 counts as
            // 240, so tier 15 with its factor of 0.6 needs at least 400.
            std::string before = tier - 1 < 9 ? "NONE" : path;
            EXPECT_GE(mean_hp(tier, tier < 9 ? "NONE" : path), mean_hp(tier - 1, before))
                << "tier " << tier << " on path " << path;
        }
}

TEST_F(Content, LootMarksItsCarriersAndEveryDroppedFamilyHasOne) {
    std::set<std::string> dropped;
    for (const auto& [file, m] : data().mobs) {
        // Item and chance must come together: a chance without an item and an item that can never
        // drop both fail.
        EXPECT_EQ(!m.item().empty(), m.loot_equipment_chance > 0) << file;
        EXPECT_EQ(!m.matrix().empty(), m.loot_matrix_chance > 0) << file;
        if (m.loot_equipment) {
            EXPECT_FALSE(m.loot_equipment->shop_item) << file;
            dropped.insert(m.item());
        }
        if (m.loot_matrix) dropped.insert(m.matrix());
    }
    // Hell-scaled items come from the sin rifts and the elites; the storyteller's item from it.
    for (const auto* ids : {&SIN_ITEM_IDS, &ELITE_ITEM_IDS, &HELL_MATRIX_IDS})
        for (const auto& id : *ids)
            EXPECT_TRUE(dropped.count(id)) << id << " is dropped by nothing";
    EXPECT_EQ(data().mobs.at(STORYTELLER_RESOURCE).item(), "elem_storyteller");
    // The other direction: above, each family item needs a carrier, and here each carrier must be
    // of the right kind, an elite for elite items and a tier-99 creature for sin items.
    for (const auto& [file, m] : data().mobs) {
        if (contains(ELITE_ITEM_IDS, m.item())) {
            EXPECT_TRUE(m.is_elite) << file;
        }
        if (contains(SIN_ITEM_IDS, m.item())) {
            EXPECT_EQ(m.tier, 99) << file;
        }
    }
    // Every item of the creatures' run is some creature's loot; the deus chain's higher cores
    // replace the lowest one's drop in hell.
    for (const auto& id : EQUIPMENT_RUNS[0].ids) {
        // The two higher cores are exempt because no definition names them as loot. Only the
        // lowest one stands in a file, which the last check of this test pins down.
        if (id != END_DEUS_CHAIN[1] && id != END_DEUS_CHAIN[2]) {
            EXPECT_TRUE(dropped.count(id)) << id << " is dropped by nothing";
        }
    }
    EXPECT_EQ(data().mobs.at("t34_end_deus").item(), END_DEUS_CHAIN[0]);
}

TEST_F(Content, ItemFamiliesHaveTheSlotKindAndFlagsTheirIdsImply) {
    auto has = [](const std::string& id, const char* part) {
        return id.find(part) != std::string::npos;
    };
    for (const auto& [id, it] : data().catalogue.equipment) {
        // at() throws if the catalogue holds an item that no equipment run lists, so each item
        // must belong to a run to be checked here.
        const std::string& folder = data().folder_of.at(id);
        // Either the folder or the id prefix decides the slot, with noyau tried before coeur, and
        // everything else must be an element. This way both the shop folders and the prefixed ids
        // are covered.
        std::string slot = folder.ends_with("/noyaux") || id.starts_with("noyau_")   ? "noyau"
                           : folder.ends_with("/coeurs") || id.starts_with("coeur_") ? "coeur"
                                                                                     : "element";
        EXPECT_EQ(slot_name(it->slot_type), slot) << id;
        bool shop = folder.find("/shop/") != std::string::npos;
        EXPECT_EQ(it->shop_item, shop) << id;
        EXPECT_EQ(it->shop_price > 0, shop) << id << ": a shop item has a price, no other has";
        EXPECT_EQ(it->is_eternal, has(id, "eternel")) << id;
        // This runs one way only: a reality-only item must be a shop item, while a shop item need
        // not be reality-only.
        if (it->reality_only) {
            EXPECT_TRUE(shop) << id;
        }
        bool glitch = id == "element_eternel_glitch_0" || id == "element_eternel_glitch_1" ||
                      id == "element_eternel_8bits" || id == "element_eternel_16bits";
        EXPECT_EQ(it->scales_with_rl, glitch)
            << id << ": only the glitch family follows the reality";
    }
    for (const auto& [id, m] : data().catalogue.matrices) {
        bool shop = id.starts_with("shop_matrix_");
        EXPECT_EQ(m->shop_item, shop) << id;
        EXPECT_EQ(m->shop_price > 0, shop) << id;
        // Matrices have a second marker: "pvp" in the id makes one eternal just as "eternel" does,
        // whereas the equipment check above looks for "eternel" alone.
        EXPECT_EQ(m->is_eternal, has(id, "eternel") || has(id, "pvp")) << id;
        EXPECT_EQ(m->scales_with_rl, id == "matrix_eternel_encoded") << id;
    }
    EXPECT_GT(data().catalogue.base_matrix->get_total_points(), 0) << "the base matrix grows";

    // Each core of the end-deus chain is stronger than the one below it.
    double last = 0;
    // Starting from 0, the lowest core must have a positive attack bonus and each later one must
    // beat it strictly, so END_DEUS_CHAIN has to stay in rising order.
    for (const auto& id : END_DEUS_CHAIN) {
        EXPECT_EQ(item(id).slot_type, SlotType::NOYAU) << id;
        EXPECT_GT(item(id).percent_atk, last) << id;
        last = item(id).percent_atk;
    }
    // League rewards give their passive while owned: eternal trophies.
    for (const auto& [id, it] : data().catalogue.equipment) {
        if (EquipmentItem::pvp_passive(id)) {
            EXPECT_TRUE(it->is_eternal) << id;
        }
    }
}

TEST_F(Content, EachShopRungCostsMoreAndGivesMoreThanTheOneBefore) {
    using Stat = double EquipmentItem::*;
    // One line of shop items from cheapest to dearest, with a pointer to the member that should
    // grow along it, so that a single loop can check attack, health, defence and luck alike.
    struct Ladder {
        std::vector<std::string> ids;
        Stat stat;
    };
    std::vector<Ladder> ladders;
    const auto& elements = EQUIPMENT_RUNS[1].ids;
    const Stat stats[] = {&EquipmentItem::percent_atk, &EquipmentItem::percent_hp,
                          &EquipmentItem::percent_def, &EquipmentItem::percent_luck};
    // The element run is cut into four blocks of eight ids, in the order of `stats`: k = 1 takes
    // ids 8 to 15 and checks percent_hp. The run must keep that grouping and hold at least 32 ids,
    // or the slices would mix stats or pass its end.
    for (int k = 0; k < 4; ++k)
        ladders.push_back({{elements.begin() + 8 * k, elements.begin() + 8 * (k + 1)}, stats[k]});
    ladders.push_back({EQUIPMENT_RUNS[2].ids, &EquipmentItem::percent_atk});
    ladders.push_back({EQUIPMENT_RUNS[4].ids, &EquipmentItem::percent_hp});
    for (const auto& l : ladders) {
        // Price and stat start at 0, so the first rung must also have a positive price and a
        // positive bonus.
        int64_t price = 0;
        double stat = 0;
        bool reality_only = false;
        for (const auto& id : l.ids) {
            const EquipmentItem& it = item(id);
            EXPECT_GT(it.shop_price, price) << id;
            EXPECT_GT(it.*l.stat, stat) << id;
            // Once one rung is reality-only, all later ones must be: no, no, yes, yes passes,
            // while no, yes, no fails at the third.
            if (reality_only) {
                EXPECT_TRUE(it.reality_only) << id << ": a dearer rung is never easier to get";
            }
            reality_only = it.reality_only;
            price = it.shop_price;
            stat = it.*l.stat;
        }
        EXPECT_FALSE(item(l.ids.front()).reality_only) << "the first rung is for everyone";
    }
    // A dearer shop matrix never gives fewer points per level.
    std::vector<std::pair<int64_t, int64_t>> matrices;
    for (const auto& [id, m] : data().catalogue.matrices)
        if (m->shop_item) matrices.push_back({m->shop_price, m->get_total_points()});
    // Pairs sort by price and then by points, so matrices of equal price stand in rising order of
    // points and cannot fail among themselves. Equal points at a higher price are allowed.
    std::sort(matrices.begin(), matrices.end());
    for (size_t i = 1; i < matrices.size(); ++i)
        EXPECT_GE(matrices[i].second, matrices[i - 1].second)
            << "shop matrix at price " << matrices[i].first;
}

// Names of the definitions shown in English through the built-in text table.
class EnglishNames : public PreviewItemContext {
public:
    // Only a reference is kept, so the Tr must outlive this context. The test below declares `en`
    // before `ctx` for that reason.
    explicit EnglishNames(const Tr& tr) : tr_(tr) {}
    std::string t(const std::string& key) const override { return tr_.t(key); }

private:
    const Tr& tr_;
};

TEST_F(Content, EveryCreatureAndItemShowsItsNameFromTheTextTable) {
    // The resources are empty, so the names checked below do not depend on any text file on disk.
    MemoryResources res;
    const Tr en(res, "en");
    const EnglishNames ctx(en);
    const auto& table = en.entries();
    // Creatures: the key is "MOB_" and the definition's own name, as saved profiles hold it.
    for (const auto& [file, m] : data().mobs) {
        const auto it = table.find("MOB_" + m.mob_name);
        // Must stop the test here, because the next line reads through `it`.
        ASSERT_NE(it, table.end()) << file << ": no text for \"" << m.mob_name << "\"";
        EXPECT_EQ(en.mob(m.mob_name), it->second.en) << file;
    }
    // Items and matrices; the shop's stock keeps its English names in every language.
    for (const auto& [id, item] : data().catalogue.equipment) {
        if (item->shop_item) continue;
        const auto it = table.find("ITEM_" + id);
        ASSERT_NE(it, table.end()) << id;
        const std::string shown = item->get_display_name(ctx);
        // The display name has to contain the table's text, not equal it, which leaves room for
        // anything else that get_display_name puts around the name.
        EXPECT_NE(shown.find(it->second.en), std::string::npos) << id << ": " << shown;
    }
    for (const auto& [id, m] : data().catalogue.matrices) {
        if (m->shop_item) continue;
        const auto it = table.find("MATRIX_" + id);
        ASSERT_NE(it, table.end()) << id;
        EXPECT_NE(m->get_display_name(ctx).find(it->second.en), std::string::npos) << id;
    }
}
