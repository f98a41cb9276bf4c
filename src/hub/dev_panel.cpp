// The developer panel and the reset confirmation it opens. Development builds only.
#include "hub/dev_panel.h"

#if VELK_DEV_ENVIRONMENT

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/media/clipboard.h"
#include "engine/media/input.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "hub/hub_port.h"
#include "online/firebase.h"
#include "online/speedrun.h"
#include "platform/achievements.h"
#include "platform/play_games_manager.h"
#include "platform/promo_banner.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"
#include "rules/meta_rules.h"
#include "ui/touch_scroll.h"
#include "ui/ui_utils.h"

namespace velk {

namespace hub {

bool is_dev_player_name(const std::string& name) {
    return std::find(DEV_PLAYER_NAMES.begin(), DEV_PLAYER_NAMES.end(), name) != DEV_PLAYER_NAMES.end();
}

// True means that the tap reveals the panel. Each counted tap starts the window afresh, so the
// limit is on the pause between taps, not on the whole run. Once the count reaches
// DEV_TAPS_NEEDED, further taps inside the window return true as well, since nothing here resets
// it. A name outside the list leaves count and timer untouched.
bool DevReveal::tap(const std::string& player_name) {
    if (!is_dev_player_name(player_name)) return false;
    // This listed name needs a single tap and bypasses the counter.
    if (player_name == "Kexam") return true;
    if (timer_ <= 0) count_ = 0;
    ++count_;
    timer_ = DEV_TAP_WINDOW;
    return count_ >= DEV_TAPS_NEEDED;
}

// Has to be fed the elapsed time regularly, since `tap` only arms the timer. When the timer runs
// out, the count falls back to zero.
void DevReveal::tick(double dt) {
    if (timer_ <= 0) return;
    timer_ -= dt;
    if (timer_ <= 0) count_ = 0;
}

// Adds floor(absolute), 100 per sim and 50 per hell level over both records. The cloud side of the
// ascension case gives 1250000 + 143*100 + 7*50 + 9*100 + 2*50 = 1265650. A missing record or a
// field that is not a number counts as zero.
int64_t fake_weight(const Json& s) {
    auto num = [](const Json& o, const char* k) {
        return o.is_object() && o.contains(k) && o[k].is_number() ? o[k].get<double>() : 0.0;
    };
    int64_t w = int64_t(std::floor(num(s, "absolute")));
    for (const char* rec : {"normal", "ascension"})
        if (s.is_object() && s.contains(rec))
            w += int64_t(num(s[rec], "sims")) * 100 + int64_t(num(s[rec], "hell_max")) * 50;
    return w;
}

// Builds both sides with dates relative to `now`. With `asc` they are close: the cloud copy, 3
// days old, weighs 1265650 and the device, one hour old, 1266150. Without it the cloud copy is 10
// days old but far ahead, 79100 against 2150, and the ascension records are empty.
std::pair<Json, Json> fake_conflict_summaries(bool asc, int64_t now) {
    // Six plain ints in a row: a swapped pair would still compile, so keep the order hell, sims,
    // pages, then the three `inf_` values.
    auto record = [](int hell, int sims, int pages, int dmg, int cdmg, int vie) {
        return Json{{"hell_max", hell}, {"sims", sims}, {"pages", pages},
                    {"inf_dmg", dmg},   {"inf_cdmg", cdmg}, {"inf_vie", vie}};
    };
    Json cloud, device;
    if (asc) {
        cloud = {{"saved_at", now - 259200}, {"play_seconds", 461520}, {"absolute", 1250000.0},
                 {"normal", record(7, 143, 212, 40, 12, 8)}, {"ascension", record(2, 9, 60, 0, 0, 0)}};
        device = {{"saved_at", now - 3600}, {"play_seconds", 474000}, {"absolute", 1250000.0},
                  {"normal", record(7, 146, 214, 45, 12, 8)}, {"ascension", record(2, 11, 61, 0, 0, 0)}};
    } else {
        cloud = {{"saved_at", now - 864000}, {"play_seconds", -1}, {"absolute", 48500.0},
                 {"normal", record(12, 300, 260, 120, 40, 35)}, {"ascension", Json::object()}};
        device = {{"saved_at", now - 600}, {"play_seconds", 32400}, {"absolute", 0.0},
                  {"normal", record(3, 20, 80, 0, 0, 0)}, {"ascension", Json::object()}};
    }
    // The weights are computed from the finished summaries, so changing a number above keeps them
    // in step.
    cloud["weight"] = fake_weight(cloud);
    device["weight"] = fake_weight(device);
    return {cloud, device};
}

}  // namespace hub

namespace {
const char* yes_no(bool b, const char* yes = "OUI", const char* no = "NON") { return b ? yes : no; }
}  // namespace

// Without an Input service no list is made and `build` does not run, which leaves the panel empty.
// `list_` has to be set before `build`, because `title` and `add_knob` use it unchecked.
DevPanel::DevPanel(HubPort& hub, Services& services, Seams seams)
    : VBoxContainer("DevPanel"), hub_(hub), services_(services), seams_(std::move(seams)) {
    mouse_filter = MouseFilter::Ignore;
    size_flags_horizontal = SIZE_SHRINK_CENTER;  // a margin on both sides of the knobs
    if (Input* in = services.find<Input>()) {
        auto* scroll = add<TouchScroll>(*in, "List");
        scroll->custom_minimum_size = {440, 620};
        scroll->mouse_filter = MouseFilter::Pass;
        list_ = scroll->add<VBoxContainer>("Knobs");
        list_->separation = 6;
        list_->size_flags_horizontal = SIZE_EXPAND_FILL;
        list_->mouse_filter = MouseFilter::Ignore;
        build();
    }
}

// Looks a knob up by its present text. Many knobs show a state in that text, such as OUI or NON,
// so the caller must pass the text as it stands now. The first match wins, and null means no match
// or no list.
Button* DevPanel::knob(const std::string& text) const {
    if (!list_) return nullptr;
    for (Control* c : child_controls(list_))
        if (auto* b = dynamic_cast<Button*>(c); b && b->text == text) return b;
    return nullptr;
}

void DevPanel::title(const std::string& text) {
    Label* l = UIUtils::add_label(list_, "Group", text, 14, UIUtils::YELLOW, 2);
    l->horizontal_alignment = HAlign::Center;
}

// A press runs in a fixed order: close, act, reopen. `act` may be empty, for knobs that connect
// their own handler afterwards. The text is set once at build time, so an action that changes a
// value shown in it either asks for Reopen or rewrites the text itself.
Button* DevPanel::add_knob(const std::string& text, std::function<void()> act, After after) {
    auto* b = list_->add<Button>(text, "Knob");
    UIUtils::apply_button_style(b);
    b->font_size = 13;
    b->custom_minimum_size = {0, 34};
    b->size_flags_horizontal = SIZE_EXPAND_FILL;
    b->focus_mode = FocusMode::All;
    // The hub pointer and a copy of `reopen` are captured instead of the panel, so the steps
    // around `act` do not read the panel's members after the popup closes.
    HubPort* hub = &hub_;
    b->pressed.connect(b->lifetime(), [hub, reopen = seams_.reopen, act = std::move(act), after] {
        if (after == After::Close) hub->_close_popup();
        if (act) act();
        if (after == After::Reopen && reopen) reopen();
    });
    return b;
}

void DevPanel::message(const std::string& text) {
    if (seams_.message) seams_.message(text);
}

void DevPanel::reload_hub() {
    // Cleared before the scene change, so a flag left by an earlier resume does not follow into
    // the new scene.
    services_.get<GameManager>().resuming_run = false;
    if (SceneTree* t = hub_.root().tree()) t->change_scene(HubPort::SCENE_PATH);
}

void DevPanel::start_run() {
    services_.get<GameManager>().resuming_run = false;
    if (SceneTree* t = hub_.root().tree()) {
        // The switch clears the pause: the run starts unpaused.
        t->change_scene(HubPort::RUN_SCENE_PATH);
    }
}

void DevPanel::add_endergy(double amount) {
    SaveManager& save = services_.get<SaveManager>();
    save.endergy_log_hint = "dev_cheat";
    // The sum is capped: near ENDERGY_MAX a press adds less than its text says. The log hint is
    // set before the amount changes.
    save.endergy = std::min(save.endergy + amount, SaveManager::ENDERGY_MAX);
    save.endergy_upgrades_unlocked = true;
    save.save_data();
}

void DevPanel::speedrun_try(const std::string& variant, bool altered) {
    Speedrun* sr = services_.find<Speedrun>();
    if (!sr) return;
    // Read before `dev_try`, so the test below sees the state from before the try.
    const bool was_active = services_.get<SaveManager>().speedrun_active;
    const std::string answer = sr->dev_try(variant, altered);
    hub_._close_popup();
    // An empty answer, or a speedrun that was already active, reloads the hub and leaves the
    // answer to the log. Otherwise the hub stays and the answer is shown as a message.
    if (answer.empty() || was_active) {
        services_.log().warn("[DEV] Speedrun : " + answer);
        reload_hub();
        return;
    }
    message("Speedrun : " + answer);
}

// Tries the conflict dialog on invented summaries; either choice just logs its side and reopens
// the panel. Without a `conflict` seam the weights are shown instead, "cloud 1265650 / appareil
// 1266150" for the ascension case.
void DevPanel::test_cloud_conflict(bool asc) {
    auto [cloud, device] = hub::fake_conflict_summaries(asc, services_.clock().unix_seconds());
    Logger* log = &services_.log();
    // Makes one callback per side. Each holds copies of `again` and the logger pointer, because
    // the choice comes later and must not depend on this panel.
    auto reopen = [again = seams_.reopen, log](const char* side) {
        return [again, log, side] {
            log->info(std::string("[Dev] choix conflit: ") + side);
            if (again) again();
        };
    };
    if (seams_.conflict)
        seams_.conflict(cloud, device, asc ? "Pixel 8" : "", reopen("cloud"), reopen("appareil"));
    else
        message("cloud " + std::to_string(cloud["weight"].get<int64_t>()) + " / appareil " +
                std::to_string(device["weight"].get<int64_t>()));
}

// Services taken with `find` may be null, so a handler tests its own unless the block around it
// already has. The handlers run long after this call: what they capture by reference here is
// itself a reference to an object outside the function, and other locals go by value. A plain
// local captured by reference would dangle.
void DevPanel::build() {
    SaveManager& save = services_.get<SaveManager>();
    GameManager& gm = services_.get<GameManager>();
    Firebase* fb = services_.find<Firebase>();
    Speedrun* sr = services_.find<Speedrun>();
    PlayGamesManager* games = services_.find<PlayGamesManager>();
    Achievements* ach = services_.find<Achievements>();
    PromoBanner* banner = services_.find<PromoBanner>();
    MetaRules* meta = services_.find<MetaRules>();
    Logger& log = services_.log();
    HubPort& hub = hub_;
    const Seams& seams = seams_;

    add_knob("Résoudre pool", [fb] { if (fb) fb->check_yesterday_pool(); }, After::Close);
    add_knob("Observer élites", [this, &save] {
        save.dev_elite_observation = true;
        start_run();
    });
    add_knob("+10k Endergy", [this] { add_endergy(10000); });
    add_knob("+100 Endergy", [this] { add_endergy(100); });
    add_knob("+300B Endergy", [this] { add_endergy(300e9); });

    title("CLOUD (éditeur)");
    add_knob("Test conflit cloud (asc)", [this] { test_cloud_conflict(true); });
    add_knob("Test conflit cloud (sans asc)", [this] { test_cloud_conflict(false); });
    add_knob("Simuler conflit : cloud = slot 1", [this, &save, games] {
        const std::string text = save.dev_read_slot(1);
        if (text.empty()) return message("slot 1 vide");
        if (!games || !games->dev_simulate_conflict(text)) message("slot 1 illisible");
    });
    add_knob("Simuler restauration : slot 1", [this, &save, games, &hub, &seams] {
        const std::string text = save.dev_read_slot(1);
        if (text.empty()) return message("slot 1 vide");
        if (!games) return;
        // One answer per press: an earlier wait is dropped.
        Lifetime* life = seams.restore_life;
        // The wait hangs on a lifetime lent through the seams, not on the button's, so it does not
        // end with the button. Without one the knob does nothing.
        if (!life) return;
        life->reset();
        // There is no one-shot flag here: the reset at the head of the handler ends the wait. It
        // uses the hub and a copy of `message` rather than the panel.
        games->cloud_load_completed_signal.connect(*life, [&hub, life, say = seams.message](bool ok) {
            life->reset();
            if (ok) {
                if (SceneTree* t = hub.root().tree()) t->change_scene(HubPort::SCENE_PATH);
            } else if (say) {
                say(hub.t_key("CLOUD_LOAD_FAIL"));
            }
        });
        games->dev_simulate_restore(text);
    });

    title("ICLOUD SIMULÉ (éditeur)");
    // The press writes the opposite of the value read at build time, which stays right because
    // Reopen builds a new knob after each press.
    const bool sim = games && games->dev_icloud_simulated();
    add_knob(std::string("iCloud simulé : ") + yes_no(sim), [games, sim] { if (games) games->dev_set_icloud_sim(!sim); },
        After::Reopen);
    // `sim` can be true only when `games` exists, so the handlers in this block use it unchecked.
    if (sim) {
        // Returns a ready handler for slot 1, so the three knobs below differ only in delay and in
        // the `as_155` flag.
        auto remote = [games, &log](double delay, bool as_155) {
            return [games, &log, delay, as_155] {
                log.info("[Cloud][Dev] " + games->dev_icloud_remote_slot(1, delay, as_155));
            };
        };
        add_knob("Autre appareil : slot 1 maintenant", remote(0, false), After::Close);
        add_knob("Autre appareil : slot 1 dans 20 s", remote(20, false), After::Close);
        add_knob("Autre appareil : slot 1 en 1.5.5", remote(0, true), After::Close);
        add_knob("Vider iCloud", [games, &log] { log.info("[Cloud][Dev] " + games->dev_icloud_clear()); }, After::Close);
        add_knob("Évènement « account »", [games, &log] { log.info("[Cloud][Dev] " + games->dev_icloud_event("account")); },
            After::Close);
        add_knob(std::string("Forcer première session : ") + yes_no(games->dev_force_first_session),
            [games] { games->dev_force_first_session = !games->dev_force_first_session; }, After::Reopen);
        add_knob(std::string("synchronize en échec : ") + yes_no(games->dev_icloud_fail_sync()),
            [games] { games->dev_set_icloud_fail_sync(!games->dev_icloud_fail_sync()); }, After::Reopen);
        add_knob("iCloud : diagnostic", [diag = seams.icloud_diag] {
            if (diag) diag();
        });
    }

    title("SAVE SLOTS (éditeur)");
    // Saving reopens the panel, which turns the neighbouring "(vide)" into "Load n" and enables
    // it. Loading reloads the hub only if the restore succeeded.
    for (int slot = 1; slot <= 3; ++slot) {
        const std::string n = std::to_string(slot);
        add_knob("Save " + n, [&save, slot] { save.dev_backup_slot(slot); }, After::Reopen);
        const bool exists = save.dev_slot_exists(slot);
        Button* load = add_knob(exists ? "Load " + n : "(vide)", [this, &save, slot] {
            if (save.dev_restore_slot(slot)) reload_hub();
        });
        load->disabled = !exists;
    }
    // Both clears come before the reload, so the new hub starts from the emptied state.
    add_knob("Nouvelle partie (reset)", [this, &save] {
        save.dev_full_reset();
        save.clear_run_save();
        reload_hub();
    });

    title("SUCCÈS (éditeur)");
    add_knob("Succès : état", [this, ach, &log] {
        if (!ach) return;
        const std::string text = ach->dev_status_text();
        log.info(text);
        // The message gets the first line only, the log the whole text. Without a newline `find`
        // gives npos and `substr` keeps everything.
        message(text.substr(0, text.find('\n')));
    });
    add_knob("Succès : rattrapage", [this, ach, &log] {
        if (!ach) return;
        const std::vector<std::string> ids = ach->catch_up();
        std::string joined;
        // The separator goes before each id but the first, as in "a, b". The log lists the ids;
        // the message gives their count.
        for (const std::string& id : ids) joined += (joined.empty() ? "" : ", ") + id;
        const std::string n = std::to_string(ids.size());
        log.info("[Achievements][Dev] Rattrapage : " + n + " nouveau(x) " + joined);
        message("Rattrapage : " + n + " nouveau(x)");
    });

    title("BANNIÈRE (éditeur)");
    add_knob("Bannière : forcer rechargement", [banner] { if (banner) banner->dev_force_reload(); }, After::Close);
    add_knob("Bannière : test local", [banner] { if (banner) banner->set_local_test_banner(); }, After::Close);
    add_knob("Bannière : test fichier local", [this, banner] {
        if (!banner) return;
        const std::string answer = banner->dev_show_file_banner();
        if (!answer.empty()) message(answer);
    }, After::Close);
    add_knob("Bannière : réinitialiser fermetures", [banner] { if (banner) banner->dev_reset_dismissals(); },
        After::Close);
    add_knob("Reset rencontres Dev", [&save] {
        save.dev_hells_met.clear();
        save.dev_final_dialogue_seen = false;
        save.dev_finish_date.clear();
        save.dev_finish_build.clear();
        save.dev_finish_snapshot = Json::object();
        save.save_data();
    });
    add_knob("Clé Steam : oublier (test serveur)", [this, &save, fb] {
        save.dev_steam_key.clear();
        save.save_data();
        message(std::string("Clé Steam oubliée : ") +
                (fb && fb->is_authenticated ? "Firebase connecté" : "Firebase NON connecté"));
    });

    title("SPEEDRUN : ESSAI RAPIDE D'UN MODE");
    const std::pair<const char*, std::pair<const char*, bool>> tries[] = {
        {"Simulation (Réalité 3)", {"sim", false}}, {"Simulation altérée (Réalité 3)", {"sim", true}},
        {"Monde (Réalité 4)", {"world", false}},    {"Monde altéré (Réalité 4)", {"world", true}},
        {"Enfer 1", {"hell", false}},               {"Enfer 1 altéré", {"hell", true}}};
    for (const auto& [label, what] : tries) {
        const std::string variant = what.first;
        const bool altered = what.second;
        add_knob(std::string("Essai : ") + label, [this, variant, altered] { speedrun_try(variant, altered); });
    }
    // These knobs are left out while a speedrun is active. The test of `sr` covers the handlers
    // below, which use it unchecked.
    if (!save.speedrun_active && sr) {
        add_knob("Speedrun : débloquer", [&save, rebuild = seams.rebuild] {
            save.speedrun_unlocked = true;
            save.save_data();
            if (rebuild) rebuild();
        }, After::Close);
        add_knob("Speedrun : oublier celui de la semaine", [sr, rebuild = seams.rebuild] {
            sr->dev_reset();
            if (rebuild) rebuild();
        }, After::Close);
        // The press swaps 180 and 0; the text reads "3 min" for 180 and "1 h" for any other value.
        add_knob(std::string("Speedrun : chrono ") + (sr->dev_duration_s == 180 ? "3 min" : "1 h") + " (prochain lancement)",
            [sr] { sr->dev_duration_s = sr->dev_duration_s == 180 ? 0 : 180; }, After::Reopen);
        add_knob("Speedrun : mode " + (sr->dev_variant.empty() ? "de la semaine (" + sr->today_variant() + ")" : sr->dev_variant),
            [sr] {
                // Steps to the next entry: "hell" wraps to the empty string. A value outside the
                // list leaves `i` at 4, and (4 + 1) % 4 picks "sim". The bound is tested first, so
                // `cycle[4]` is not read.
                const std::array<const char*, 4> cycle = {"", "sim", "world", "hell"};
                size_t i = 0;
                while (i < cycle.size() && sr->dev_variant != cycle[i]) ++i;
                sr->dev_variant = cycle[(i + 1) % cycle.size()];
            },
            After::Reopen);
        // The presses run -1, 1, 0 and back to -1, where a negative value leaves the choice to the
        // week.
        add_knob(std::string("Speedrun : altération ") +
                (sr->dev_altered < 0 ? "de la semaine" : sr->dev_altered == 1 ? "oui" : "non"),
            [sr] { sr->dev_altered = sr->dev_altered < 0 ? 1 : sr->dev_altered == 1 ? 0 : -1; }, After::Reopen);
        add_knob(std::string("Speedrun : serveur ") + (sr->dev_offline ? "simulé" : "réel"), [sr] {
            sr->dev_offline = !sr->dev_offline;
            // The board is emptied with the switch, so entries from the other source do not
            // linger.
            sr->board = Json::object();
        }, After::Reopen);
        // Added without an action, since the handler needs the button it belongs to. The NodeRef
        // is tested before the text is rewritten.
        Button* copy = add_knob("Speedrun : copier mon identifiant", {});
        NodeRef<Button> cref(copy);
        copy->pressed.connect(copy->lifetime(), [fb, cref] {
            const std::string id = fb ? fb->user_id : "";
            set_clipboard_text(id);
            if (Button* b = cref.get()) b->text = "Copié : " + id.substr(0, 10) + "...";
        });
        const int64_t shift = sr->dev_week_shift;
        add_knob(std::string("Speedrun : semaine simulée ") + (shift >= 0 ? "+" : "") + std::to_string(shift) +
                " (appui : +1, après 3 : 0)",
            [this, sr] {
                // Runs 0, 1, 2, 3 and back to 0. The board is emptied before the hub reloads on
                // the new week.
                sr->dev_week_shift = (sr->dev_week_shift + 1) % 4;
                sr->board = Json::object();
                reload_hub();
            },
            After::Close);
        add_knob(std::string("Speedrun : lancements ") + (sr->dev_closed ? "clos" : "ouverts"),
            [sr] { sr->dev_closed = !sr->dev_closed; }, After::Reopen);
        add_knob(std::string("Speedrun : ouverts même dimanche soir : ") + yes_no(sr->dev_open, "oui", "non"),
            [sr] { sr->dev_open = !sr->dev_open; }, After::Reopen);
        add_knob("Speedrun : ma bande au faux classement : " + sr->dev_band, [sr] {
            const std::array<const char*, 8> bands = {"auto", "top1", "top5", "top10", "top25", "top50", "rest", "absent"};
            size_t i = 0;
            while (i < bands.size() && sr->dev_band != bands[i]) ++i;
            // Steps like the variant above: "absent" wraps to "auto", and an unknown value gives
            // (8 + 1) % 8 = 1, "top1".
            sr->dev_band = bands[(i + 1) % bands.size()];
            sr->board = Json::object();
        }, After::Reopen);
        add_knob("Speedrun : fragments " + std::to_string(gm.speedrun_shards()) + " (appui : 9, 19, puis 0)",
            [sr, &gm] {
                // Read at press time, not from the text: below 9 goes to 9, 9 to 18 goes to 19,
                // and 19 or more goes to 0.
                const int64_t n = gm.speedrun_shards();
                sr->dev_set_shards(n < 9 ? 9 : n < 19 ? 19 : 0);
            },
            After::Reopen);
        add_knob("Speedrun : oublier les gains versés", [sr] { sr->dev_forget_rewards(); }, After::Close);
    }

    // Adds each hell number once, so repeated presses leave no duplicates. It changes the list
    // without calling `save_data`, which the Rencontre Dev H15 knob does itself.
    auto meet = [&save](std::initializer_list<int64_t> hells) {
        for (int64_t h : hells)
            if (std::find(save.dev_hells_met.begin(), save.dev_hells_met.end(), h) == save.dev_hells_met.end())
                save.dev_hells_met.push_back(h);
    };
    for (int64_t n : {int64_t(10), int64_t(5000)}) {
        add_knob(n == 10 ? "+10 Metacoins (unlock)" : "+5000 ◈", [meta, meet, n, counter = seams.metacoin_counter] {
            // The counter is refreshed last, so it can show the granted amount.
            meet({6});
            if (meta) meta->meta().metacoins.grant_metacoins(n);
            if (counter) counter();
        });
    }
    add_knob("Rencontre Dev H15 (marquer)", [meet, &save, counter = seams.metacoin_counter] {
        meet({6, 15});
        save.save_data();
        if (counter) counter();
    });
    add_knob("Test boss Storyteller (run suivante)", [&gm] { gm.dev_storyteller_test = true; });
    add_knob("Re-figer certificat final (test)", [&save, &gm] {
        // The finish data is wiped first, so `complete_storyteller_final` starts with no date,
        // build or snapshot in place.
        save.dev_final_dialogue_seen = false;
        save.dev_finish_date.clear();
        save.dev_finish_build.clear();
        save.dev_finish_snapshot = Json::object();
        gm.complete_storyteller_final();
    });
    for (double m : {1e6, 1e9})
        add_knob(m < 1e7 ? "+1M Matter" : "+1B Matter", [&save, &gm, m] {
            // The save and the game manager each hold a gold amount; adding to one alone would
            // leave them apart.
            save.gold += m;
            gm.gold += m;
            save.save_data();
        });
    for (double a : {1000.0, 100000.0})
        add_knob(a < 1e4 ? "+1000 Absolute" : "+100k Absolute", [&save, a] {
            save.absolute += a;
            save.save_data();
        });
    for (int64_t h : {int64_t(12), int64_t(50), int64_t(100)})
        add_knob(h == 12 ? "Unlock Enfer XII" : "Unlock Enfer " + std::to_string(h), [&save, h] {
            // Assigned, not raised: pressing Enfer XII after Enfer 100 brings the value down to
            // 12.
            save.hell_max_unlocked = h;
            save.save_data();
        });
    add_knob("Reset Absolute Nodes", [&save] {
        save.absolute_nodes.clear();
        save.save_data();
    });
    add_knob("Reset Absolute (tout)", [&save] {
        // Goes further than the knob above, which clears the nodes but keeps the current and total
        // amounts.
        save.absolute_nodes.clear();
        save.absolute = 0;
        save.total_absolute_earned = 0;
        save.save_data();
    });
    add_knob("Test Cinématique", [this, &gm] {
        // Set before `start_run`, which leaves this scene.
        gm.debug_skip_to_cinematic = true;
        start_run();
    }, After::Close);
    // Close runs before the action, so the confirmation opens once this popup has closed.
    add_knob(hub.t_key("RESET_SAVE"), [confirm = seams.reset_confirm] {
        if (confirm) confirm();
    }, After::Close);
    Button* elite = add_knob(std::string("Force Elite: ") + (save.dev_force_elite ? "ON" : "OFF"), {});
    // This knob rewrites its own text in place, so the panel need not be reopened to show the new
    // state.
    NodeRef<Button> eref(elite);
    elite->pressed.connect(elite->lifetime(), [&save, eref] {
        save.dev_force_elite = !save.dev_force_elite;
        if (Button* b = eref.get()) b->text = std::string("Force Elite: ") + (save.dev_force_elite ? "ON" : "OFF");
        save.save_data();
    });
    add_knob("Reset Rate Popup (editor)", [&save] {
        save.hide_rate_popup = false;
        save.save_data();
    }, After::Close);
}

}  // namespace velk

#endif  // VELK_DEV_ENVIRONMENT
