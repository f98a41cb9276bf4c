// purchase-crash-check: kills a game at random moments of a scripted shopping round and checks
// every profile it leaves on the disk: each purchase is there whole (its price paid and what it
// bought owned) or not at all.
//
//   purchase-crash-check [--kills N] [--seed S] [--data-dir DIR]
//
// Each kill starts a child process over a copy of a late-game profile rich in matter: the
// game's own services (headless), the real profile store with its background writer, on a real
// folder. The child buys through the shop screen, as its price buttons do, and through the
// matter-to-endergy exchange: equipment, matrices, element and attack slots, a few frames of 60
// per second of wall time apart, so that the writer's hand-overs fall between and inside them.
// Every other round plays the shop of a run, with its checkpoint on the disk. The parent kills
// the child (SIGKILL) at a random moment, then starts the store on the folder as the game does
// (with its recovery of a crash between renames) and checks the profile against the purchases
// the child had begun. Prints one line per inconsistent profile and a summary; exits 1 when
// one was found. What it leaves out: power losses (the disk's own order of writes), and
// purchases elsewhere than the shop and the exchange.
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/late_game_profile.h"
#include "app/app.h"
#include "engine/data_dir.h"
#include "engine/resources.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "menus/endergy_purchase_popup.h"
#include "menus/shop_catalogue.h"
#include "menus/shop_menu.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"

namespace fs = std::filesystem;
using namespace velk;

namespace {

enum Kind : int { ITEM, MATRIX, ELEMENT_SLOT, ATTACK_SLOT, EXCHANGE };
const char* const KIND_NAMES[] = {"item", "matrix", "element slot", "attack slot", "exchange"};

// What the child has begun to buy, shared with the parent: an entry is written before its
// purchase starts.
struct Purchase {
    int kind;
    char id[96];
    double price;
    double endergy_after;  // the exchange's balance once done
};
struct Shared {
    std::atomic<int> ready;
    std::atomic<int> count;
    Purchase purchases[512];
};

struct Game {
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    Platform platform;
    SceneTree tree;
    std::unique_ptr<Services> services;

