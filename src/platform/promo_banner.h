#pragma once
// `PromoBanner`: the announcement banners of the hub's carousel. Once per launch, for a player
// who completed a simulation, the feed comes from its cache file while fresh, else from the
// maker's web server (one retry), else from the stale cache; banners are normalised, filtered
// and rotated (promo_banner.cpp, banner_rules.cpp). Their images are checked, decoded and kept
// in the `banners/` folder with its index (banner_images.cpp).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/json.h"
#include "engine/math.h"
#include "engine/media/texture.h"
#include "engine/net/http_client.h"
#include "engine/signal.h"

namespace velk {

class DataDir;
class Services;

// Where the maker's web site lives: `site_settings.json` in the per-user data folder, else the
// game's resources. Only https sites are used.
struct SiteSettings {
    static constexpr const char* FILE_NAME = "site_settings.json";
    static constexpr const char* RESOURCE_PATH = "resources/site_settings.json";
    std::string site_url;       // "https://host[:port]", no final "/"
    std::string game_page_url;  // the game's page, linked by the test banners
    std::string ca_file;        // an extra trusted certificate bundle ("": the system's)

    std::string feed_url() const { return site_url.empty() ? "" : site_url + FEED_PATH; }
    static constexpr const char* FEED_PATH = "/velk-app/banners.json";
};
SiteSettings load_site_settings(Services& services);

// A decoded banner image with its reduced copies for smooth down-scaling.
struct BannerImage {
    PixelImage image;
    std::vector<PixelImage> mipmaps;  // each half the size of the one before, down to 1 px
};

struct Banner {
    std::string id;
    std::map<std::string, std::string> texts;  // lower-case language code, or "*", to text
    double weight = 1.0;
    std::string image_url;
    std::string url, url_ios, url_android;
    Color bg_color{0, 0, 0, 0.85};
    Color text_color{1, 1, 1, 1};
    Color text_outline_color{0, 0, 0, 0};
    int text_outline_size = 0;
    int64_t start = 0;  // Unix seconds; 0: no bound
    int64_t end = 0;
    std::string min_version;
    int64_t min_reality = 0;
    bool empty() const { return id.empty(); }
};

struct BannerConfig {
    bool enabled = true;
    double refresh_hours = 12;
    double rotate_seconds = 5;
    std::vector<Banner> banners;
};

namespace banner_rules {

constexpr int64_t MIN_SIMULATIONS = 1;
constexpr double DEFAULT_REFRESH_HOURS = 12, MAX_REFRESH_HOURS = 168;
constexpr double DEFAULT_ROTATE_SECONDS = 5, MIN_ROTATE_SECONDS = 2, MAX_ROTATE_SECONDS = 60;
constexpr size_t MAX_ROTATION = 10;
constexpr size_t MAX_TEXT_CHARS = 70;
constexpr int DEFAULT_OUTLINE_SIZE = 2, MAX_OUTLINE_SIZE = 8;
constexpr size_t MAX_CONFIG_BYTES = 262144;
constexpr double CONFIG_TIMEOUT_SEC = 10;
constexpr double RETRY_DELAY_SEC = 3;
constexpr size_t MAX_URL_CHARS = 2048;
constexpr size_t MAX_IMAGE_BYTES = 2097152;
constexpr int MIN_IMAGE_SIDE = 16, MAX_IMAGE_SIDE = 4096;
constexpr double IMAGE_TIMEOUT_SEC = 20;
constexpr const char* IMAGE_DIR = "banners";
constexpr const char* IMAGE_INDEX_FILE = "index.json";
constexpr const char* CONFIG_CACHE_FILE = "banner_config.json";
const Color DEFAULT_BG_COLOR{0, 0, 0, 0.85};
const Color DEFAULT_TEXT_COLOR{1, 1, 1, 1};

// The feed and its banners.
BannerConfig normalize_config(const Json& doc);
std::optional<Banner> normalize_banner(const Json& item);
std::map<std::string, std::string> parse_texts(const Json& value);
std::string clip_text(const std::string& text);
std::string pick_text(const std::map<std::string, std::string>& texts, const std::string& lang);
std::optional<Color> parse_optional_color(const Json& value);
Color parse_color(const Json& value, Color fallback);
int64_t parse_datetime(const std::string& text);  // -1 when unreadable
// A banner bound: 0 for none, nullopt for an unreadable date.
std::optional<int64_t> parse_bound(const Json* value);
int compare_versions(const std::string& a, const std::string& b);
bool is_cache_fresh(int64_t fetched_at, double refresh_hours, int64_t now);
std::string config_request_url(const std::string& url, int64_t t);
std::optional<Json> parse_config_text(std::string_view body);
bool parse_enabled(const Json* value);
// Selection and rotation.
bool filter_active(const Banner& b, int64_t now, const std::string& version, int64_t reality,
                   const std::set<std::string>& dismissed);
std::vector<Banner> active_banners(const BannerConfig& cfg, int64_t now, const std::string& version,
                                   int64_t reality, const std::set<std::string>& dismissed);
std::vector<Banner> select_rotation(const BannerConfig& cfg, int64_t now,
                                    const std::string& version, int64_t reality,
                                    const std::set<std::string>& dismissed, bool all_dismissed);
size_t start_index(int64_t count, double r);
std::string pick_url(const Banner& b, const std::string& platform_key);
bool is_valid_link(const std::string& url);
// Images.
bool is_valid_image_url(const std::string& url);
std::string sniff_image_ext(std::string_view bytes);
// The width and height the picture's header declares; nullopt when it cannot be read.
std::optional<std::pair<int, int>> declared_image_size(std::string_view bytes);
std::optional<BannerImage> texture_from_bytes(std::string_view bytes);
std::string sanitize_id(const std::string& id);
std::string image_cache_path(const std::string& id, const std::string& ext);
// The 1080 × 135 test picture: filled, yellow bands top and bottom, nine guide lines.
PixelImage make_test_image(Color fill);

}  // namespace banner_rules

class PromoBanner {
public:
    explicit PromoBanner(Services& services);
    // With given settings and client (tests: a local server, a fake client).
    PromoBanner(Services& services, SiteSettings settings, HttpClient* http);
    ~PromoBanner();
    PromoBanner(const PromoBanner&) = delete;
    PromoBanner& operator=(const PromoBanner&) = delete;

