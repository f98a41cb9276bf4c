#pragma once
// The passive endergy collector of the entity tab: the hourly rate, the stored amount against
// the storage cap over a bar, and a Collect button that moves what is stored into the balance.
// It holds no rule: the rate, the cap, the stored amount and the collection are the passive
// endergy rules'.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/widgets.h"

namespace velk {

class PassiveEndergy;

namespace hub {

// What the collector shows for the rules' three values.
struct CollectorView {
    double fill = 0.0;       // the bar, 0 .. 1
    bool collectable = false;  // the Collect button shows
    bool full = false;       // the rate line reads "Reserve full!"
};
CollectorView collector_view(double cap, double stored);
// The particles of a collection's burst for the storage's fill before it.
int collect_burst_count(double fill);
// Whether the entity tab builds a collector at all.
bool collector_built(bool endergy_unlocked, int64_t rate, bool speedrun_active);

}  // namespace hub

class EndergyCollector : public VBoxContainer {
public:
    static constexpr double REFRESH_EVERY = 2.0;

    EndergyCollector(PassiveEndergy& rules, std::function<std::string(const std::string&)> tr);

    // Reads the rules again and rewrites the lines, the bar and the button.
    void refresh();
    // The Collect press: collects, then tells `collected` what reached the balance and the fill
    // it had (nothing when the rules paid nothing).
    void collect();
    std::function<void(double paid, double fill, Rect button_rect)> collected;

    Label* rate_label() const { return rate_.get(); }
    Label* amount_label() const { return amount_.get(); }
    ProgressBar* bar() const { return bar_.get(); }
    Button* collect_button() const { return button_.get(); }

private:
    PassiveEndergy& rules_;
    std::function<std::string(const std::string&)> tr_;
    NodeRef<Label> rate_, amount_;
    NodeRef<ProgressBar> bar_;
    NodeRef<Button> button_;
};

}  // namespace velk
