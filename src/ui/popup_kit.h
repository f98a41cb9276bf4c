#pragma once
// The popup kit: every modal question, list and message of a screen is one `Popup` at a time,
// a dark layer over the whole screen with a centred column, pinned to the phone column, under a
// yellow title. Back presses the popup's cancel button (the last visible button labelled with
// one of the cancel labels); a popup that offers none swallows Back and stays.
//
//   VBoxContainer* col = kit.make_popup(t("SIM_INFO_TITLE"));   // replaces any open popup
//   col->add_child(...);                                           // content under the title
//   kit.add_popup_close(col);                                      // "Return"
#include <functional>
#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "ui/screen_stack.h"

namespace velk {

class UIUtils;

class Popup : public Screen {
public:
    static constexpr double DIM_ALPHA = 0.88;
    static constexpr double COLUMN_GAP = 20.0;
    static constexpr double TITLE_SIZE = 24.0;

    // `cancel_labels`: the translated texts that mark a cancel button. With `passes_touches`
    // the layer lets touches through to the screen below (a notice rather than a question).
    Popup(const UIUtils& ui, const std::string& title, std::vector<std::string> cancel_labels,
          bool passes_touches = false);

    VBoxContainer* column() const { return column_; }
    Label* title() const { return title_; }
    bool passes_touches() const { return passes_touches_; }
    Button* find_cancel() const;

    // Back presses the cancel button as a tap would; taken even when there is none (the first
    // name, the speedrun's time-up stay). Its other keys and pad buttons are the scene's rules',
    // which know a popup stands (no tab keys, no home under it).
    bool back(BackKind kind) override;

private:
    VBoxContainer* column_ = nullptr;
    Label* title_ = nullptr;
    std::vector<std::string> cancel_labels_;
    bool passes_touches_ = false;
};

// Depth first from `root`, each node's children last to first, the first visible button whose
// text is one of `labels`; a hidden control hides what it holds. Null when there is none.
Button* find_cancel_button(const Node* root, const std::vector<std::string>& labels);

// The slot of a screen's one popup. `host` holds the popups (drawn at `POPUP_Z`), `stack` is
// the screen's stack, `tr` translates the cancel labels and the Return caption.
class PopupKit {
public:
    static constexpr int POPUP_Z = 50;
    static constexpr const char* CANCEL_KEYS[] = {"RETURN", "NO", "RESUME_CANCEL"};

    PopupKit(Node& host, ScreenStack& stack, const UIUtils& ui,
             std::function<std::string(const std::string&)> tr);

    // Closes the open popup, opens a new one titled `title` and returns its column.
    VBoxContainer* make_popup(const std::string& title, bool passes_touches = false);
    // Empties the slot at once (a new popup may open in the same frame); the old popup is freed
    // at the end of the frame. Nothing when the slot is empty.
    void close_popup();
    // The open popup, or null.
    Popup* popup() const;
    bool is_open() const { return popup() != nullptr; }
    // A 10 px spacer and the "Return" button (160 x 44, 18 pt, centred) that closes the popup.
    Button* add_popup_close(VBoxContainer* column);
    // The cancel labels in the current language.
    std::vector<std::string> cancel_labels() const;

private:
    Node& host_;
    ScreenStack& stack_;
    const UIUtils& ui_;
    std::function<std::string(const std::string&)> tr_;
    NodeRef<Popup> slot_;
    Lifetime life_;
};

}  // namespace velk
