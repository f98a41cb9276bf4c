#pragma once
// The content of the two naming popups: the first name, asked once before the first run, and
// the rename, paid in endergy. The popup owns its field and error label; the hub validates,
// stores and goes on.
#include <functional>
#include <string>

#include "engine/node.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"

namespace velk {

class HubPort;

class NamePopup : public VBoxContainer {
public:
    enum class Kind { FirstName, Rename };
    NamePopup(HubPort& hub, Kind kind);

    Kind kind() const { return kind_; }
    LineEdit* field() const { return field_.get(); }
    Label* error_label() const { return error_.get(); }
    Button* confirm_button() const { return confirm_.get(); }
    Button* random_button() const { return random_.get(); }
    // Confirm or Enter: the hub's answer goes into the error label ("" closes the popup).
    void submit();

protected:
    void _ready() override;

private:
    HubPort& hub_;  // the popup is the hub's: the hub outlives it
    Kind kind_;
    NodeRef<LineEdit> field_;
    NodeRef<Label> error_;
    NodeRef<Button> confirm_, random_;
};

}  // namespace velk
