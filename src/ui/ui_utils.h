#pragma once
// The kit's base: the palette, the centred phone column that keeps every menu inside a band of
// phone width on wider screens, label wrapping, and the buttons in the game's one flat look.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/media/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"

namespace velk {

class Services;
class Fonts;
class Images;
class Control;
class VBoxContainer;
class GameManager;
class SaveManager;
class PadInput;
struct EquipmentItem;
struct PowerMatrix;

class UIUtils {
public:
    // Palette.
    static constexpr Color YELLOW = Color::from_rgba8(254, 209, 50);
    static constexpr Color LIGHT_TEXT{0.9, 0.9, 0.9, 1.0};
    static constexpr Color DARK_BG{0.12, 0.12, 0.12, 0.85};
    static constexpr Color PANEL_BG{0.08, 0.08, 0.08, 0.92};
    static constexpr Color ETERNAL_OUTLINE{0.996, 0.82, 0.196, 0.7};
    static constexpr Color HELL_X_OUTLINE{0.996, 0.816, 0.196, 1.0};
    static constexpr Color DEFAULT_OUTLINE{0, 0, 0, 0.9};
    // The button look.
    static constexpr Color BUTTON_NORMAL{0.22, 0.22, 0.22, 1.0};
    static constexpr Color BUTTON_HOVER{0.32, 0.32, 0.32, 1.0};
    static constexpr Color PRESSED_TEXT{0.1, 0.1, 0.1, 1.0};
    static constexpr double BUTTON_CORNER = 6.0;
    static constexpr double DEFAULT_FONT_SIZE = 13.0;

    // Layout.
    static constexpr bool COLUMN_LAYOUT = true;
    static constexpr double PHONE_COLUMN_W = 540.0;
    static constexpr double WIDE_COLUMN_W = 1080.0;
    // Wide from 1,100 (not 1,080): a window just two columns wide keeps its margins.
    static constexpr double WIDE_LAYOUT_THRESHOLD = 1100.0;
    static constexpr bool TWO_COLUMN_MENUS = true;

    // `visible_width` gives the visible width in layout units (the display's, in the game);
    // `fonts` measures label texts; `tr` translates the price button's caption; `images` (may
    // be null: icons then have no pictures) loads the icon pictures once, here.
    UIUtils(std::function<double()> visible_width, Fonts* fonts,
            std::function<std::string(const std::string&)> tr, Images* images = nullptr);
    // From the registered services (Display, Tr), each optional.
    static std::unique_ptr<UIUtils> from_services(Services& services);

    bool is_wide_layout() const;
    bool two_column_menus() const { return TWO_COLUMN_MENUS && is_wide_layout(); }

    // Re-expresses the control's horizontal place about its parent's centre line, as it was in a
    // parent `col_w` wide.
    void pin_to_column(Control* ctrl, double col_w = PHONE_COLUMN_W) const;
    void pin_children_to_column(Control* root, const std::vector<const Control*>& keep_full = {},
                                double col_w = PHONE_COLUMN_W) const;
    // Smart word wrap; with `max_w` > 0 the label is as wide as its widest line (+2), at most
    // `max_w`. Measures the text present now: call again after changing it.
    void wrap_label(Label* lbl, double max_w = 0.0) const;

    // The game's one label builder: a label added to `parent`, `size` pt in `color`, with a
    // black outline `outline` px wide (0: none), that lets the pointer through. Callers set
    // alignment, wrapping or clipping on what it returns.
    static Label* add_label(Control* parent, const std::string& name, const std::string& text,
                            double size, Color color, int outline = 0);

    // A new button, not placed: the text, at least `min_size`, the four state looks.
    std::unique_ptr<Button> make_button(const std::string& text, Vec2 min_size,
                                        double font_size = DEFAULT_FONT_SIZE) const;
    // The four state looks on an existing button; its text, colours, size and font stay.
    static void apply_button_style(Button* btn);
    // A flat box: `bg` with rounded corners and an optional border.
    static StyleBoxFlat flat_box(Color bg, double radius, double border = 0, Color border_color = YELLOW);
    // The shop's price button: the price as the run's number format writes it, in YELLOW, over
    // the word for matter.
    std::unique_ptr<Button> make_price_button(int64_t price) const;

