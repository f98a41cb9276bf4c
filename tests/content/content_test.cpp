// The game's creature, equipment and matrix definitions: every file the registry and the
// creature table list loads as its kind, and the names, tiers, paths and families the rules rely
// on are there.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "content/content_lists.h"
#include "engine/json.h"
#include "engine/resources.h"

using namespace velk;
using namespace velk::content_test;

namespace {

const char* const EXT = ".json";

// The fields of each kind and how each is written; a file must hold exactly these keys.
enum class Kind { Text, Whole, Real, Flag, Hex, Choice };
struct Field {
    const char* key;
    Kind kind;
    double lo = -1e300, hi = 1e300;
    std::vector<std::string> choices = {};
};

const std::vector<Field> MOB_FIELDS = {
    {"mob_name", Kind::Text},
    {"sprite_texture", Kind::Text},
    {"tier", Kind::Whole, 1, 99},
    {"level", Kind::Whole, 1},
    {"path_tag", Kind::Choice, 0, 0, {"NONE", "MER", "TERRE"}},
    {"hp_percent", Kind::Real, 0.1, 5.0},
    {"dmg_percent", Kind::Real, 0.1, 5.0},
    {"xp_percent", Kind::Real, 0.1, 5.0},
    {"gold_percent", Kind::Real, 0.1, 5.0},
    {"spawn_weight", Kind::Whole, 1, 100},
    {"loot_matrix", Kind::Text},
    {"loot_matrix_chance", Kind::Real, 0, 1},
    {"rotate_to_player", Kind::Flag},
    {"base_angle", Kind::Real},
    {"flip_only", Kind::Flag},
    {"flip_inverted", Kind::Flag},
    {"flip_tilt", Kind::Real},
    {"loot_equipment", Kind::Text},
    {"loot_equipment_chance", Kind::Real, 0, 1},
    {"is_elite", Kind::Flag},
    {"hard_mode_only", Kind::Flag},
};

std::vector<Field> item_fields() {
    std::vector<Field> f = {
        {"item_id", Kind::Text},
        {"item_name", Kind::Text},
        {"description", Kind::Text},
        {"slot_type", Kind::Choice, 0, 0, {"noyau", "coeur", "element"}},
        {"icon", Kind::Text},
        {"mob_texture", Kind::Text},
        {"icon_tint", Kind::Hex},
        {"tier", Kind::Whole, 0},
        {"shop_item", Kind::Flag},
        {"shop_price", Kind::Whole, 0},
        {"is_eternal", Kind::Flag},
        {"scales_with_rl", Kind::Flag},
        {"reality_only", Kind::Flag},
    };
    for (const char* k : {"flat_atk", "flat_hp", "flat_def", "flat_luck", "extra_projectiles"})
        f.push_back({k, Kind::Whole, 0});
    for (const char* k : {"percent_atk",
                          "percent_hp",
                          "percent_def",
                          "percent_luck",
                          "final_hp_percent",
                          "crit_chance",
                          "xp_bonus",
                          "crit_damage",
                          "move_speed",
                          "attack_speed",
                          "lifesteal",
                          "resilience",
                          "overall_dmg",
                          "overall_res",
                          "projectile_speed_bonus",
                          "projectile_size_bonus",
                          "aura_size_bonus",
                          "damage_percent_bonus",
                          "special_event_chance",
                          "loot_chance_bonus",
                          "matter_percent_bonus",
                          "endergy_percent_bonus"})
        f.push_back({k, Kind::Real, 0});
    return f;
}
const std::vector<Field> ITEM_FIELDS = item_fields();

const std::vector<Field> MATRIX_FIELDS = {
    {"matrix_id", Kind::Text},          {"matrix_name", Kind::Text},
    {"description", Kind::Text},        {"atk_per_level", Kind::Whole, 0},
    {"hp_per_level", Kind::Whole, 0},   {"def_per_level", Kind::Whole, 0},
    {"luck_per_level", Kind::Whole, 0}, {"icon", Kind::Text},
    {"mob_texture", Kind::Text},        {"tier", Kind::Whole, 0},
    {"shop_item", Kind::Flag},          {"shop_price", Kind::Whole, 0},
    {"is_eternal", Kind::Flag},         {"scales_with_rl", Kind::Flag},
};

// Problems of one definition object against its fields, "" when there is none.
std::string schema_problems(const Json& obj, const std::vector<Field>& fields) {
    if (!obj.is_object()) return "not a JSON object";
    std::string out;
    auto add = [&](const std::string& s) { out += (out.empty() ? "" : "; ") + s; };
    std::set<std::string> known;
    for (const auto& f : fields) {
        known.insert(f.key);
        const Json* v = json_find(obj, f.key);
        if (!v) {
            add(std::string("missing \"") + f.key + "\"");
            continue;
        }
        bool ok = true;
        switch (f.kind) {
            case Kind::Text:
                ok = v->is_string();
                break;
            case Kind::Flag:
                ok = v->is_boolean();
                break;
            case Kind::Whole:
                ok = v->is_number_integer() && v->get<double>() >= f.lo && v->get<double>() <= f.hi;
                break;
            case Kind::Real:
                ok = v->is_number() && v->get<double>() >= f.lo && v->get<double>() <= f.hi;
                break;
            case Kind::Hex: {
                ok = v->is_string() && v->get<std::string>().size() == 6 &&
                     v->get<std::string>().find_first_not_of("0123456789abcdefABCDEF") ==
                         std::string::npos;
                break;
            }
            case Kind::Choice:
                ok = v->is_string() &&
                     std::count(f.choices.begin(), f.choices.end(), v->get<std::string>()) == 1;
                break;
        }
        if (!ok) add(std::string("bad \"") + f.key + "\": " + v->dump());
    }
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (!known.count(it.key())) add("unknown key \"" + it.key() + "\"");
    return out;
}

struct Mob {
    std::string file;
    std::string mob_name;
    int64_t tier = 0, level = 0, spawn_weight = 0;
    std::string path_tag;
    double hp_percent = 0;
    std::string loot_matrix, loot_equipment;
    double loot_matrix_chance = 0, loot_equipment_chance = 0;
    bool is_elite = false, hard_mode_only = false;

