// The banner service: the one load of a launch (cache, fetch with retry, stale cache), applying
// a feed, the rotation, the dismissal, the getters and the developer panel's test operations.
#include "platform/promo_banner.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/media/open_url.h"
#include "engine/scene_tree.h"
#include "engine/services.h"
#include "profile/save_manager.h"

namespace velk {

using namespace banner_rules;

namespace {
// A text shorter than the prefix compares unequal instead of throwing, because compare clamps the
// length at the end of the string.
bool starts_with(const std::string& s, std::string_view p) {
    return s.compare(0, p.size(), p) == 0;
}
}  // namespace

// The two sources are not merged. The resource copy is read only when the data folder gives no
// text, so a data file with broken JSON yields empty settings, not the resource's values.
SiteSettings load_site_settings(Services& services) {
    std::optional<std::string> text = services.data().read(SiteSettings::FILE_NAME, ReadLimit::SETTINGS);
    if (!text) text = services.resources().read(SiteSettings::RESOURCE_PATH);
    SiteSettings s;
    if (!text) return s;
    auto parsed = parse_json(*text);
    if (!parsed || !parsed.value->is_object()) {
        services.log().warn("Banner", std::string(SiteSettings::FILE_NAME) + " illisible");
        return s;
    }
    s.site_url = json_str(*parsed.value, "site_url");
    while (!s.site_url.empty() && s.site_url.back() == '/') s.site_url.pop_back();
    s.game_page_url = json_str(*parsed.value, "game_page_url");
    s.ca_file = json_str(*parsed.value, "ca_file");
    // The feed decides what the game shows and opens: it is read over https only.
    if (!s.site_url.empty() && !starts_with(s.site_url, "https://")) {
        // Only the site address is cleared; the page link and the certificate file stay.
        // _fetch_config then reports no document without sending a request.
        services.log().warn("Banner", "site_url refusé (https seulement) : " + s.site_url);
        s.site_url.clear();
    }
    return s;
}

// Only this constructor sets link_opener. With the other one, open_link() returns false until the
// caller provides an opener.
PromoBanner::PromoBanner(Services& services)
    : PromoBanner(services, load_site_settings(services), &shared_http_client(services)) {
    link_opener = [](const std::string& url) { return open_url(url); };
}

// A null client is allowed: _http_get turns it into a failed response.
PromoBanner::PromoBanner(Services& services, SiteSettings settings, HttpClient* http)
    : services_(services), settings_(std::move(settings)), http_(http) {}

PromoBanner::~PromoBanner() = default;

void PromoBanner::_log(const std::string& m) const {
    services_.log().info("Banner", m);
}

// Without a scene tree nothing is scheduled and fn is dropped.
void PromoBanner::_after(double seconds, std::function<void()> fn) {
    if (SceneTree* tree = services_.tree())
        tree->create_timer(seconds, true)
            ->timeout.connect(lifetime_, std::move(fn), CONNECT_ONE_SHOT);
}

// ---- Eligibility and the one load

bool PromoBanner::is_eligible() const {
    return _dev_override || services_.get<SaveManager>().simulations_completed >= MIN_SIMULATIONS;
}

bool PromoBanner::is_available() const {
    return !_all_dismissed && !rotation_.empty() && is_eligible();
}

// The reality being played is one past the completed count: after 1 completed simulation the
// player is in reality 2.
int64_t PromoBanner::current_reality() const {
    return services_.get<SaveManager>().simulations_completed + 1;
}

// A call made too early leaves _started false, so a later call can still begin the load once the
// player is eligible. After that, further calls do nothing, even if the load failed.
void PromoBanner::request_banner() {
    if (_started || !is_eligible()) return;
    _run();
}

// fetched_at is set to the stored time only together with a returned document; on each failure it
// stays 0.
std::optional<Json> PromoBanner::_load_config_cache(int64_t& fetched_at) {
    fetched_at = 0;
    auto text = services_.data().read(CONFIG_CACHE_FILE, ReadLimit::SETTINGS);
    if (!text) return std::nullopt;
    auto parsed = parse_json(*text);
    if (!parsed || !parsed.value->is_object()) return std::nullopt;
    const Json* doc = json_find(*parsed.value, "doc");
    if (!doc || !doc->is_object()) return std::nullopt;
    fetched_at = json_int(*parsed.value, "fetched_at", 0);
    return *doc;
}

// The feed is stored as received, not normalised, so _run passes it through normalize_config again
// when it reads it back.
void PromoBanner::_save_config_cache(int64_t now, const Json& doc) {
    services_.data().write(CONFIG_CACHE_FILE,
                           to_json_text(Json{{"fetched_at", now}, {"doc", doc}}));
}

// Picks one source in order: a fresh cache is applied with no request, then a fetched feed, then
// the stale cache. With none of them no configuration is applied and no signal is sent. Setting
// _started first keeps request_banner from starting a second load while the fetch is pending.
void PromoBanner::_run() {
    _started = true;
    const uint64_t gen = _gen;
    const int64_t now = services_.clock().unix_seconds();
    int64_t fetched_at = 0;
    std::optional<Json> cached = _load_config_cache(fetched_at);
    std::optional<BannerConfig> stale;
    if (cached) {
        BannerConfig cfg = normalize_config(*cached);
        // Freshness is judged with the refresh_hours of the cached feed itself, so each feed sets
        // its own lifetime.
        if (is_cache_fresh(fetched_at, cfg.refresh_hours, now)) return _apply_config(cfg, gen);
        stale = std::move(cfg);
    }
    _fetch_config(1, gen, [this, gen, now, stale](std::optional<Json> doc) {
        // _reset_state raises _gen, so an answer to a load begun before a reset is dropped here
        // and cannot overwrite the new state or cache.
        if (gen != _gen) return;
        if (doc) {
            // The stored time is the one read before the fetch, so the cache's age counts from the
            // start of the load, not from the answer.
            _save_config_cache(now, *doc);
            BannerConfig cfg = normalize_config(*doc);
            _prune_image_cache(cfg);
            _apply_config(cfg, gen);
        } else if (stale) {
            _apply_config(*stale, gen);
        }
    });
}

// done is passed to the client as a copy, because it is still needed here if the start fails. In
// that case it runs before this function returns, and the returned id is 0.
HttpRequestId PromoBanner::_http_get(const std::string& url, double timeout_s, size_t max_bytes,
                                     HttpCallback done) {
    HttpRequest req;
    req.url = url;
    req.timeout_s = timeout_s;
    req.max_body_bytes = max_bytes;
    req.extra_ca_file = settings_.ca_file;
    std::string error;
    HttpRequestId id = http_ ? http_->start(req, done, &error) : 0;
    if (id == 0) {
        // A request that cannot start counts as no connection.
        HttpResponse none;
        none.error = error.empty() ? "pas de client HTTP" : error;
        none.result = -1;
        done(none);
    }
    return id;
}

// done receives a document when the site gave a usable answer, a 404 included, and nullopt on
// failure, which lets _run fall back to the stale cache.
void PromoBanner::_fetch_config(int attempt, uint64_t gen,
                                std::function<void(std::optional<Json>)> done) {
    if (settings_.site_url.empty()) {
        _log("Pas de site https configuré : aucune bannière");
        return done(std::nullopt);
    }
    ++fetch_attempts;
    const std::string url =
        config_request_url(settings_.feed_url(), services_.clock().unix_seconds());
    _http_get(url, CONFIG_TIMEOUT_SEC, MAX_CONFIG_BYTES,
              [this, attempt, gen, done](const HttpResponse& r) {
                  if (gen != _gen) return done(std::nullopt);
                  if (r.answered && r.code == 200) {
                      if (auto doc = parse_config_text(r.body)) return done(doc);
                      _log("banners.json illisible (JSON invalide) : ignoré");
                      return done(std::nullopt);
                  }
                  // A missing feed is an answer, not a failure: the disabled document goes through
                  // _run like a real one, replaces the cached feed and keeps the stale banners
                  // from coming back.
                  if (r.answered && r.code == 404) {
                      _log("banners.json absent du site : aucune bannière");
                      return done(Json{{"enabled", false}});
                  }
                  _log("Lecture de banners.json échouée (résultat " + std::to_string(r.result) +
                       ", HTTP " + std::to_string(r.code) + ")");
                  // Only a missing answer or a server error earns the second try. A 503 is asked
                  // again after 3 seconds, and a second 503 ends in nullopt; a 403 gives up at
                  // once.
                  if (attempt == 1 && (!r.answered || r.code >= 500)) {
                      _after(RETRY_DELAY_SEC, [this, gen, done] {
                          // A reset may happen during the delay, so the generation is compared
                          // again before another request goes out.
                          if (gen != _gen) return done(std::nullopt);
                          _fetch_config(2, gen, done);
                      });
                      return;
                  }
                  done(std::nullopt);
              });
}

// ---- Applying a feed

void PromoBanner::_select_items() {
    // The old index and clock mean nothing for a new rotation, so both restart with it.
    rotation_ = select_rotation(config_, services_.clock().unix_seconds(), game_version,
                                current_reality(), _dismissed_ids, _all_dismissed);
    index_ = 0;
    clock_ = 0.0;
}

// Pictures already in the cache are decoded before the signal, so listeners can draw them at once;
// the others are downloaded afterwards, one by one.
void PromoBanner::_apply_config(const BannerConfig& cfg, uint64_t gen) {
    config_ = cfg;
    has_config_ = true;
    _select_items();
    images_.clear();
    // This must follow _select_items, which puts the index back to 0.
    index_ = start_index(static_cast<int64_t>(rotation_.size()),
                         services_.random(RandomStream::BANNERS).randf());
    if (rotation_.empty()) {
        _log("Aucune bannière à afficher (" + std::to_string(cfg.banners.size()) +
             " dans la config)");
        banner_changed.emit();
        return;
    }
    for (const Banner& b : rotation_) {
        if (b.image_url.empty()) continue;
        // Bytes that do not decode are just passed over here; _load_texture meets them again,
        // forgets them and tries the download.
        if (auto bytes = _read_cached_image(b))
            if (auto img = texture_from_bytes(*bytes)) images_[b.id] = std::move(*img);
    }
    _log(std::to_string(rotation_.size()) + " bannière(s) en rotation, départ sur « " +
         rotation_[index_].id + " »");
    banner_changed.emit();
    // Held apart: a dismissal empties the rotation, the downloads still fill the cache.
    auto pending = std::make_shared<std::vector<Banner>>(rotation_);
    _load_images_from(pending, 0, gen);
}

// Works as a chain: each finished picture starts the search for the next, so one download runs at
// a time. Banners that already have a picture are skipped, and a failed one does not stop the
// rest.
void PromoBanner::_load_images_from(std::shared_ptr<std::vector<Banner>> list, size_t i,
                                    uint64_t gen) {
    while (i < list->size() && images_.count((*list)[i].id)) ++i;
    if (i >= list->size()) return;
    const Banner b = (*list)[i];
    _load_texture(b, gen, [this, list, i, gen, b](std::optional<BannerImage> img) {
        if (gen != _gen) return;
        if (!img) {
            _log("« " + b.id + " » : image indisponible, texte seul");
        } else {
            images_[b.id] = std::move(*img);
            // A lone banner never rotates, so nothing else would announce its picture. With
            // several, the picture shows when the rotation next reaches that banner.
            if (rotation_.size() == 1 && rotation_[0].id == b.id) banner_changed.emit();
        }
        _load_images_from(list, i + 1, gen);
    });
}

// done may run before this returns, when the cache answers or the address is refused, or later
// from the download.
void PromoBanner::_load_texture(const Banner& b, uint64_t gen,
                                std::function<void(std::optional<BannerImage>)> done) {
    if (auto bytes = _read_cached_image(b)) {
        if (auto img = texture_from_bytes(*bytes)) return done(std::move(img));
        // Removing the undecodable entry lets the download below replace it.
        _forget_cached_image(b.id);
    }
    if (!is_valid_image_url(b.image_url)) return done(std::nullopt);
    _http_get(b.image_url, IMAGE_TIMEOUT_SEC, MAX_IMAGE_BYTES,
              [this, b, gen, done](const HttpResponse& r) {
                  if (gen != _gen) return done(std::nullopt);
                  if (!r.answered || r.code != 200) {
                      _log("Image « " + b.id + " » non téléchargée (résultat " +
                           std::to_string(r.result) + ", HTTP " + std::to_string(r.code) + ")");
                      return done(std::nullopt);
                  }
                  // Decoding comes before storing, so bytes that are not a readable picture never
                  // enter the cache from here.
                  auto img = texture_from_bytes(r.body);
                  if (!img) {
                      _log("Image « " + b.id + " » illisible (PNG, JPG ou WebP attendu)");
                      return done(std::nullopt);
                  }
                  _store_image(b, r.body);
                  done(std::move(img));
              });
}

// ---- Rotation, dismissal and getters

bool PromoBanner::advance_time(double seconds) {
    // With no banner or a single one the clock does not even run.
    if (rotation_.size() <= 1) return false;
    clock_ += seconds;
    if (clock_ < get_rotate_seconds()) return false;
    // The excess is discarded, so a long step moves on by one banner only. At 5 seconds per
    // banner, 4.9 + 0.2 gives 5.1: the clock returns to 0, and index 2 of 3 wraps to 0.
    clock_ = 0.0;
    index_ = (index_ + 1) % rotation_.size();
    banner_changed.emit();
    return true;
}

// Works before a feed has arrived too: the flag is kept and handed to select_rotation when one is
// applied. The configuration and the pictures stay, which lets dev_reset_dismissals bring the
// banners back.
void PromoBanner::dismiss() {
    if (rotation_.empty() && _all_dismissed) return;
    _all_dismissed = true;
    for (const Banner& b : rotation_) _dismissed_ids.insert(b.id);
    rotation_.clear();
    index_ = 0;
    clock_ = 0.0;
    banner_changed.emit();
}

// The reference points into the rotation, so it must not be kept across a dismissal or a new
// selection. With no banner it refers to a shared empty one.
const Banner& PromoBanner::current() const {
    static const Banner none;
    return rotation_.empty() ? none : rotation_[std::min(index_, rotation_.size() - 1)];
}

std::string PromoBanner::get_text() const {
    return pick_text(current().texts, services_.get<SaveManager>().language);
}
Color PromoBanner::get_bg_color() const {
    return rotation_.empty() ? DEFAULT_BG_COLOR : current().bg_color;
}
Color PromoBanner::get_text_color() const {
    return rotation_.empty() ? DEFAULT_TEXT_COLOR : current().text_color;
}
int PromoBanner::get_text_outline_size() const {
    return rotation_.empty() ? 0 : current().text_outline_size;
}
Color PromoBanner::get_text_outline_color() const {
    return rotation_.empty() ? Color(0, 0, 0, 0) : current().text_outline_color;
}
// Null also while the current banner's picture is not loaded, in which case only its text can be
// shown. The pointer is valid until images_ drops the entry.
const BannerImage* PromoBanner::get_texture() const {
    if (rotation_.empty()) return nullptr;
    auto it = images_.find(current().id);
    return it == images_.end() ? nullptr : &it->second;
}
double PromoBanner::get_rotate_seconds() const {
    return has_config_ ? config_.rotate_seconds : DEFAULT_ROTATE_SECONDS;
}
std::string PromoBanner::get_link() const {
    return rotation_.empty() ? "" : pick_url(current(), platform_key());
}
bool PromoBanner::open_link() {
    const std::string link = get_link();
    if (link.empty() || !link_opener) return false;
    return link_opener(link);
}

// ---- Developer panel

void PromoBanner::_reset_state() {
    // Makes the callbacks of requests and timers under way outdated. _dismissed_ids, _started and
    // _dev_override are left as they are.
    ++_gen;
    _all_dismissed = false;
    config_ = BannerConfig{};
    has_config_ = false;
    rotation_.clear();
    images_.clear();
    index_ = 0;
    clock_ = 0.0;
}

// The cache file must go before _run, which would otherwise apply it while still fresh. Calling
// _run directly passes over the _started check, and the override stays set afterwards, so the
// player counts as eligible from then on.
void PromoBanner::dev_force_reload() {
    _reset_state();
    _dev_override = true;
    services_.data().remove(CONFIG_CACHE_FILE);
    _clear_image_cache();
    banner_changed.emit();
    _log("Rechargement forcé (caches vidés)");
    _run();
}

// Marks the load as started so that request_banner does not replace the test banners with the
// feed.
void PromoBanner::_show_dev_items(const std::vector<std::pair<Json, PixelImage>>& items) {
    _reset_state();
    _dev_override = true;
    _started = true;
    BannerConfig cfg;
    for (const auto& [item, pixels] : items) {
        auto b = normalize_banner(item);
        if (!b) continue;
        // A test banner dismissed earlier would otherwise be filtered out of the selection.
        _dismissed_ids.erase(b->id);
        BannerImage img;
        img.image = pixels;
        images_[b->id] = std::move(img);
        cfg.banners.push_back(std::move(*b));
    }
    config_ = std::move(cfg);
    has_config_ = true;
    // _apply_config is not used here, since it would clear the pictures just placed and start
    // downloads.
    _select_items();
    banner_changed.emit();
}

void PromoBanner::set_local_test_banner() {
    // The host only fills the image address: the pixels are supplied with each item and nothing is
    // downloaded on this path.
    const std::string base =
        settings_.site_url.empty() ? "https://velk.invalid" : settings_.site_url;
    auto item = [&](const std::string& id, Json text, const char* bg) {
        Json j = {{"id", id},
                  {"text", std::move(text)},
                  {"url", settings_.game_page_url},
                  {"image_url", base + "/velk-app/banners/" + id + ".png"}};
        // Without a colour the key is left out altogether, so the first item tests a banner with
        // no bg_color and the second one with it.
        if (bg) j["bg_color"] = bg;
        return j;
    };
    _show_dev_items(
        {{item("dev_test_local",
               {{"fr", "Bannière de test : un long texte sur deux lignes pour juger le rendu"},
                {"en", "Test banner: a long text on two lines to check how the layout renders"}},
               nullptr),
          make_test_image(Color(0.1, 0.1, 0.12))},
         {item(
              "dev_test_local_ja",
              "テストバナー：日本語の長い文章が二行にきちんと収まるかどうか、文字の大きさと余白を確"
              "かめるための表示です。よろしくお願いします",
              "#1E2A44"),
          make_test_image(Color::from_rgba8(0x1E, 0x2A, 0x44))}});
}

// Returns an empty text on success, else the message to display. The first extension found
// decides: an unreadable PNG ends the search even if a good JPG lies beside it.
std::string PromoBanner::dev_show_file_banner() {
    // The folder is known only for a file-system data directory; with another kind the messages
    // give the bare file name.
    auto* fs = dynamic_cast<FsDataDir*>(&services_.data());
    const std::string root = fs ? fs->root() : "";
    auto absolute = [&](const std::string& name) {
        return root.empty() ? name : root + "/" + name;
    };
    for (const char* ext : {"png", "jpg", "jpeg", "webp"}) {
        const std::string name = std::string("banner_test.") + ext;
        auto bytes = services_.data().read(name);
        if (!bytes) continue;
        auto img = texture_from_bytes(*bytes);
        if (!img)
            return "[Banner] Image de test illisible : " + absolute(name) +
                   " (PNG, JPG ou WebP, 2 Mo max, 16 à 4096 px)";
        _show_dev_items({{Json{{"id", "dev_test_file"},
                               {"text",
                                {{"fr", "Visuel chargé depuis banner_test.png"},
                                 {"en", "Visual loaded from banner_test.png"}}}},
                          img->image}});
        // _show_dev_items received only a copy of the pixels, so the full decoded image, reduced
        // copies included, is put in its place afterwards.
        images_["dev_test_file"] = std::move(*img);
        return "";
    }
    return "[Banner] Image de test absente : déposer " + absolute("banner_test.png");
}

// Selects again from the configuration in memory, with no new fetch, and the rotation restarts at
// its first banner.
void PromoBanner::dev_reset_dismissals() {
    _dismissed_ids.clear();
    _all_dismissed = false;
    _select_items();
    banner_changed.emit();
}

}  // namespace velk
