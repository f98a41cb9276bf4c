#include "ui/save_notice.h"

#include "engine/scene_tree.h"
#include "engine/services.h"
#include "engine/ui/label.h"
#include "profile/save_manager.h"
#include "text/tr.h"
#include "ui/ui_utils.h"

namespace velk {

SaveNotice::SaveNotice(SaveManager* save, const Tr* tr)
    : CanvasLayer(LAYER, "SaveNotice"), save_(save), tr_(tr) {
    // Shown and hidden whatever the pause: a paused game may be the one that cannot save.
    set_process_mode(ProcessMode::Always);
    auto* box = add<Control>("SaveNoticeBox");
    box->set_anchors_and_offsets_preset(LayoutPreset::TopWide);
    box->offset_left = 20;
    box->offset_right = -20;
    box->offset_top = TOP;
    box->offset_bottom = TOP + 24;
    box->mouse_filter = MouseFilter::Ignore;
    label_ = UIUtils::add_label(box, "SaveNoticeText", "", 15, UIUtils::YELLOW, 3);
    label_->set_anchors_and_offsets_preset(LayoutPreset::FullRect);
    label_->horizontal_alignment = HAlign::Center;
    label_->autowrap = Autowrap::Smart;
    label_->hide();
}

SaveNotice* SaveNotice::attach(Services& services) {
    SceneTree* tree = services.tree();
    if (!tree) return nullptr;
    return tree->root()->add<SaveNotice>(services.find<SaveManager>(), services.find<Tr>());
}

bool SaveNotice::showing() const {
    return label_->is_visible();
}

void SaveNotice::_process(double) {
    // Read every frame without waiting: the writer keeps the answer in an atomic flag.
    const bool failing = save_ && tr_ && save_->writes_failing();
    if (failing) {
        // The language may change while it shows; the text is made again only then.
        const std::string_view text = tr_->text(TEXT_KEY);
        if (label_->text != text) label_->text = std::string(text);
    }
    if (failing != label_->is_visible()) label_->set_visible(failing);
}

}  // namespace velk
