// The game's pictures: every path that a definition, the attack catalogue or the screens name is
// a file that the engine's reader decodes, of a sensible size and not blank; the near fog tile
// meets its mirrored neighbours without a visible crease.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/json.h"
#include "engine/media/texture.h"
#include "rules/attack_catalogue.h"

using namespace velk;
namespace fs = std::filesystem;

namespace {

const std::string ROOT = VELK_SOURCE_DIR;

// Pictures the code names by a fixed resource path (under resources/, without ".png").
const std::vector<std::string> KIT = {
    "icon/Iconmatrice", "icon/Iconnoyau", "icon/Iconcoeur", "icon/Iconelement",
    "icon/Atk1", "icon/Hp1", "icon/Def1", "icon/lck1",
    "icon/shop_shard_fury", "icon/shop_shard_aegis", "icon/shop_multishot_element",
    "icon/shop_matrix_guardian",
    "Sprites/Tentacule", "mob/CosmicAttack Enemy", "mob elite/Storyteller",
    "icon/tab_entity", "icon/tab_bestiary", "icon/tab_quests", "icon/tab_multi",
    "icon/tab_options", "icon/chat", "hub/title", "hub/background",
    "BackGround/fog_near", "BackGround/micro_v3",
};
// The far backgrounds fill a portrait screen of 540 x 960 layout units at twice that density.
const std::vector<std::string> FAR = {"BackGround/mer_v3", "BackGround/terre_v3",
                                      "BackGround/espace_v3", "BackGround/bg space post sun",
                                      "BackGround/micro_v3", "hub/background"};

std::string kit_path(const std::string& name) {
    return "resources/" + name + ".png";
}

struct Named {
    std::string path;    // relative to the resource root
    std::string source;  // who names it
};

// Every picture path in the creature, equipment and matrix definitions.
std::vector<Named> content_pictures() {
    std::vector<Named> out;
    for (const char* dir : {"resources/mobs", "resources/equipment", "resources/matrices"}) {
        for (const auto& e : fs::recursive_directory_iterator(ROOT + "/" + dir)) {
            if (!e.is_regular_file() || e.path().extension() != ".json") continue;
            std::ifstream in(e.path());
            std::stringstream text;
            text << in.rdbuf();
            auto parsed = parse_json(text.str());
            if (!parsed) {
                ADD_FAILURE() << e.path() << ": " << parsed.error;
                continue;
            }
            for (const char* key : {"sprite_texture", "icon", "mob_texture"}) {
                auto it = parsed.value->find(key);
                if (it != parsed.value->end() && it->is_string() && !it->get<std::string>().empty())
                    out.push_back({it->get<std::string>(),
                                   fs::relative(e.path(), ROOT).string() + " " + key});
            }
        }
    }
    return out;
}

std::vector<Named> every_picture() {
    std::vector<Named> all = content_pictures();
    for (const AttackEntry& a : all_attacks())
        all.push_back({"resources/" + a.record.icon + ".png", "attack " + a.id});
    for (const auto& k : KIT) all.push_back({kit_path(k), "kit"});
    return all;
}

double opaque_share(const PixelImage& img) {
    size_t n = 0;
    for (size_t i = 3; i < img.rgba.size(); i += 4)
        if (img.rgba[i] > 0) ++n;
    return double(n) / (double(img.width) * img.height);
}

}  // namespace

TEST(Assets, EveryNamedPictureDecodesWithASizeAndVisiblePixels) {
    const auto pictures = every_picture();
    ASSERT_GT(pictures.size(), 400u) << "the content, the 48 attacks and the kit";
    std::set<std::string> seen;
    for (const auto& p : pictures) {
        if (!seen.insert(p.path).second) continue;
        ASSERT_EQ(p.path.rfind("resources/", 0), 0u) << p.source << ": " << p.path;
        ASSERT_EQ(p.path.substr(p.path.size() - 4), ".png") << p.source << ": " << p.path;
        const PixelImage img = read_image_file(ROOT + "/" + p.path);
        ASSERT_FALSE(img.empty()) << p.source << " names a picture that does not decode: "
                                  << p.path;
        EXPECT_GE(std::min(img.width, img.height), 48) << p.path;
        EXPECT_LE(std::max(img.width, img.height), 2048) << p.path;
        const double share = opaque_share(img);
        EXPECT_GT(share, 0.01) << p.path << " is empty or fully transparent";
    }
    // All 48 icons are distinct files (clone and rebond differ).
    std::set<std::string> icons;
    for (const AttackEntry& a : all_attacks()) icons.insert(a.record.icon);
    EXPECT_EQ(icons.size(), 48u);
}

