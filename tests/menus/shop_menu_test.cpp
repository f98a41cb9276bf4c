// The shop screen over the game's services: what a build shows, buying in its steps (and what a
// purchase may not do: pay for nothing, pay twice), the rebuild that keeps categories, scroll
// and focus, the back press, the run's own buttons, and its picture.
#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "hud/hud_fixture.h"
#include "hud/hud_input_helpers.h"
#include "engine/data_dir.h"
#include "menus/codex.h"
#include "menus/endergy_purchase_popup.h"
#include "menus/menu_helpers.h"
#include "menus/shop_menu.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "ui/pad_input.h"
#include "ui/touch_scroll.h"
#include "ui/ui_utils.h"

using namespace velk;
using velk::test::by_key;
using velk::test::HudEnv;

namespace {

// A shop as the hub holds it: on the screen's root, `in_game` off.
struct HubShop : HudEnv {
    // Null until open_shop() has run, and then the shop opened last. The node tree owns it, so the
    // pointer must not be used once the shop has closed and a frame has passed.
    ShopMenu* shop = nullptr;
    explicit HubShop(double gold = 0) {
        gm().gold = gold;
        save().gold = gold;
    }
    ShopMenu& open_shop(bool in_game = false) {
        auto* s = tree.root()->add<ShopMenu>(*services);
        // Set before open(), so that the first build already knows whether the run's own buttons
        // belong on the screen.
        s->in_game = in_game;
        s->open();
        shop = s;
        step(2);
        return *s;
    }
    void set_gold(double g) {
        gm().gold = g;
        save().gold = g;
    }
    PadInput& pad() { return services->get<PadInput>(); }
    std::string focused() { return pad().focused_key(shop); }
};

int count_named(Node* root, const std::string& name) { return int(test::named(root, name).size()); }

// The game's in-memory data folder, keeping the text of every profile the store writes. Each
// call holds a lock: the background writer writes from its own thread.
class RecordingDataDir : public DataDir {
    // Runs f with the mutex held and hands its result back by value. The mutex is not recursive,
    // so f may call inner_ but no other method of this class that locks.
    template <class F>
    auto on(F f) {
        std::lock_guard lock(mutex_);
        return f();
    }

public:
    // The profile is watched under its temporary name, the one it is written to before being
    // renamed into place. A rename is passed on without being recorded, so one save counts once.
    RecordingDataDir(std::unique_ptr<DataDir> inner, std::string profile)
        : inner_(std::move(inner)), watched_(std::move(profile) + ".tmp") {}
    std::optional<std::string> read(std::string_view n, size_t max) override { return on([&] { return inner_->read(n, max); }); }
    bool write(std::string_view n, std::string_view d, WriteOptions o) override {
        return on([&] {
            // The view is copied into a string of its own, as the caller's buffer need not outlive
            // the call. The text is recorded before the inner write and whatever its result.
            if (n == watched_) profiles_.emplace_back(d);
            return inner_->write(n, d, o);
        });
    }
    bool append(std::string_view n, std::string_view d) override { return on([&] { return inner_->append(n, d); }); }
    bool rename(std::string_view f, std::string_view t) override { return on([&] { return inner_->rename(f, t); }); }
    bool remove(std::string_view n) override { return on([&] { return inner_->remove(n); }); }
    bool exists(std::string_view n) override { return on([&] { return inner_->exists(n); }); }
    std::vector<std::string> list(std::string_view d) override { return on([&] { return inner_->list(d); }); }
    std::optional<int64_t> modified_time(std::string_view n) override { return on([&] { return inner_->modified_time(n); }); }
    std::optional<int64_t> size(std::string_view n) override { return on([&] { return inner_->size(n); }); }
    bool make_dir(std::string_view d) override { return on([&] { return inner_->make_dir(d); }); }
    bool sync() override { return on([&] { return inner_->sync(); }); }
    bool make_owner_only(std::string_view n) override { return on([&] { return inner_->make_owner_only(n); }); }
    // Gives parsed copies made under the lock, so the caller can go through them while the
    // background writer may still be adding more.
    std::vector<Json> profiles() {
        std::lock_guard lock(mutex_);
        std::vector<Json> out;
        for (const std::string& text : profiles_) out.push_back(*parse_json(text).value);
        return out;
    }

private:
    std::unique_ptr<DataDir> inner_;
    std::string watched_;
    // Guards inner_ and profiles_, which the test's thread and the writer's thread both reach.
    // watched_ needs no guard, as it is not changed after construction.
    std::mutex mutex_;
    std::vector<std::string> profiles_;
};

}  // namespace

