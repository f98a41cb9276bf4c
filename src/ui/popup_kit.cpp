/*
 * Shows one modal layer at a time over a host node and routes both Back and the close button to
 * the same closing path. make_popup closes what was open, adds a Popup under the host, records it
 * in slot_ and pushes it on the screen stack. Back arrives at Popup::back, which looks a cancel
 * button up by its caption and presses it, so that button's own handler does the work. The button
 * from add_popup_close ends in close_popup, which empties the slot before closing the node.
 */
#include "ui/popup_kit.h"

#include <algorithm>

#include "engine/ui/widgets.h"
#include "ui/ui_utils.h"

namespace velk {

Popup::Popup(const UIUtils& ui, const std::string& title, std::vector<std::string> cancel_labels,
             bool passes_touches)
    : Screen("Popup"), cancel_labels_(std::move(cancel_labels)), passes_touches_(passes_touches) {
    set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    mouse_filter = passes_touches ? MouseFilter::Ignore : MouseFilter::Stop;
    auto* dim = add<ColorRect>(Color{0, 0, 0, DIM_ALPHA}, "Dim");
    dim->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    // The dim covers the whole layer, so it needs the same filter as the popup itself; left at
    // Stop it would catch the touches that passes_touches lets through.
    dim->mouse_filter = passes_touches ? MouseFilter::Ignore : MouseFilter::Stop;
    column_ = add<VBoxContainer>("Column");
    column_->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    column_->alignment = BoxAlignment::Center;
    column_->separation = COLUMN_GAP;
    column_->mouse_filter = MouseFilter::Ignore;
    ui.pin_to_column(column_);
    title_ = UIUtils::add_label(column_, "Title", title, TITLE_SIZE, UIUtils::YELLOW);
    title_->horizontal_alignment = HAlign::Center;
}

Button* Popup::find_cancel() const { return find_cancel_button(this, cancel_labels_); }

bool Popup::back(BackKind) {
    if (Button* b = find_cancel()) b->press();
    return true;
}

Button* find_cancel_button(const Node* root, const std::vector<std::string>& labels) {
    if (!root) return nullptr;
    const auto& kids = root->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        const Node* n = it->get();
        if (!n) continue;
        if (const auto* c = dynamic_cast<const CanvasItem*>(n); c && !c->is_visible()) continue;
        if (auto* b = dynamic_cast<Button*>(const_cast<Node*>(n)))
            if (std::find(labels.begin(), labels.end(), b->text) != labels.end()) return b;
        if (Button* found = find_cancel_button(n, labels)) return found;
    }
    return nullptr;
}

PopupKit::PopupKit(Node& host, ScreenStack& stack, const UIUtils& ui,
                   std::function<std::string(const std::string&)> tr)
    : host_(host), stack_(stack), ui_(ui), tr_(std::move(tr)) {}

// Translated at the time of the call and copied into the Popup, so a button counts as cancel only
// if its text equals the translation made here.
std::vector<std::string> PopupKit::cancel_labels() const {
    std::vector<std::string> out;
    for (const char* k : CANCEL_KEYS) out.push_back(tr_ ? tr_(k) : k);
    return out;
}

VBoxContainer* PopupKit::make_popup(const std::string& title, bool passes_touches) {
    close_popup();
    auto* p = host_.add<Popup>(ui_, title, cancel_labels(), passes_touches);
    p->set_z_index(POPUP_Z);
    slot_ = p;
    stack_.push(p);
    return p->column();
}

void PopupKit::close_popup() {
    Popup* p = slot_.get();
    // Emptied before close() runs, so popup() already answers null during the closing.
    slot_.reset();
    if (p && !p->has_queued_ancestor()) p->close();
}

Popup* PopupKit::popup() const {
    Popup* p = slot_.get();
    // The reference can still resolve while an ancestor waits to be freed; such a popup counts as
    // closed, and close_popup leaves it to that ancestor.
    return p && !p->has_queued_ancestor() ? p : nullptr;
}

Button* PopupKit::add_popup_close(VBoxContainer* column) {
    auto* spacer = column->add<Control>("Spacer");
    spacer->custom_minimum_size = {0, 10};
    spacer->mouse_filter = MouseFilter::Ignore;
    // RETURN is one of CANCEL_KEYS, translated by the same tr_, which is how Back finds this
    // button.
    auto b = ui_.make_button(tr_ ? tr_("RETURN") : "RETURN", {160, 44}, 18);
    b->size_flags_horizontal = SIZE_SHRINK_CENTER;
    // Tied to the kit's life_ because the handler captures this.
    b->pressed.connect(life_, [this] { close_popup(); });
    return static_cast<Button*>(column->add_child(std::move(b)));
}

}  // namespace velk
