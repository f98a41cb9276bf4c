#pragma once
// The damage-per-second meter of a run: one row per attack that dealt damage since the last
// tier-bonus choice, with its share, its base / absolute / event parts and its rate, and an
// EXPORT button that copies a plain-text report of the run to the clipboard. Built once from
// the tallies when it opens; the HUD pauses the run meanwhile and frees the meter to close it.
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "profile/equipment_item.h"
#include "ui/overlay_menu.h"

namespace velk {

class Services;
class GameManager;
class SaveManager;

// One attack's tally in the window.
struct DpsEntry {
    std::string id;
    double total = 0, base = 0, op = 0, abs = 0;
    bool operator==(const DpsEntry&) const = default;
};

// The entries of the tallies, largest total first.
std::vector<DpsEntry> dps_entries(const GameManager& gm);

class DpsPanel : public OverlayMenu {
public:
    static constexpr int VISIBLE_ROWS = 6;
    static constexpr double SIDE_MARGIN = 12.0;
    static constexpr int BAR_WIDTH = 20;
    static constexpr size_t EXPORT_MAX_CHARS = 1990;
    static constexpr size_t EXPORT_KEEP_CHARS = 1984;
    static constexpr Color BAR_ABS{0.92, 0.92, 0.92, 1.0};
    static constexpr Color BAR_OP = Color::from_rgba8(0x8f, 0x6f, 0x12);
    static constexpr Color OP_TEXT = Color::from_rgba8(0xb8, 0x93, 0x0f);

    explicit DpsPanel(Services& services);
    void open() override;
    void _build();

    std::string _build_export_text(const std::vector<DpsEntry>& entries, double grand_total,
                                   double run_time) const;
    static std::string _make_bar(double base_ratio, double abs_ratio, double op_ratio = 0.0);
    std::string _atk_name(const std::string& attack_id) const;
    std::string _equip_line(const std::string& label, const EquipmentItem& item,
                            const std::string& slot_key) const;
    void _on_export_pressed(const std::vector<DpsEntry>& entries, double grand_total,
                            double run_time);

    // Where an export goes: the system clipboard unless a test looks at it.
    std::function<bool(const std::string&)> copy_text;

    // What the build made (empty or null when not shown).
    std::vector<DpsEntry> entries;
    double grand_total = 0, window = 0;
    std::vector<NodeRef<Control>> rows;
    NodeRef<Button> export_button;
    NodeRef<Label> no_data_label, title_label, total_label, rate_label, notice;
    std::string last_export;

protected:
    void _process(double dt) override;

private:
    void _build_attack_row(Control* list, const DpsEntry& e, double grand, double run_time,
                           double row_h);
    Services& services_;
    GameManager& gm_;
    SaveManager& save_;
    NodeRef<Button> pending_focus_;
    Lifetime life_;
};

// The export's cut: texts longer than 1990 characters keep their first 1984 and close the fence.
std::string cut_export_text(const std::string& text);

}  // namespace velk
