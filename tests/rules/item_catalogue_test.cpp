/*
 * Checks the fixed lists of definition paths and the loader that turns them into the matrix and
 * item registries. Each loader test puts a few JSON texts into memory, runs load(), and then reads
 * the registries and the captured log. Paths without a text are the normal case here, since the
 * loader skips them and reports them together. Creature definitions come last in the order of
 * calls, because their loot names are resolved against registries that load() has already filled.
 */
#include "rules/item_catalogue.h"

#include <gtest/gtest.h>

#include <set>

using namespace velk;

namespace {

// The log is initialised from the capture sink, so capture must stay declared above it: members
// are initialised in the order of their declaration.
struct CatalogueFixture {
    MemoryResources res;
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    Logger log{capture};
    ItemCatalogue catalogue;

    // Takes the path as the lists spell it, without the extension, and stores it under the name
    // the loader reads.
    void add(const std::string& path, const std::string& json) { res.files[path + ".json"] = json; }
};

// Resolves loot against the registries as they stand, so a loot name is unknown until the
// catalogue has been loaded.
std::optional<MobData> load_mob(CatalogueFixture& f, std::string_view path) {
    return load_mob_definition(f.res, f.log, path, f.catalogue.matrices, f.catalogue.equipment);
}

}  // namespace

TEST(ItemCatalogue, ListsNameEveryDefinitionOnce) {
    std::set<std::string> paths, matrix_ids;
    for (const auto& m : MATRIX_RESOURCES) {
        // insert() reports false for a value already in the set. Both lists share the paths set,
        // so a path appearing in both of them fails as well.
        EXPECT_TRUE(paths.insert(m.path).second) << m.path;
        EXPECT_TRUE(matrix_ids.insert(m.matrix_id).second) << m.matrix_id;
    }
    std::set<std::string> names;
    for (std::string_view e : EQUIPMENT_RESOURCES) {
        EXPECT_TRUE(paths.insert(std::string(e)).second) << e;
        // Keeps what follows the last slash: resources/equipment/elem_photon becomes elem_photon.
        names.insert(std::string(e.substr(e.rfind('/') + 1)));
    }
    // 29 matrices and 158 items make 187 paths, the total from which the missing-file count of the
    // next test follows.
    EXPECT_EQ(paths.size(), 29u + 158u);
    // Pins entries at fixed positions, because the list order becomes the registry order and, for
    // repeated ids, decides which definition wins.
    EXPECT_EQ(std::string(MATRIX_RESOURCES[0].matrix_id), "matrix_base");
    EXPECT_EQ(EQUIPMENT_RESOURCES[0], "resources/equipment/elem_photon");
    EXPECT_EQ(EQUIPMENT_RESOURCES[47], "resources/equipment/shop/elements/shop_glint_power");
    EXPECT_EQ(EQUIPMENT_RESOURCES[157], "resources/equipment/shop/coeurs/shop_absolute_aegis");
    for (const char* id : {"elem_storyteller", "noyau_end_deus", "elem_eternel_pvp_cosmique",
                           "elem_elite_or", "noyau_eternel_orgueil", "shop_absolute_fury"})
        EXPECT_TRUE(names.count(id)) << id;
}

