#pragma once
// The hub popup in which the player chooses between the cloud copy of the save and this
// device's save: the two progress summaries side by side, the larger value of each comparable
// row in yellow, the more advanced column recommended, and two choices handed back through
// callables. It offers no cancel button, so Back leaves it standing.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/json.h"
#include "engine/math.h"
#include "engine/ui/containers.h"
#include "hub/hub_port.h"
#include "profile/save_summary.h"

namespace velk {

class Button;
class Label;

class CloudConflictDialog : public VBoxContainer {
public:
    static constexpr double LABEL_W = 140.0;  // _CONFLICT_LABEL_W
    static constexpr double VALUE_W = 95.0;   // _CONFLICT_VALUE_W
    static constexpr double GRAY = 0.6;       // _CONFLICT_GRAY
    static constexpr double OTHER_H = 300.0;  // _CONFLICT_OTHER_H
    static constexpr Color VALUE_LIGHT{0.9, 0.9, 0.9, 1};
    static constexpr Color BUTTON_GREY{0.6, 0.6, 0.6, 1};

    enum class Column { None, Cloud, Device };
    // The row label keys and summary fields of each profile, in order.
    struct ProfileRow {
        const char* key;
        const char* field;
    };
    static constexpr ProfileRow PROFILE_ROWS[] = {
        {"CLOUD_ROW_HELL", "hell_max"},   {"CLOUD_ROW_SIMS", "sims"},
        {"CLOUD_ROW_PAGES", "pages"},     {"CLOUD_ROW_INF_DMG", "inf_dmg"},
        {"CLOUD_ROW_INF_CDMG", "inf_cdmg"}, {"CLOUD_ROW_INF_VIE", "inf_vie"}};

    // Opens the dialog as the hub's popup over the two summaries (`SaveSummary::to_json`
    // records) and the name of the device that wrote the cloud copy.
    static CloudConflictDialog* open(HubPort& hub, const Json& cloud, const Json& local,
                                     const std::string& cloud_device,
                                     std::function<void()> on_keep_cloud,
                                     std::function<void()> on_keep_local);

    // Which column is recommended: the heavier save, a tie of weights to the later (or equal)
    // cloud date; with the iOS copy, the verdict of `compare_saves` instead.
    static Column recommend(const Json& cloud, const Json& local, bool uses_icloud);
    // A summary record read back (missing fields as 0 or empty).
    static SaveSummary summary_from_json(const Json& s);
    // "unknown" (translated by the caller) for 0 or less, else the local date and time.
    static std::optional<std::string> _conflict_date_text(int64_t unix, int utc_offset_minutes);
    static std::optional<std::string> _conflict_playtime_text(int64_t secs);
    // The colours of one comparable pair: the larger yellow, the other light; ties both light.
    static std::pair<Color, Color> pair_colors(double a, double b, bool comparable);

    CloudConflictDialog(HubPort& hub, std::function<void()> on_keep_cloud,
                        std::function<void()> on_keep_local);

    Column recommended() const { return recommended_; }
    Button* keep_cloud_button() const { return keep_cloud_; }
    Button* keep_device_button() const { return keep_device_; }
    // The value cells of a row by its label key (cloud, device), for the tests.
    std::pair<Label*, Label*> row_cells(const std::string& key, int section = 0) const;
    bool scrolls() const { return scrolls_; }

private:
    void build(const Json& cloud, const Json& local, const std::string& cloud_device);
    std::string t(const std::string& key) const;
    void choose(bool cloud);

    HubLink hub_;
    std::function<void()> on_keep_cloud_, on_keep_local_;
    Column recommended_ = Column::None;
    Button* keep_cloud_ = nullptr;
    Button* keep_device_ = nullptr;
    GridContainer* table_ = nullptr;
    bool scrolls_ = false;
};

}  // namespace velk