    Signal<> banner_changed;

    void request_banner();
    bool is_eligible() const;
    bool is_available() const;
    int count() const { return static_cast<int>(rotation_.size()); }
    const Banner& current() const;
    const Banner& get_banner() const { return current(); }
    bool is_dismissed(const std::string& id) const { return _dismissed_ids.count(id) != 0; }
    std::string get_text() const;
    Color get_bg_color() const;
    Color get_text_color() const;
    int get_text_outline_size() const;
    Color get_text_outline_color() const;
    const BannerImage* get_texture() const;
    double get_rotate_seconds() const;
    std::string get_link() const;
    // Hands the link to the system's browser or store application; false for no link.
    bool open_link();
    bool advance_time(double seconds);
    void dismiss();
    int64_t current_reality() const;
    std::string platform_key() const { return "other"; }

    // Developer panel.
    void dev_force_reload();
    void set_local_test_banner();
    std::string dev_show_file_banner();
    void dev_reset_dismissals();

    // How a link is opened (the desktop hands it to the system); tests record it.
    std::function<bool(const std::string&)> link_opener;
    std::string game_version = VELK_VERSION;

    // ---- State (read by tests)
    BannerConfig config_;
    bool has_config_ = false;
    std::vector<Banner> rotation_;
    std::map<std::string, BannerImage> images_;
    size_t index_ = 0;
    double clock_ = 0.0;
    bool _started = false;
    uint64_t _gen = 0;
    bool _dev_override = false;
    std::set<std::string> _dismissed_ids;
    bool _all_dismissed = false;
    int fetch_attempts = 0;

    // ---- The image cache (banner_images.cpp)
    std::optional<std::string> _read_cached_image(const Banner& b);
    void _store_image(const Banner& b, const std::string& bytes);
    void _forget_cached_image(const std::string& id);
    void _prune_image_cache(const BannerConfig& cfg);
    void _clear_image_cache();
    Json _load_image_index();
    void _save_image_index(const Json& index);

private:
    void _run();
    void _fetch_config(int attempt, uint64_t gen, std::function<void(std::optional<Json>)> done);
    void _apply_config(const BannerConfig& cfg, uint64_t gen);
    void _load_images_from(std::shared_ptr<std::vector<Banner>> list, size_t i, uint64_t gen);
    void _load_texture(const Banner& b, uint64_t gen,
                       std::function<void(std::optional<BannerImage>)> done);
    void _select_items();
    void _reset_state();
    void _show_dev_items(const std::vector<std::pair<Json, PixelImage>>& items);
    std::optional<Json> _load_config_cache(int64_t& fetched_at);
    void _save_config_cache(int64_t now, const Json& doc);
    HttpRequestId _http_get(const std::string& url, double timeout_s, size_t max_bytes,
                            HttpCallback done);
    void _after(double seconds, std::function<void()> fn);
    void _log(const std::string& m) const;

    Services& services_;
    SiteSettings settings_;
    HttpClient* http_;
    Lifetime lifetime_;
};

}  // namespace velk