    // Base hit points of the creature (its definition's formula).
    double get_max_hp() const {
        double f = tier >= 15  ? 0.55
                   : tier >= 9 ? 0.85
                   : tier >= 7 ? 1.0
                               : 0.35 + (tier - 1) * 0.108;
        double L = static_cast<double>(level);
        return (10 + 50 * L + 0.05 * L * L) * hp_percent * f;
    }
};

struct Item {
    std::string resource;
    Json json;
    std::string id() const { return json_str(json, "item_id"); }
    std::string slot() const { return json_str(json, "slot_type"); }
    bool flag(const char* k) const { return json_bool(json, k); }
    double num(const char* k) const { return json_num(json, k); }
};

// Every definition of the game, read once for all tests.
class Content : public ::testing::Test {
protected:
    static void SetUpTestSuite() { data_ = new Data(load()); }
    static void TearDownTestSuite() {
        delete data_;
        data_ = nullptr;
    }

    struct Data {
        std::vector<std::string> problems;
        std::vector<Mob> table;           // the creature table: fixed list, then the tier-99 list
        std::map<std::string, Mob> mobs;  // every creature file, by file name
        std::vector<Item> items;          // registry order
        std::map<std::string, Item> item_by_id;
        std::map<std::string, Json> matrix_by_id;
    };
    static const Data& data() { return *data_; }

private:
    static Data load() {
        Data d;
        DirResources res(VELK_SOURCE_DIR);
        auto read = [&](const std::string& path,
                        const std::vector<Field>& fields) -> std::optional<Json> {
            auto text = res.read(path + EXT);
            if (!text) {
                d.problems.push_back(path + ": missing");
                return std::nullopt;
            }
            auto parsed = parse_json(*text);
            if (!parsed) {
                d.problems.push_back(path + ": " + parsed.error);
                return std::nullopt;
            }
            std::string p = schema_problems(*parsed.value, fields);
            if (!p.empty()) d.problems.push_back(path + ": " + p);
            return p.empty() ? parsed.value : std::nullopt;
        };
        auto read_mob = [&](const std::string& file) -> std::optional<Mob> {
            if (d.mobs.count(file)) return d.mobs[file];
            auto j = read("resources/mobs/" + file, MOB_FIELDS);
            if (!j) return std::nullopt;
            Mob m;
            m.file = file;
            m.mob_name = json_str(*j, "mob_name");
            m.tier = json_int(*j, "tier");
            m.level = json_int(*j, "level");
            m.spawn_weight = json_int(*j, "spawn_weight");
            m.path_tag = json_str(*j, "path_tag");
            m.hp_percent = json_num(*j, "hp_percent");
            m.loot_matrix = json_str(*j, "loot_matrix");
            m.loot_equipment = json_str(*j, "loot_equipment");
            m.loot_matrix_chance = json_num(*j, "loot_matrix_chance");
            m.loot_equipment_chance = json_num(*j, "loot_equipment_chance");
            m.is_elite = json_bool(*j, "is_elite");
            m.hard_mode_only = json_bool(*j, "hard_mode_only");
            if (m.tier > 34 && m.tier != 99)
                d.problems.push_back(file + ": tier " + std::to_string(m.tier));
            d.mobs[file] = m;
            return m;
        };
        for (const auto& f : FIXED_MOBS)
            if (auto m = read_mob(f)) d.table.push_back(*m);
        for (const auto& f : TIER99_MOBS) {
            auto m = read_mob(f);
            if (!m) continue;
            bool present = std::any_of(d.table.begin(), d.table.end(), [&](const Mob& o) {
                return o.tier == 99 && o.mob_name == m->mob_name;
            });
            if (!present) d.table.push_back(*m);
        }
        for (const auto& e : ELITE_MOBS) read_mob(e.resource);
        read_mob(STORYTELLER_RESOURCE);

        for (const auto& run : EQUIPMENT_RUNS)
            for (const auto& id : run.ids) {
                std::string path = run.folder + "/" + id;
                if (auto j = read(path, ITEM_FIELDS)) {
                    Item it{path, *j};
                    d.items.push_back(it);
                    d.item_by_id[it.id()] = it;
                }
            }
        for (const auto& m : MATRICES)
            if (auto j = read(m.resource, MATRIX_FIELDS))
                d.matrix_by_id[json_str(*j, "matrix_id")] = *j;
        return d;
    }

