/*
 * Runs a tween as a list of steps, where the tweeners inside one step run side by side and the
 * steps follow one another. Each tweener's advance returns a negative number while it still runs,
 * or the unused part of the frame's time once done, and that rest is passed on to the next step.
 * The easing curves at the top are pure functions of a progress from 0 to 1.
 */
#include "engine/tween.h"

#include <cmath>

#include "engine/node.h"

namespace velk {

namespace {

// The "in" form of each curve; the other forms are built from it.
double ease_in(Trans trans, double t) {
    switch (trans) {
        case Trans::Linear: return t;
        case Trans::Sine: return 1.0 - std::cos(t * PI / 2.0);
        case Trans::Quad: return t * t;
        case Trans::Cubic: return t * t * t;
        case Trans::Quart: return t * t * t * t;
        case Trans::Expo: return t <= 0.0 ? 0.0 : std::pow(2.0, 10.0 * (t - 1.0));
        case Trans::Back: {
            const double s = 1.70158;
            // Negative until t is about 0.63 (about -0.088 at 0.5), so eased values can leave the
            // range 0 to 1.
            return t * t * ((s + 1.0) * t - s);
        }
        case Trans::Elastic: {
            if (t <= 0.0 || t >= 1.0) return t;
            return -std::pow(2.0, 10.0 * (t - 1.0)) * std::sin((t - 1.075) * TAU / 0.3);
        }
        case Trans::Bounce: {
            double u = 1.0 - t;  // bounce is defined by its "out" form
            double out;
            if (u < 1.0 / 2.75) out = 7.5625 * u * u;
            else if (u < 2.0 / 2.75) { u -= 1.5 / 2.75; out = 7.5625 * u * u + 0.75; }
            else if (u < 2.5 / 2.75) { u -= 2.25 / 2.75; out = 7.5625 * u * u + 0.9375; }
            else { u -= 2.625 / 2.75; out = 7.5625 * u * u + 0.984375; }
            return 1.0 - out;
        }
    }
    return t;
}

}  // namespace

// The ends are pinned, so a curve that only comes close to 0 or 1 still lands exactly.
double ease_value(Trans trans, Ease ease, double t) {
    if (t <= 0.0) return 0.0;
    if (t >= 1.0) return 1.0;
    switch (ease) {
        case Ease::In: return ease_in(trans, t);
        // The "in" curve turned half round: Quad at 0.25 gives 1 - 0.75 * 0.75 = 0.4375.
        case Ease::Out: return 1.0 - ease_in(trans, 1.0 - t);
        case Ease::InOut:
            return t < 0.5 ? ease_in(trans, t * 2.0) * 0.5
                           : 1.0 - ease_in(trans, (1.0 - t) * 2.0) * 0.5;
        case Ease::OutIn:
            return t < 0.5 ? (1.0 - ease_in(trans, 1.0 - t * 2.0)) * 0.5
                           : 0.5 + ease_in(trans, t * 2.0 - 1.0) * 0.5;
    }
    return t;
}

namespace {

class IntervalTweener : public Tweener {
public:
    explicit IntervalTweener(double s) : duration_(s) {}
    void start() override { elapsed_ = 0.0; }
    double advance(double dt) override {
        elapsed_ += dt;
        // With a duration of 0.5, 0.4 elapsed and a dt of 0.25, about 0.15 is left over.
        return elapsed_ >= duration_ ? elapsed_ - duration_ : -1.0;
    }

private:
    double duration_, elapsed_ = 0.0;
};

class CallbackTweener : public Tweener {
public:
    explicit CallbackTweener(std::function<void()> fn) : fn_(std::move(fn)) {}
    // A callback takes no time, so the next step gets the whole dt.
    double advance(double dt) override {
        if (fn_) fn_();
        return dt;
    }

private:
    std::function<void()> fn_;
};

}  // namespace

Tween& Tween::tween_interval(double seconds) {
    append(std::make_unique<IntervalTweener>(seconds));
    return *this;
}

Tween& Tween::tween_callback(std::function<void()> fn) {
    append(std::make_unique<CallbackTweener>(std::move(fn)));
    return *this;
}

void Tween::append(std::unique_ptr<Tweener> t) {
    // A pending chain request beats both parallel settings, and the first tweener has no step to
    // join. The one-time flags are used up by this append.
    bool join = !steps_.empty() && !chain_next_ && (parallel_all_ || parallel_next_);
    parallel_next_ = chain_next_ = false;
    if (!join) {
        steps_.emplace_back();
        step_done_.push_back(false);
    }
    steps_.back().push_back(std::move(t));
}

void Tween::rewind() {
    current_ = 0;
    // Makes the next advance call start() on the first step's tweeners again.
    started_step_ = false;
    loops_done_ = 0;
    killed_ = finished_flag_ = paused_ = false;
}

void Tween::bind(Node* node) {
    bound_ = node != nullptr;
    bound_node_ = node;
    // The weak token shows that the node has died without touching the raw pointer.
    if (node) bound_token_ = node->lifetime().weak();
}

bool Tween::is_valid() const {
    if (killed_ || finished_flag_) return false;
    return !bound_ || !bound_token_.expired();
}

// Reads through the raw node pointer, so a bound tween must still be valid here.
bool Tween::bound_can_process() const { return !bound_ || bound_node_->can_process(); }

bool Tween::advance(double dt) {
    if (!is_valid()) return false;
    if (paused_) return true;
    dt *= speed_;
    // A tween without steps finishes at once, as an empty animation would.
    while (current_ < steps_.size()) {
        auto& step = steps_[current_];
        if (!started_step_) {
            started_step_ = true;
            for (auto& t : step) t->start();
            step_done_.assign(step.size(), false);
        }
        double leftover = -1.0;
        bool all_done = true;
        for (size_t i = 0; i < step.size(); ++i) {
            if (step_done_[i]) continue;
            double left = step[i]->advance(dt);
            if (killed_ || (bound_ && bound_token_.expired())) return false;  // a callback ended it
            if (left < 0.0) {
                all_done = false;
            } else {
                step_done_[i] = true;
                // The slowest tweener sets the rest: intervals of 0.1 and 0.3 in a frame of 0.5
                // leave 0.2.
                leftover = leftover < 0.0 ? left : std::min(leftover, left);
            }
        }
        if (!all_done) return true;
        step_finished.emit(static_cast<int>(current_));
        ++current_;
        started_step_ = false;
        dt = leftover < 0.0 ? 0.0 : leftover;
        if (current_ >= steps_.size()) {
            ++loops_done_;
            // Zero loops means endless; with 3, the first two passes restart and the third falls
            // through to the finish.
            if (loops_ == 0 || loops_done_ < loops_) {
                current_ = 0;
                return true;  // the next loop starts next frame, so an instant loop never spins
            }
        }
    }
    // Set before the signal, so listeners already see the tween as no longer valid.
    finished_flag_ = true;
    finished.emit();
    return false;
}

}  // namespace velk