TEST(ShopMenu, AFreshShopShowsFourFoldedCategoriesAndTheTwoSlotRows) {
    HubShop env;
    ShopMenu& shop = env.open_shop();
    EXPECT_EQ(count_named(&shop, "CategoryButton"), 4);
    // A folded category keeps its content node and only hides it, so the check is on visibility
    // and not on absence.
    for (Control* c : test::named(&shop, "Content")) EXPECT_FALSE(c->is_visible());
    // Keys read shop:cat:category:row. Row -1 is the category's own button, entries count from 0,
    // and category -2 holds the matrices.
    for (int id : {-2, 0, 1, 2}) EXPECT_TRUE(by_key(&shop, "shop:cat:" + std::to_string(id) + ":-1"));
    // The number shown is the count after the purchase: a fresh profile has two element slots and
    // three attack slots, so the rows offer the third and the fourth.
    EXPECT_TRUE(test::has_text(&shop, "Unlock element slot 3/8"));
    EXPECT_TRUE(test::has_text(&shop, "Unlock attack slot 4/6"));
    Button* slot = by_key(&shop, "shop:slot");
    ASSERT_TRUE(slot);
    EXPECT_TRUE(test::label_with(slot, "25k"));
    EXPECT_TRUE(slot->disabled);  // no matter yet
    ASSERT_TRUE(by_key(&shop, "shop:atk_slot"));
    EXPECT_TRUE(test::label_with(by_key(&shop, "shop:atk_slot"), "75k"));
    EXPECT_FALSE(by_key(&shop, "shop:endergy_buy"));
    EXPECT_TRUE(by_key(&shop, "shop:close"));
    EXPECT_FALSE(by_key(&shop, "shop:quit"));  // the hub has neither
    EXPECT_FALSE(by_key(&shop, "shop:info"));
}

TEST(ShopMenu, TheExchangeEntryNeedsThreeSimulationsAndNoSpeedrun) {
    // The cases stand either side of the threshold, 2 and 3 simulations, and the last shows that a
    // speedrun hides the entry even when the count is reached.
    const std::tuple<int64_t, bool, bool> cases[] = {
        {2, false, false}, {3, false, true}, {5, false, true}, {3, true, false}};
    for (const auto& [sims, speedrun, shown] : cases) {
        HubShop env;
        env.save().simulations_completed = sims;
        env.save().speedrun_active = speedrun;
        ShopMenu& shop = env.open_shop();
        Button* go = by_key(&shop, "shop:endergy_buy");
        EXPECT_EQ(go != nullptr, shown) << sims << speedrun;
        if (!go) continue;
        int asked = 0;
        // The shop only emits the request; opening the exchange is left to whoever listens.
        shop.endergy_purchase_requested.connect([&] { ++asked; });
        const double gold = env.save().gold;
        go->press();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(env.save().gold, gold);  // nothing is spent in the shop for it
    }
}