    Game(const std::string& dir, const std::string& resources) {
        platform.log = std::make_unique<Logger>(capture);
        platform.log->set_quiet(true);
        platform.clock = std::make_unique<ManualClock>(1767225600.0);
        platform.random = std::make_unique<Random>(1);
        platform.data = std::make_unique<FsDataDir>(dir, *platform.log);
        platform.resources = std::make_unique<DirResources>(resources);
        platform.os.headless = true;
        services = std::make_unique<Services>(platform, &tree);
        create_media_services(*services, true);
        create_services(*services);
    }
    ~Game() {
        while (tree.root()->child_count() > 0) tree.root()->remove_child(tree.root()->child(0));
        services.reset();
    }
    SaveManager& save() { return services->get<SaveManager>(); }
    GameManager& gm() { return services->get<GameManager>(); }
    // One frame of the game's length, in wall time too: the writer's interval is wall time.
    void frame() {
        tree.step(1.0 / 60.0);
        static_cast<ManualClock&>(*platform.clock).advance(1.0 / 60.0);
        std::this_thread::sleep_for(std::chrono::microseconds(16667));
    }
};

// The child: a shopping round as fast as a player taps, then idle frames until it is killed.
[[noreturn]] void shop_forever(const std::string& dir, const std::string& resources, bool in_run,
                               uint64_t seed, Shared* shared) {
    Game game(dir, resources);
    SaveManager& save = game.save();
    GameManager& gm = game.gm();
    save.start_background_writes();
    gm.gold = save.gold;
    if (in_run) {
        gm.save_run_state();
        save.flush();
    }
    auto* shop = game.tree.root()->add<ShopMenu>(*game.services);
    shop->in_game = in_run;
    shop->open();
    auto* exchange = game.tree.root()->add<EndergyPurchasePopup>(*game.services);
    exchange->open();
    game.frame();
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<int> pause_frames(1, 5);
    shared->ready.store(1);

    auto note = [&](int kind, const std::string& id, double price, double endergy_after) {
        const int n = shared->count.load(std::memory_order_relaxed);
        if (n >= int(std::size(shared->purchases))) return false;
        Purchase& p = shared->purchases[n];
        p.kind = kind;
        std::snprintf(p.id, sizeof p.id, "%s", id.c_str());
        p.price = price;
        p.endergy_after = endergy_after;
        shared->count.store(n + 1, std::memory_order_release);
        return true;
    };
    for (int turn = 0;; ++turn) {
        const int kind = turn % 5;
        bool bought = false;
        if (kind == ITEM || kind == MATRIX) {
            std::vector<shop::ShopEntry> offers;
            if (kind == MATRIX) {
                offers = shop::get_shop_matrices(gm);
            } else {
                for (int type : {0, 1, 2})
                    for (auto& e : shop::get_shop_items_by_type(gm, save, type)) offers.push_back(e);
            }
            if (!offers.empty()) {
                const shop::ShopEntry& e = offers[rng() % offers.size()];
                const std::string id = e.item ? e.item->item_id : e.matrix->matrix_id;
                bought = note(kind, id, double(e.price), 0) && (shop->buy_entry(e), true);
            }
        } else if (kind == ELEMENT_SLOT) {
            if (auto offer = shop::element_slot_offer(gm))
                bought = note(kind, "", double(offer->price), 0) && (shop->buy_element_slot(), true);
        } else if (kind == ATTACK_SLOT) {
            if (auto offer = shop::attack_slot_offer(gm))
                bought = note(kind, "", double(offer->price), 0) && (shop->buy_attack_slot(), true);
        } else if (exchange->shown.single && turn < 60) {
            const double after =
                std::min(save.endergy.value() + exchange->amount, SaveManager::ENDERGY_MAX);
            bought = note(kind, "", endergy_exchange::MATTER_COST, after) && exchange->_buy_one();
        }
        if (!bought && turn > 200) break;
        const int frames = pause_frames(rng);
        for (int f = 0; f < frames; ++f) game.frame();
    }
    for (;;) game.frame();
}

// Copies the base folder's files into `dir`, which is emptied first.
void reset_folder(const fs::path& base, const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& entry : fs::directory_iterator(base))
        fs::copy_file(entry.path(), dir / entry.path().filename());
}

struct Base {
    double gold = 0, endergy = 0;
    int64_t element_slots = 0, attack_slots = 0;
};

