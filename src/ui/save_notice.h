#pragma once
// The one notice that the profile cannot be written: a short line in the game's language, shown
// while a save waits for its retry and gone once a write lands. The app keeps it under the
// tree's root, above whichever scene stands, so the hub and the run both show it. It takes no
// input and pauses nothing.
#include <string_view>

#include "engine/media/canvas_item.h"

namespace velk {

class Label;
class SaveManager;
class Services;
class Tr;

class SaveNotice : public CanvasLayer {
public:
    // Above the scenes' layers, under the pad's focus cursor.
    static constexpr int LAYER = 120;
    static constexpr std::string_view TEXT_KEY = "SAVE_RETRYING";
    // The line's top, in layout units: between the hub's Play button and its footer, in the
    // open field of a run.
    static constexpr double TOP = 736.0;

    // Either may be missing (a test without them): the notice then never shows.
    SaveNotice(SaveManager* save, const Tr* tr);
    // Adds one under the root of the services' tree (none without a tree).
    static SaveNotice* attach(Services& services);

    bool showing() const;
    const Label& label() const { return *label_; }

protected:
    void _process(double dt) override;

private:
    SaveManager* save_;
    const Tr* tr_;
    Label* label_;  // its own child: lives as long as it
};

}  // namespace velk