TEST(ShopMenu, ARunShowsQuitAndInformationOnlyOnceTheInfoUpgradeIsOwned) {
    for (const bool info : {false, true}) {
        HudEnv env;
        env.open();
        // The upgrade is set before the shop is opened, since the buttons are chosen when the
        // screen is built.
        env.gm().has_info_bestiary = info;
        env.hud()._nav_toggle_velk();
        env.step(2);
        auto* shop = dynamic_cast<ShopMenu*>(env.hud().shop_overlay().get());
        ASSERT_TRUE(shop);
        EXPECT_TRUE(shop->in_game);
        EXPECT_TRUE(env.tree.is_paused());
        ASSERT_TRUE(by_key(shop, "shop:quit"));
        EXPECT_EQ(by_key(shop, "shop:info") != nullptr, info);
        if (!info) continue;
        by_key(shop, "shop:info")->press();
        env.step();
        // pad_back() returns true when the shop used the press itself and false when the host
        // should act on it. With the codex open the first press is used up; the second comes back
        // false.
        ASSERT_TRUE(shop->information.valid());
        // Back closes the codex first, then the shop is the host's to close.
        EXPECT_TRUE(shop->pad_back());
        env.step();
        EXPECT_FALSE(shop->information.valid());
        EXPECT_FALSE(shop->pad_back());
    }
}