    static inline Data* data_ = nullptr;
};

bool contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

std::string boss_name(int tier, const std::string& path) {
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
        if (m.tier != tier && !(tier > 1 && m.tier == tier - 1)) continue;
        if (m.path_tag != "NONE" && m.path_tag != path) continue;
        if (space && m.path_tag != "NONE" && m.mob_name != "Armada Chasseur" &&
            m.mob_name != "Armada de chasseurs")
            continue;
        if (m.mob_name == boss_name(static_cast<int>(m.tier), path)) continue;
        if (m.mob_name == "Dark Multivers" || m.hard_mode_only) continue;
        out.push_back(&m);
    }
    return out;
}

std::vector<std::string> run_paths(int tier) {
    return tier < 9 ? std::vector<std::string>{"NONE"} : std::vector<std::string>{"MER", "TERRE"};
}

}  // namespace

TEST_F(Content, EveryListedDefinitionLoadsAsItsKindWithItsId) {
    for (const auto& p : data().problems) ADD_FAILURE() << p;

    EXPECT_EQ(data().table.size(), 157u)
        << "fixed list plus the tier-99 creatures not already in it";
    EXPECT_EQ(data().items.size(), 158u);
    EXPECT_EQ(data().item_by_id.size(), 158u) << "item ids are unique";
    for (const auto& it : data().items)
        EXPECT_EQ(it.resource.substr(it.resource.rfind('/') + 1), it.id())
            << "item id is its resource name";
    EXPECT_EQ(data().matrix_by_id.size(), MATRICES.size());
    for (const auto& m : MATRICES)
        EXPECT_TRUE(data().matrix_by_id.count(m.id)) << m.id << " in " << m.resource;
}