TEST(ItemCatalogue, RegistersInListOrderAndSkipsWhatCannotBeRead) {
    CatalogueFixture f;
    f.add("resources/matrices/matrix_base", R"({"matrix_id": "matrix_base", "atk_per_level": 1})");
    f.add("resources/matrices/matrix_adn", R"({"matrix_id": "matrix_adn"})");
    // Registered under the list's id, whatever the file says.
    f.add("resources/equipment/matrix_eternel_cycle", R"({"matrix_id": "cycle"})");
    // A single unknown key rejects the whole definition, so this matrix must be absent from the
    // registry and not merely lack the field.
    f.add("resources/matrices/matrix_neutrino", R"({"matrix_id": "matrix_neutrino", "x": 1})");
    f.add("resources/equipment/elem_photon", R"({"item_id": "elem_photon"})");
    f.add("resources/equipment/elem_neutron", "{not json");
    f.add("resources/equipment/coeur_fer", R"({"item_id": "coeur_fer", "slot_type": "coeur"})");
    f.add("resources/equipment/shop/coeurs/shop_absolute_aegis",
          R"({"item_id": "shop_absolute_aegis", "shop_item": true})");
    f.catalogue.load(f.res, f.log);

    std::vector<std::string> matrix_order, item_order;
    for (const auto& [id, m] : f.catalogue.matrices) matrix_order.push_back(id);
    for (const auto& [id, it] : f.catalogue.equipment) item_order.push_back(id);
    EXPECT_EQ(matrix_order,
              (std::vector<std::string>{"matrix_base", "matrix_adn", "matrix_eternel_cycle"}));
    // The list's id is also written into the object, replacing the id from the file, so the
    // registry key and the field agree.
    EXPECT_EQ(f.catalogue.matrices.get("matrix_eternel_cycle")->matrix_id, "matrix_eternel_cycle");
    EXPECT_EQ(item_order,
              (std::vector<std::string>{"elem_photon", "coeur_fer", "shop_absolute_aegis"}));
    EXPECT_EQ(f.catalogue.base_matrix->atk_per_level, 1);
    EXPECT_EQ(f.catalogue.equipment.get("elem_gone"), nullptr);

    EXPECT_TRUE(
        f.capture->contains("[Items] resources/matrices/matrix_neutrino.json: unknown key \"x\""));
    EXPECT_TRUE(f.capture->contains("[Items] resources/equipment/elem_neutron.json: not JSON"));
    EXPECT_TRUE(f.capture->contains("matrix_id \"cycle\" registered as \"matrix_eternel_cycle\""));
    // Eight of the 187 listed files were added, leaving 179. The two rejected files exist and have
    // their own messages, so they are not counted as missing.
    EXPECT_TRUE(f.capture->contains("[Items] 179 definition files missing:"));
}

TEST(ItemCatalogue, ALaterItemWithTheSameIdReplacesTheEarlierInPlace) {
    CatalogueFixture f;
    f.add("resources/equipment/elem_photon", R"({"item_id": "elem_photon", "flat_atk": 1})");
    f.add("resources/equipment/elem_neutron", R"({"item_id": "elem_neutron"})");
    // The positron file carries the photon's id. Unlike a matrix, an item is registered under the
    // id inside its file, so this definition collides with the first one.
    f.add("resources/equipment/elem_positron", R"({"item_id": "elem_photon", "flat_atk": 2})");
    f.catalogue.load(f.res, f.log);
    ASSERT_EQ(f.catalogue.equipment.size(), 2u);
    // The replacement keeps the first position and takes the new values, which leaves two items
    // from three files.
    EXPECT_EQ(f.catalogue.equipment.begin()->first, "elem_photon");
    EXPECT_EQ(f.catalogue.equipment.get("elem_photon")->flat_atk, 2);
    EXPECT_TRUE(f.capture->contains("item_id \"elem_photon\" differs from its file name"));
}

TEST(ItemCatalogue, WithoutABaseMatrixFileAnEmptyOneStandsIn) {
    CatalogueFixture f;
    // Nothing was added, so every path is missing. The load must still leave a usable base matrix,
    // with the usual id and no points, so base_matrix is not null.
    f.catalogue.load(f.res, f.log);
    ASSERT_NE(f.catalogue.base_matrix, nullptr);
    EXPECT_EQ(f.catalogue.base_matrix->matrix_id, "matrix_base");
    EXPECT_EQ(f.catalogue.base_matrix->get_total_points(), 0);
    EXPECT_TRUE(f.capture->contains("[Items] no base matrix definition; using an empty one"));
}

TEST(ItemCatalogue, CreaturesResolveTheirLootAgainstTheRegistry) {
    CatalogueFixture f;
    f.add("resources/matrices/matrix_adn", R"({"matrix_id": "matrix_adn"})");
    f.catalogue.load(f.res, f.log);
    f.res.files["resources/mobs/slime.json"] =
        R"({"mob_name": "Slime", "loot_matrix": "matrix_adn", "loot_matrix_chance": 0.2})";
    f.res.files["resources/mobs/ghost.json"] =
        R"({"mob_name": "Ghost", "loot_equipment": "elem_gone"})";
    auto slime = load_mob(f, "resources/mobs/slime");
    ASSERT_TRUE(slime);
    EXPECT_EQ(slime->loot_matrix, f.catalogue.matrices.get("matrix_adn"));
    // An unknown loot name rejects the whole creature instead of loading it without loot.
    EXPECT_FALSE(load_mob(f, "resources/mobs/ghost"));
    EXPECT_TRUE(f.capture->contains("names no known item: elem_gone"));
    // A missing file gives the same empty result as a rejected one; the two can be told apart by
    // the log message.
    EXPECT_FALSE(load_mob(f, "resources/mobs/none"));
    EXPECT_TRUE(f.capture->contains("[Items] missing definition resources/mobs/none.json"));
}