    // --- item and matrix icons -------------------------------------------------------------
    static inline const std::vector<std::string> WHITE_OUTLINE_ITEM_IDS = {
        "elem_elite_dragon_constellation", "elem_elite_gargantua_galaxy"};
    static constexpr const char* HELL_CORE_ID = "noyau_end_deus_hell";
    static constexpr const char* HELL_X_CORE_ID = "noyau_end_deus_hell_x";
    static constexpr const char* ETERNAL_CYCLE_ID = "matrix_eternel_cycle";

    // Badge shapes by key ("matrix", "noyau", "coeur", "element"); the shop draws with them too.
    std::map<std::string, Texture> shape_textures;
    std::map<std::string, Texture> stat_icons;      // "atk", "hp", "def", "luck"
    std::map<std::string, Texture> category_icons;  // "noyau", "coeur", "element", "matrix"

    static bool is_pure_single_stat(const EquipmentItem& item);
    std::optional<Texture> get_stat_icon_for_item(const EquipmentItem* item) const;
    std::optional<Texture> get_icon_for_matrix(const PowerMatrix* m) const;
    static Color get_item_icon_tint(const EquipmentItem& item);
    static Color get_matrix_icon_tint(const PowerMatrix& m);
    static bool is_hell_mode_item(const EquipmentItem* item);
    static bool is_hell_mode_matrix(const PowerMatrix* m);
    static Color get_item_outline(const EquipmentItem& item);
    static Color get_matrix_outline(const PowerMatrix& m);
    // The materials: the two outline looks of the drawing layer.
    static std::optional<OutlineLook> get_hell_icon_material(const EquipmentItem* item);
    static std::optional<OutlineLook> get_matrix_icon_material(const PowerMatrix* m);
    static std::string shape_key_for_slot(int slot_type);

    // A new icon, not placed: the badge's outline and shape layers, then `mob_tex` when given.
    std::unique_ptr<Control> build_item_icon(
        const std::string& shape_key, std::optional<Texture> mob_tex = std::nullopt,
        double icon_size = 80.0, Color tint = {1, 1, 1, 1}, double inner_scale = 0.85,
        Color outline_color = DEFAULT_OUTLINE,
        std::optional<OutlineLook> icon_material = std::nullopt) const;
    // What the recipe passes to `build_item_icon` for an item or a matrix.
    struct IconRecipe {
        std::string shape_key;
        std::optional<Texture> picture;
        Color tint{1, 1, 1, 1};
        double inner_scale = 0.85;
        Color outline = DEFAULT_OUTLINE;
        std::optional<OutlineLook> material;
    };
    IconRecipe item_recipe(const EquipmentItem& item) const;
    IconRecipe matrix_recipe(const PowerMatrix& m) const;
    std::unique_ptr<Control> build_icon(const IconRecipe& r, double icon_size = 80.0) const;
    // A badge shown for item after item (the loot popups): `refit_icon` gives it a recipe's
    // look, as `build_icon` would draw it, without making nodes.
    std::unique_ptr<Control> build_icon_slot(double icon_size) const;
    void refit_icon(Control& slot, const IconRecipe& r, double icon_size) const;

    // --- stats panel, slots, section label, equip popup --------------------------------------
    void build_stats_section(VBoxContainer* parent, const GameManager& gm,
                             const SaveManager& save) const;
    void build_section_label(VBoxContainer* parent, const std::string& text) const;
    Button* build_clickable_slot(
        Control* parent, const std::string& icon_text, const std::string& slot_label,
        std::optional<std::string> item_name, std::optional<std::string> item_desc,
        std::function<void()> on_click, const std::string& shape_key = "",
        std::optional<Texture> mob_tex = std::nullopt, Color icon_tint = {1, 1, 1, 1},
        double icon_scale = 0.85, Color icon_outline = DEFAULT_OUTLINE,
        std::optional<OutlineLook> icon_material = std::nullopt,
        const std::vector<std::string>& abs_detail = {}, const std::string& abs_label = "") const;
    // `pad` (may be null) gets YES as the control to focus first.
    Control* build_equip_popup(Control* parent, const std::string& text,
                               std::function<void()> on_yes, std::function<void()> on_no,
                               int z_idx = 10, PadInput* pad = nullptr) const;

private:
    void load_icon_pictures();
    std::string t(const std::string& key) const { return tr_ ? tr_(key) : key; }
    std::function<double()> visible_width_;
    Fonts* fonts_;
    std::function<std::string(const std::string&)> tr_;
    Images* images_ = nullptr;
};

}  // namespace velk