TEST_F(Content, HoldsNoDefinitionFileThatNothingLists) {
    std::set<std::string> listed;
    auto mob = [](const std::string& f) { return "resources/mobs/" + f + EXT; };
    for (const auto& f : FIXED_MOBS) listed.insert(mob(f));
    for (const auto& f : TIER99_MOBS) listed.insert(mob(f));
    for (const auto& e : ELITE_MOBS) listed.insert(mob(e.resource));
    listed.insert(mob(STORYTELLER_RESOURCE));
    for (const auto& run : EQUIPMENT_RUNS)
        for (const auto& id : run.ids) listed.insert(run.folder + "/" + id + EXT);
    for (const auto& m : MATRICES) listed.insert(m.resource + EXT);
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
        ASSERT_TRUE(it != data().table.end()) << "no boss \"" << b.name << "\" at tier " << b.tier;
        if (b.path != "NONE") {
            EXPECT_EQ(it->path_tag, b.path) << b.name;
        }
        EXPECT_FALSE(it->is_elite || it->hard_mode_only) << b.name;
    }
}

TEST_F(Content, EveryTierOffersCreaturesOnEachPathItNeeds) {
    for (int tier = 1; tier <= 34; ++tier)
        for (const auto& path : run_paths(tier)) {
            auto c = candidates(data().table, tier, path);
            bool of_tier =
                std::any_of(c.begin(), c.end(), [&](const Mob* m) { return m->tier == tier; });
            EXPECT_TRUE(of_tier) << "tier " << tier << " on path " << path
                                 << " has no creature of its own";
        }
    // Path-tagged creatures spawn only on their path, and none after tier 14 but the two armadas.
    for (const auto& m : data().table) {
        if (m.tier == 99) continue;
        bool path_tier = m.tier >= 9 && m.tier <= 14;
        EXPECT_EQ(m.path_tag != "NONE", path_tier) << m.file << " would never spawn";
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
    EXPECT_EQ(tier99.size(), TIER99_NAMES.size()) << "every tier-99 creature has its own name";
    for (const auto& f : TIER99_MOBS) EXPECT_EQ(data().mobs.at(f).tier, 99) << f;
}

TEST_F(Content, ElitesAndTheStorytellerMatchTheirQueueRows) {
    for (const auto& e : ELITE_MOBS) {
        const Mob& m = data().mobs.at(e.resource);
        EXPECT_TRUE(m.is_elite) << e.resource;
        EXPECT_EQ(m.tier, e.tier) << e.resource;
        EXPECT_EQ(m.path_tag, e.path) << e.resource;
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
            if (m->tier != tier) continue;
            double p = tier >= 15 ? 0.6 : tier >= 9 ? 0.8 : 1.0;
            double early = tier <= 8 ? 0.65 : 1.0;
            hp += m->get_max_hp() * p * early * static_cast<double>(m->spawn_weight);
            weight += static_cast<double>(m->spawn_weight);
        }
        return weight > 0 ? hp / weight : 0.0;
    };
    for (const std::string path : {"MER", "TERRE"})
        for (int tier = 2; tier <= 34; ++tier) {
            std::string before = tier - 1 < 9 ? "NONE" : path;
            EXPECT_GE(mean_hp(tier, tier < 9 ? "NONE" : path), mean_hp(tier - 1, before))
                << "tier " << tier << " on path " << path;
        }
}