TEST(Assets, CreaturePicturesAreSquareAndLargeEnoughForABoss) {
    for (const auto& p : content_pictures()) {
        if (p.source.find("sprite_texture") == std::string::npos) continue;
        const PixelImage img = read_image_file(ROOT + "/" + p.path);
        ASSERT_FALSE(img.empty()) << p.path;
        EXPECT_EQ(img.width, img.height) << p.path;
        // A boss at full size shows the picture at 0.2 x 3 x 0.75 of its pixels: about 160 px
        // on screen wants at least 256 of them.
        EXPECT_GE(img.width, 256) << p.path;
        // It fills its square, so that it still reads at slot size: its visible part spans
        // most of the picture along its longer side.
        int x0 = img.width, x1 = -1, y0 = img.height, y1 = -1;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (img.at(x, y).a > 0.5) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        EXPECT_GE(std::max(x1 - x0, y1 - y0) + 1, img.width * 3 / 4) << p.path;
    }
}

TEST(Assets, FarBackgroundsFillAPortraitScreenAndAreOpaque) {
    for (const auto& name : FAR) {
        const PixelImage img = read_image_file(ROOT + "/" + kit_path(name));
        ASSERT_FALSE(img.empty()) << name;
        EXPECT_GE(img.width, 1080) << name;
        EXPECT_GE(img.height, 1920) << name;
        EXPECT_DOUBLE_EQ(opaque_share(img), 1.0) << name;
        size_t full = 0;
        for (size_t i = 3; i < img.rgba.size(); i += 4) full += img.rgba[i] == 255;
        EXPECT_EQ(full, img.rgba.size() / 4) << name << " has see-through pixels";
    }
}

namespace {

// One channel of the fog tile (alpha carries its look).
struct Channel {
    int w = 0, h = 0;
    std::vector<double> v;
    double at(int x, int y) const { return v[size_t(y) * w + x]; }
};

Channel alpha_of(const PixelImage& img) {
    Channel c{img.width, img.height, {}};
    c.v.resize(size_t(img.width) * img.height);
    for (size_t i = 0; i < c.v.size(); ++i) c.v[i] = img.rgba[i * 4 + 3];
    return c;
}

// The 3 x 3 arrangement of the fog layer: a tile in another column is mirrored sideways, one in
// another row mirrored vertically.
Channel mirrored_3x3(const Channel& t) {
    Channel out{t.w * 3, t.h * 3, {}};
    out.v.resize(size_t(out.w) * out.h);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < t.h; ++y)
                for (int x = 0; x < t.w; ++x) {
                    int sx = c == 1 ? x : t.w - 1 - x;
                    int sy = r == 1 ? y : t.h - 1 - y;
                    out.v[size_t(r * t.h + y) * out.w + c * t.w + x] = t.at(sx, sy);
                }
    return out;
}

}  // namespace

TEST(Assets, NearFogMeetsItsMirroredNeighboursWithoutASeam) {
    const PixelImage img = read_image_file(ROOT + "/" + kit_path("BackGround/fog_near"));
    ASSERT_FALSE(img.empty());
    const Channel tile = alpha_of(img);
    const Channel grid = mirrored_3x3(tile);
    const int W = tile.w, H = tile.h;
    // Across each seam of the centre tile the neighbouring pixels are equal.
    for (int y = 0; y < H; ++y) {
        EXPECT_EQ(grid.at(W - 1, H + y), grid.at(W, H + y));
        EXPECT_EQ(grid.at(2 * W - 1, H + y), grid.at(2 * W, H + y));
    }
    for (int x = 0; x < W; ++x) {
        EXPECT_EQ(grid.at(W + x, H - 1), grid.at(W + x, H));
        EXPECT_EQ(grid.at(W + x, 2 * H - 1), grid.at(W + x, 2 * H));
    }
    // A mirror shows as a crease where the picture still slopes at its edge: the slope over a
    // few pixels toward each seam must be no steeper than the picture's slope inside.
    const int k = 6;
    auto slope_x = [&](int x) {
        double s = 0;
        for (int y = 0; y < H; ++y) s += std::abs(tile.at(x, y) - tile.at(x + (x < W / 2 ? k : -k), y));
        return s / H;
    };
    auto slope_y = [&](int y) {
        double s = 0;
        for (int x = 0; x < W; ++x) s += std::abs(tile.at(x, y) - tile.at(x, y + (y < H / 2 ? k : -k)));
        return s / W;
    };
    double inside = 0;
    int n = 0;
    for (int x = W / 8; x < W - W / 8 - k; x += W / 16, ++n) inside += slope_x(x) + slope_y(x);
    inside /= 2 * n;
    for (double edge : {slope_x(0), slope_x(W - 1), slope_y(0), slope_y(H - 1)})
        EXPECT_LE(edge, inside * 1.5 + 0.5) << "inside " << inside;
    // The fog is a veil: mostly see-through, but not empty.
    double mean = 0;
    for (double a : tile.v) mean += a;
    mean /= double(tile.v.size());
    EXPECT_GT(mean, 2.0);
    EXPECT_LT(mean, 90.0);
}