bool owns(const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// What was wrong with the profile on the disk; empty when every purchase is whole or absent.
std::string check(Game& game, const Base& base, const Shared& shared) {
    SaveManager& save = game.save();
    const int n = std::min(shared.count.load(std::memory_order_acquire),
                           int(std::size(shared.purchases)));
    double paid_for_owned = 0;
    int64_t element_slots = base.element_slots, attack_slots = base.attack_slots;
    std::string missing;
    for (int i = 0; i < n; ++i) {
        const Purchase& p = shared.purchases[i];
        bool owned = false;
        switch (p.kind) {
        case ITEM: owned = owns(save.collected_equipment_ids, p.id); break;
        case MATRIX: owned = owns(save.collected_matrix_ids, p.id); break;
        case ELEMENT_SLOT: owned = save.element_slots_unlocked > element_slots++; break;
        case ATTACK_SLOT: owned = save.attack_slots_unlocked > attack_slots++; break;
        case EXCHANGE: owned = save.endergy.value() >= p.endergy_after; break;
        }
        if (owned) paid_for_owned += p.price;
        else if (missing.empty()) missing = std::string(KIND_NAMES[p.kind]) + " " + p.id;
    }
    const double paid = base.gold - save.gold;
    if (paid == paid_for_owned) return {};
    char line[256];
    std::snprintf(line, sizeof line, "paid %.0f for purchases worth %.0f (%d begun; first missing: %s)",
                  paid, paid_for_owned, n, missing.empty() ? "none" : missing.c_str());
    return line;
}

int usage(const std::string& why) {
    std::cerr << why << "\nusage: purchase-crash-check [--kills N] [--seed S] [--data-dir DIR]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int kills = 300;
    uint64_t seed = 20270101;
    fs::path work;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usage("missing value after " + arg);
        const std::string value = argv[++i];
        try {
            if (arg == "--kills") kills = std::stoi(value);
            else if (arg == "--seed") seed = std::stoull(value);
            else if (arg == "--data-dir") work = value;
            else return usage("unknown argument " + arg);
        } catch (const std::exception&) {
            return usage("bad value for " + arg + ": " + value);
        }
    }
    const bool own_folder = work.empty();
    if (own_folder) {
        char tmpl[] = "/tmp/purchase-crash-check-XXXXXX";
        if (!::mkdtemp(tmpl)) return usage("cannot make a scratch folder");
        work = tmpl;
    }
    const std::string resources = DirResources::find_root(argv[0]);
    const fs::path base_dir = work / "base", dir = work / "game";
    fs::create_directories(base_dir);

    // The base profile: late-game lists, matter enough for everything the shop sells, the shop's
    // offers still to buy.
    Base base;
    {
        Game game(base_dir.string(), resources);
        SaveManager& save = game.save();
        bench::fill_late_game(save);
        save.gold = 1e15;
        save.endergy = 1e6;
        save.simulations_completed = 3;
        save.element_slots_unlocked = 1;
        save.attack_slots_unlocked = 2;
        if (!save.save_data()) return usage("cannot write the base profile in " + base_dir.string());
        base = {save.gold, save.endergy.value(), save.element_slots_unlocked,
                save.attack_slots_unlocked};
    }

    void* mem = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                       -1, 0);
    if (mem == MAP_FAILED) return usage("cannot share memory with the child");
    auto* shared = static_cast<Shared*>(mem);
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<int> kill_after_us(0, 1'500'000);
    int inconsistent = 0, broken = 0, with_purchases = 0;
    int64_t purchases_begun = 0;
    int64_t begun_by_kind[5] = {};
    for (int round = 0; round < kills; ++round) {
        reset_folder(base_dir, dir);
        shared->ready.store(0);
        shared->count.store(0);
        const bool in_run = round % 2 == 1;
        const uint64_t child_seed = rng();
        std::cout.flush();
        const pid_t child = ::fork();
        if (child < 0) return usage("cannot fork");
        if (child == 0) shop_forever(dir.string(), resources, in_run, child_seed, shared);
        for (int waited = 0; !shared->ready.load() && waited < 60000; ++waited) ::usleep(1000);
        ::usleep(static_cast<useconds_t>(kill_after_us(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        Game game(dir.string(), resources);
        const int begun = shared->count.load();
        purchases_begun += begun;
        for (int i = 0; i < std::min(begun, int(std::size(shared->purchases))); ++i)
            ++begun_by_kind[shared->purchases[i].kind];
        if (begun > 0) ++with_purchases;
        if (game.save().collected_equipment_ids.empty()) {
            ++broken;
            std::cout << "round " << round << ": no complete profile on the disk\n";
            continue;
        }
        const std::string fault = check(game, base, *shared);
        if (!fault.empty()) {
            ++inconsistent;
            std::cout << "round " << round << (in_run ? " (run)" : " (hub)") << ": " << fault << "\n";
        }
    }
    ::munmap(mem, sizeof(Shared));
    if (own_folder) fs::remove_all(work);
    std::cout << "inconsistent profiles: " << inconsistent << " of " << kills << " kills"
              << " (incomplete: " << broken << "; kills after at least one purchase: "
              << with_purchases << "; purchases begun: " << purchases_begun << ":";
    for (int k = 0; k < 5; ++k) std::cout << (k ? ", " : " ") << begun_by_kind[k] << " " << KIND_NAMES[k];
    std::cout << ")\n";
    return inconsistent + broken > 0 ? 1 : 0;
}