TEST_F(Content, LootNamesKnownDefinitionsAndMarksItsCarriers) {
    std::set<std::string> dropped;
    for (const auto& [file, m] : data().mobs) {
        EXPECT_EQ(!m.loot_equipment.empty(), m.loot_equipment_chance > 0) << file;
        EXPECT_EQ(!m.loot_matrix.empty(), m.loot_matrix_chance > 0) << file;
        if (!m.loot_equipment.empty()) {
            EXPECT_TRUE(data().item_by_id.count(m.loot_equipment))
                << file << ": " << m.loot_equipment;
            dropped.insert(m.loot_equipment);
        }
        if (!m.loot_matrix.empty()) {
            EXPECT_TRUE(data().matrix_by_id.count(m.loot_matrix)) << file << ": " << m.loot_matrix;
            dropped.insert(m.loot_matrix);
        }
        if (data().item_by_id.count(m.loot_equipment)) {
            EXPECT_FALSE(data().item_by_id.at(m.loot_equipment).flag("shop_item")) << file;
        }
    }
    // Hell-scaled items come from the sin rifts and the elites; the storyteller's item from it.
    for (const auto& id : SIN_ITEM_IDS)
        EXPECT_TRUE(dropped.count(id)) << id << " is dropped by nothing";
    for (const auto& id : ELITE_ITEM_IDS)
        EXPECT_TRUE(dropped.count(id)) << id << " is dropped by nothing";
    for (const auto& id : HELL_MATRIX_IDS)
        EXPECT_TRUE(dropped.count(id)) << id << " is dropped by nothing";
    EXPECT_EQ(data().mobs.at(STORYTELLER_RESOURCE).loot_equipment, "elem_storyteller");
    for (const auto& [file, m] : data().mobs) {
        if (contains(ELITE_ITEM_IDS, m.loot_equipment)) {
            EXPECT_TRUE(m.is_elite) << file;
        }
        if (contains(SIN_ITEM_IDS, m.loot_equipment)) {
            EXPECT_EQ(m.tier, 99) << file;
        }
    }
    // Every item of the creatures' run is some creature's loot; the deus chain's higher cores
    // replace the lowest one's drop in hell.
    for (const auto& id : EQUIPMENT_RUNS[0].ids)
        if (id != END_DEUS_CHAIN[1] && id != END_DEUS_CHAIN[2]) {
            EXPECT_TRUE(dropped.count(id)) << id << " is dropped by nothing";
        }
    EXPECT_EQ(data().mobs.at("t34_end_deus").loot_equipment, END_DEUS_CHAIN[0]);
}