TEST(ShopMenu, APriceButtonIsEnabledFromTheExactPriceAndAPressBuysInItsSteps) {
    // One below the cheapest core's price of 2'300, so a comparison that is off by one shows up
    // when the balance rises by a single unit.
    HubShop env(2'299);
    ShopMenu& shop = env.open_shop();
    shop.toggle_category(0);
    env.step(2);
    Button* cheapest = by_key(&shop, "shop:cat:0:0");
    ASSERT_TRUE(cheapest);
    EXPECT_TRUE(cheapest->disabled);
    env.set_gold(2'300);
    shop.rebuild();
    env.step(2);
    // The rebuild replaces the buttons, so the old pointer must not be used again and the row is
    // looked up by its key.
    cheapest = by_key(&shop, "shop:cat:0:0");
    ASSERT_TRUE(cheapest);
    EXPECT_FALSE(cheapest->disabled);
    EXPECT_EQ(by_key(&shop, "shop:cat:0:-1")->font_color, UIUtils::YELLOW);  // now marked

    std::vector<std::pair<std::string, int64_t>> bought;
    shop.item_purchased.connect([&](const EquipmentRef& item, int64_t price) {
        bought.emplace_back(item->item_id, price);
    });
    cheapest->press();
    EXPECT_EQ(bought, (std::vector<std::pair<std::string, int64_t>>{{"shop_shard_fury", 2'300}}));
    // 2'300 less 2'300 leaves 0 in the profile and in the live balance alike; a purchase that
    // charged only one of them would let the two drift apart.
    EXPECT_EQ(env.save().gold, 0);
    EXPECT_EQ(env.gm().gold, 0);
    EXPECT_TRUE(env.gm().has_equipment("shop_shard_fury"));
    // A count of exactly one also rules out an id stored twice, which has_equipment() would not
    // show.
    EXPECT_EQ(std::count(env.save().collected_equipment_ids.begin(),
                         env.save().collected_equipment_ids.end(), "shop_shard_fury"),
              1);
    env.step(2);
    EXPECT_TRUE(shop._shop_open_cats[0]);  // the category stays open over the rebuild
    EXPECT_FALSE(test::has_text(&shop, env.gm().get_equipment_by_id("shop_shard_fury")->get_display_name(env.gm())));
}

TEST(ShopMenu, APurchasePaysOnlyForAGrantThatHappens) {
    // A second press of the same button before the old screen is gone pays nothing more.
    {
        // With 1'000'000 the first row is the dearest payable core, at 450'000, so 550'000 is
        // left. That is still enough for the slot purchases below, and a refused second press
        // cannot be explained by an empty purse.
        HubShop env(1'000'000);
        ShopMenu& shop = env.open_shop();
        shop.toggle_category(0);
        env.step(2);
        Button* first = by_key(&shop, "shop:cat:0:0");
        ASSERT_TRUE(first);
        first->press();
        const double after_one = env.save().gold;
        EXPECT_LT(after_one, 1'000'000);
        first->press();  // same frame: the old button still stands
        EXPECT_EQ(env.save().gold, after_one);
        Button* slot = by_key(&shop, "shop:slot");
        ASSERT_TRUE(slot);
        env.step();
        // The purchase above rebuilt the screen, so after the frame the slot button has to be
        // fetched anew.
        slot = by_key(&shop, "shop:slot");
        ASSERT_TRUE(slot);
        slot->press();
        // The next slot would cost 100'000 and the balance could pay it, so only the guard against
        // a second press keeps the counter at 2 and the charge at 25'000.
        slot->press();
        EXPECT_EQ(env.gm().element_slots_unlocked, 2);
        EXPECT_EQ(env.save().gold, after_one - 25'000);
    }
    // An owned item or a climbed ladder is neither charged nor granted.
    {
        HubShop env(1e9);
        ShopMenu& shop = env.open_shop();
        GameManager& gm = env.gm();
        const EquipmentRef item = gm.get_equipment_by_id("shop_edge_fury");
        ASSERT_TRUE(item);
        gm.collect_equipment(item);
        int signals = 0;
        shop.item_purchased.connect([&](const EquipmentRef&, int64_t) { ++signals; });
        shop.slot_purchased.connect([&] { ++signals; });
        shop.attack_slot_purchased.connect([&] { ++signals; });
        // Called directly because an owned item no longer has a button to press. The entry is
        // item, matrix, price, with the matrix left null.
        shop.buy_entry({item, nullptr, item->shop_price});
        // 7 is the counter's top for elements, and 5 further down the top for attacks. The balance
        // exceeds any slot price, so the refusal has to come from the ladder.
        gm.element_slots_unlocked = 7;
        shop.buy_element_slot();
        gm.max_attacks = 5;
        shop.buy_attack_slot();
        EXPECT_EQ(env.save().gold, 1e9);
        EXPECT_EQ(gm.element_slots_unlocked, 7);
        EXPECT_EQ(gm.max_attacks, 5);
        // A refused purchase must stay silent as well, or listeners would react to something that
        // was not bought.
        EXPECT_EQ(signals, 0);
    }
}

// A purchase is one change of the profile: every profile written while buying, with or
// without the background writer and in a run with its checkpoint, holds both the price and what
// it bought, or neither. A save that landed between the two would lose the price on a crash.
TEST(ShopMenu, EveryProfileWrittenByAPurchaseHoldsThePriceAndTheGrantTogether) {
    enum Kind { ITEM, MATRIX, ELEMENT_SLOT, ATTACK_SLOT, EXCHANGE };
    struct Case {
        Kind kind;
        bool writer;
        bool run_checkpoint;
    };
    // Each kind of purchase runs twice: plain, then with the background writer and a run
    // checkpoint together.
    const Case cases[] = {
        {ITEM, false, false},         {MATRIX, false, false},       {ELEMENT_SLOT, false, false},
        {ATTACK_SLOT, false, false},  {EXCHANGE, false, false},     {ITEM, true, true},
        {MATRIX, true, true},         {ELEMENT_SLOT, true, true},   {ATTACK_SLOT, true, true},
        {EXCHANGE, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << (c.writer ? ", writer" : "")
                                          << (c.run_checkpoint ? ", run checkpoint" : ""));
        // Large enough for the exchange too, and still a whole number that a double holds exactly,
        // so the sums below can be compared without a tolerance.
        const double gold = 2e13;
        HubShop env(gold);
        SaveManager& save = env.save();
        GameManager& gm = env.gm();
        // The wrapper takes over the existing folder and is put in its place before the background
        // writer starts, so no other thread is using the folder while it is swapped. The reference
        // stays good because only the owning pointer moves.
        auto recording = std::make_unique<RecordingDataDir>(std::move(env.platform.data), save.SAVE_PATH);
        RecordingDataDir& disk = *recording;
        env.platform.data = std::move(recording);
        if (c.writer) save.start_background_writes();
        if (c.run_checkpoint) {
            gm.save_run_state();
            ASSERT_TRUE(save.has_run_save());
        }
        // Pending writes are finished first. Profiles from before the purchase may be among those
        // recorded; they hold neither price nor grant and so satisfy the check below.
        ASSERT_TRUE(save.flush());
        ShopMenu& shop = env.open_shop(c.run_checkpoint);

        const EquipmentRef item = gm.get_equipment_by_id("shop_shard_fury");
        const auto matrices = shop::get_shop_matrices(gm);
        ASSERT_TRUE(item);
        ASSERT_FALSE(matrices.empty());
        // Kept from the list made before the purchase, since an owned matrix is no longer offered
        // afterwards.
        const MatrixRef matrix = matrices.front().matrix;
        const int64_t slots = save.element_slots_unlocked, attacks = save.attack_slots_unlocked;
        const double endergy = save.endergy;
        double price = 0;
        // Whether a written profile holds what the purchase gives.
        std::function<bool(const Json&)> granted;
        // The lambdas capture by reference and are called after the switch, so what they read
        // (item, matrix and the counts from before) is declared outside it.
        switch (c.kind) {
        case ITEM:
            price = double(item->shop_price);
            shop.buy_entry({item, nullptr, item->shop_price});
            // The id is searched for with its quotes, so that a longer id containing it does not
            // count as a match.
            granted = [&](const Json& p) { return p["collected_equipment_ids"].dump().find("\"" + item->item_id + "\"") != std::string::npos; };
            break;
        case MATRIX:
            price = double(matrices.front().price);
            shop.buy_entry(matrices.front());
            granted = [&](const Json& p) { return p["collected_matrix_ids"].dump().find("\"" + matrix->matrix_id + "\"") != std::string::npos; };
            break;
        case ELEMENT_SLOT:
            price = 25'000;
            shop.buy_element_slot();
            granted = [&](const Json& p) { return json_int(p, "element_slots_unlocked", 0) == slots + 1; };
            break;
        case ATTACK_SLOT:
            price = 75'000;
            shop.buy_attack_slot();
            granted = [&](const Json& p) { return json_int(p, "attack_slots_unlocked", 0) == attacks + 1; };
            break;
        case EXCHANGE: {
            price = endergy_exchange::MATTER_COST;
            auto* popup = env.tree.root()->add<EndergyPurchasePopup>(*env.services);
            popup->open();
            ASSERT_TRUE(popup->_buy_one());
            granted = [&](const Json& p) { return json_num(p, "endergy", 0) > endergy; };
            break;
        }
        }
        // Without this check a refused purchase would pass, as all the profiles would then agree
        // on nothing paid and nothing granted.
        ASSERT_EQ(save.gold, gold - price) << "the purchase was made";
        // Waits for the writes still under way, so that the list read next includes the profile
        // with the purchase.
        ASSERT_TRUE(save.flush());
        const std::vector<Json> written = disk.profiles();
        ASSERT_FALSE(written.empty());
        for (size_t i = 0; i < written.size(); ++i) {
            // A profile without a gold entry reads as -1 and gives 2e13 + 1 as paid, which matches
            // neither 0 nor a price and so fails.
            const double paid = gold - json_num(written[i], "gold", -1);
            // For an element slot a profile must show 25'000 paid with the counter raised, or 0
            // paid with the old counter. 25'000 paid with the old counter is the lost price this
            // test looks for.
            EXPECT_EQ(paid, granted(written[i]) ? price : 0.0) << "profile " << i << " of " << written.size();
        }
        // The last profile must hold the grant; otherwise the loop could pass on profiles that all
        // date from before the purchase.
        EXPECT_TRUE(granted(written.back()));
    }
}

TEST(ShopMenu, TheSlotRowsClimbTheirLaddersAndGo) {
    HubShop env(1e12);
    ShopMenu& shop = env.open_shop();
    int slots = 0, attacks = 0;
    shop.slot_purchased.connect([&] { ++slots; });
    shop.attack_slot_purchased.connect([&] { ++attacks; });
    // Six presses take the counter from 1 to 7. The button is looked up each time, because a
    // purchase rebuilds the screen while the key stays the same.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(by_key(&shop, "shop:slot")) << i;
        by_key(&shop, "shop:slot")->press();
        env.step();
    }
    // At the top of the ladder the row is removed, not just disabled.
    EXPECT_FALSE(by_key(&shop, "shop:slot"));
    EXPECT_EQ(env.gm().get_element_slots(), 8);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(by_key(&shop, "shop:atk_slot")) << i;
        by_key(&shop, "shop:atk_slot")->press();
        env.step();
    }
    EXPECT_FALSE(by_key(&shop, "shop:atk_slot"));
    EXPECT_EQ(env.gm().get_max_attacks(), 6);
    EXPECT_EQ(slots, 6);
    EXPECT_EQ(attacks, 3);
    // The element slots cost 16'625'000 together and the attack slots 101'075'000, so
    // 999'882'300'000 is left.
    EXPECT_EQ(env.save().gold, 1e12 - (25e3 + 1e5 + 5e5 + 1e6 + 5e6 + 1e7) - (75e3 + 1e6 + 1e8));
}

TEST(ShopMenu, AfterAPurchaseTheFocusMovesUpThenToTheCategory) {
    HubShop env(1e6);
    ShopMenu& shop = env.open_shop();
    env.pad().active = true;
    shop.toggle_category(1);  // the hearts
    env.step(3);
    const size_t n = shop::get_shop_items_by_type(env.gm(), env.save(), 1).size();
    // Three entries at least, so that one still follows the second and can move up when that is
    // bought.
    ASSERT_GE(n, 3u);
    // The entry that moves into the bought one's place takes the focus.
    env.pad().focus_key(&shop, "shop:cat:1:1");
    ASSERT_EQ(env.focused(), "shop:cat:1:1");
    // Keys go by position and not by item, so whichever entry stands second after the rebuild
    // carries the key that had the focus.
    by_key(&shop, "shop:cat:1:1")->press();
    env.step(3);
    EXPECT_EQ(env.focused(), "shop:cat:1:1");
    // The last entry bought: the one above it.
    env.set_gold(1e12);
    shop.rebuild();
    env.step(3);
    // Counted again after the first purchase. With five entries left the last is row 4; once it is
    // bought the rows end at 3, which is left - 2.
    const size_t left = shop::get_shop_items_by_type(env.gm(), env.save(), 1).size();
    const std::string last = "shop:cat:1:" + std::to_string(left - 1);
    env.pad().focus_key(&shop, last);
    by_key(&shop, last)->press();
    env.step(3);
    EXPECT_EQ(env.focused(), "shop:cat:1:" + std::to_string(left - 2));
    // The category emptied: its button, and "Nothing available.".
    while (by_key(&shop, "shop:cat:1:0")) {
        // Each purchase removes an entry, so the loop ends provided the balance covers the whole
        // category. The frames in between let the rebuilt rows take their keys.
        env.pad().focus_key(&shop, "shop:cat:1:0");
        by_key(&shop, "shop:cat:1:0")->press();
        env.step(3);
    }
    EXPECT_EQ(env.focused(), "shop:cat:1:-1");
    EXPECT_TRUE(test::has_text(&shop, "Nothing available."));
}

TEST(ShopMenu, ARebuildKeepsTheScrollPosition) {
    HubShop env(1e6);
    ShopMenu& shop = env.open_shop();
    shop.toggle_category(2);  // the elements: a long list
    env.step(3);
    TouchScroll* list = shop.list.get();
    // The list must scroll further than 300, or the position set below would be clamped and the
    // comparison would not show what the rebuild kept.
    ASSERT_TRUE(list && list->max_scroll() > 300);
    list->set_scroll_vertical(300);
    shop.rebuild();
    env.step(3);
    // Read from the shop again, since the rebuild may have replaced the list that the local
    // pointer was taken from.
    ASSERT_TRUE(shop.list.valid());
    EXPECT_EQ(shop.list->scroll_vertical(), 300);
}

TEST(ShopMenu, BackFoldsTheFocusedCategoryThenAllThenLeavesItToTheHost) {
    HubShop env(0);
    ShopMenu& shop = env.open_shop();
    env.pad().active = true;
    EXPECT_FALSE(shop.pad_back());  // nothing open
    shop.toggle_category(0);
    shop.toggle_category(1);
    env.step(3);
    // An entry of an open category focused: only that one folds, its button takes the focus.
    env.pad().focus_key(&shop, "shop:cat:1:0");
    EXPECT_TRUE(shop.pad_back());
    env.step(3);
    // The focused key names category 1, so that one folds while category 0, also open, is left
    // alone.
    EXPECT_FALSE(shop._shop_open_cats[1]);
    EXPECT_TRUE(shop._shop_open_cats[0]);
    EXPECT_EQ(env.focused(), "shop:cat:1:-1");
    // Another control focused: every open category folds.
    shop.toggle_category(2);
    env.step(3);
    env.pad().focus_key(&shop, "shop:close");
    // The close button belongs to no category, so there is no single one to fold and both open
    // ones, 0 and 2, go at once.
    EXPECT_TRUE(shop.pad_back());
    env.step(3);
    EXPECT_FALSE(shop._shop_open_cats[0]);
    EXPECT_FALSE(shop._shop_open_cats[2]);
    EXPECT_FALSE(shop.pad_back());
}

TEST(ShopMenu, ReturnFoldsEverythingAndClosesTheShop) {
    HubShop env(0);
    ShopMenu& shop = env.open_shop();
    shop.toggle_category(0);
    env.step();
    int closed = 0;
    shop.closed.connect([&] { ++closed; });
    // The shop is removed after closing. This reference turns invalid when the node goes, whereas
    // the plain one must not be read after the next frame.
    NodeRef<ShopMenu> ref(&shop);
    by_key(&shop, "shop:close")->press();
    EXPECT_EQ(closed, 1);
    // Read before the step, while the closed shop still exists.
    EXPECT_TRUE(shop._shop_open_cats.empty());
    env.step();
    EXPECT_FALSE(ref.valid());
}

TEST(ShopMenu, ThePictureShowsTheFourCategories) {
    HubShop env(20'000);
    env.save().simulations_completed = 3;
    // Three matrices left to buy, two of them within reach.
    for (const auto& [id, m] : env.gm()._all_matrices)
        if (m->shop_item && m->shop_price > 38'000) env.gm().collect_matrix(m);
    ShopMenu& shop = env.open_shop();
    shop.toggle_category(-2);
    env.step(3);
    const PixelImage img = env.shot(std::string(VELK_SOURCE_DIR) + "/docs/menu-shop.png");
    // The matrix category is affordable: its border is yellow; the heart category is not.
    const Rect matrix = by_key(&shop, "shop:cat:-2:-1")->global_rect();
    // The sample is the middle of the top edge, one pixel down, where the border is drawn. High
    // red and green with low blue mean yellow, and the loose limits leave room for blending.
    const Color edge = img.at(int(matrix.position.x + matrix.size.x / 2), int(matrix.position.y + 1));
    EXPECT_GT(edge.r, 0.85);
    EXPECT_GT(edge.g, 0.7);
    EXPECT_LT(edge.b, 0.4);
    Button* heart = by_key(&shop, "shop:cat:1:-1");
    ASSERT_TRUE(heart);
    const Rect h = heart->global_rect();
    EXPECT_LT(h.position.y + h.size.y, 960);  // all four stand on the screen
    // Two matrices within reach, the third dimmed.
    EXPECT_FALSE(by_key(&shop, "shop:cat:-2:1")->disabled);
    EXPECT_TRUE(by_key(&shop, "shop:cat:-2:2")->disabled);
}