TEST_F(Content, ItemFamiliesHaveTheSlotKindAndFlagsTheirIdsImply) {
    auto has = [](const std::string& id, const char* part) {
        return id.find(part) != std::string::npos;
    };
    for (const auto& it : data().items) {
        const std::string id = it.id();
        std::string folder = it.resource.substr(0, it.resource.rfind('/'));
        std::string slot = folder.ends_with("/noyaux") || id.starts_with("noyau_")   ? "noyau"
                           : folder.ends_with("/coeurs") || id.starts_with("coeur_") ? "coeur"
                                                                                     : "element";
        EXPECT_EQ(it.slot(), slot) << id;
        bool shop = folder.find("/shop/") != std::string::npos;
        EXPECT_EQ(it.flag("shop_item"), shop) << id;
        EXPECT_EQ(it.num("shop_price") > 0, shop)
            << id << ": a shop item has a price, no other has";
        EXPECT_EQ(it.flag("is_eternal"), has(id, "eternel")) << id;
        if (it.flag("reality_only")) {
            EXPECT_TRUE(shop) << id;
        }
        bool glitch = id == "element_eternel_glitch_0" || id == "element_eternel_glitch_1" ||
                      id == "element_eternel_8bits" || id == "element_eternel_16bits";
        EXPECT_EQ(it.flag("scales_with_rl"), glitch)
            << id << ": only the glitch family follows the reality";
    }
    for (const auto& [id, m] : data().matrix_by_id) {
        bool shop = id.starts_with("shop_matrix_");
        EXPECT_EQ(json_bool(m, "shop_item"), shop) << id;
        EXPECT_EQ(json_int(m, "shop_price") > 0, shop) << id;
        EXPECT_EQ(json_bool(m, "is_eternal"), has(id, "eternel") || has(id, "pvp")) << id;
        EXPECT_EQ(json_bool(m, "scales_with_rl"), id == "matrix_eternel_encoded") << id;
    }
    const Json& base = data().matrix_by_id.at("matrix_base");
    EXPECT_GT(json_int(base, "atk_per_level") + json_int(base, "hp_per_level"), 0)
        << "the base matrix grows";

    // Each core of the end-deus chain is stronger than the one below it.
    double last = 0;
    for (const auto& id : END_DEUS_CHAIN) {
        const Item& it = data().item_by_id.at(id);
        EXPECT_EQ(it.slot(), "noyau") << id;
        EXPECT_GT(it.num("percent_atk"), last) << id;
        last = it.num("percent_atk");
    }
    // League rewards give their passive while owned: they are eternal trophies, never loot.
    for (const auto& run : EQUIPMENT_RUNS)
        for (const auto& id : run.ids)
            if (has(id, "pvp")) {
                EXPECT_TRUE(data().item_by_id.at(id).flag("is_eternal")) << id;
            }
}

TEST_F(Content, EachShopRungCostsMoreAndGivesMoreThanTheOneBefore) {
    struct Ladder {
        std::vector<std::string> ids;
        const char* stat;
    };
    std::vector<Ladder> ladders;
    const auto& elements = EQUIPMENT_RUNS[1].ids;
    const char* stats[] = {"percent_atk", "percent_hp", "percent_def", "percent_luck"};
    for (int k = 0; k < 4; ++k)
        ladders.push_back({{elements.begin() + 8 * k, elements.begin() + 8 * (k + 1)}, stats[k]});
    ladders.push_back({EQUIPMENT_RUNS[2].ids, "percent_atk"});
    ladders.push_back({EQUIPMENT_RUNS[4].ids, "percent_hp"});
    for (const auto& l : ladders) {
        double price = 0, stat = 0;
        bool reality_only = false;
        for (const auto& id : l.ids) {
            const Item& it = data().item_by_id.at(id);
            EXPECT_GT(it.num("shop_price"), price) << id;
            EXPECT_GT(it.num(l.stat), stat) << id << " " << l.stat;
            if (reality_only) {
                EXPECT_TRUE(it.flag("reality_only"))
                    << id << ": a dearer rung is never easier to get";
            }
            reality_only = it.flag("reality_only");
            price = it.num("shop_price");
            stat = it.num(l.stat);
        }
        EXPECT_FALSE(data().item_by_id.at(l.ids.front()).flag("reality_only"))
            << "the first rung is for everyone";
    }
    // A dearer shop matrix never gives fewer points per level.
    std::vector<std::pair<int64_t, int64_t>> matrices;
    for (const auto& [id, m] : data().matrix_by_id)
        if (json_bool(m, "shop_item"))
            matrices.push_back({json_int(m, "shop_price"),
                                json_int(m, "atk_per_level") + json_int(m, "hp_per_level") +
                                    json_int(m, "def_per_level") + json_int(m, "luck_per_level")});
    std::sort(matrices.begin(), matrices.end());
    for (size_t i = 1; i < matrices.size(); ++i)
        EXPECT_GE(matrices[i].second, matrices[i - 1].second)
            << "shop matrix at price " << matrices[i].first;
}
