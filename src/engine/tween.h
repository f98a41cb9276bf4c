#pragma once
// Tweens: steps run one after another; tweeners within a step run side by side. Property
// tweeners go through a getter and a setter, so any float, vector or colour can be animated.
#include <functional>
#include <memory>
#include <vector>

#include "engine/math.h"
#include "engine/signal.h"

namespace velk {

class Node;

enum class Trans { Linear, Sine, Quad, Cubic, Quart, Expo, Back, Elastic, Bounce };
enum class Ease { In, Out, InOut, OutIn };

// The eased fraction for t in [0, 1]; every curve maps 0 to 0 and 1 to 1.
double ease_value(Trans trans, Ease ease, double t);

class Tweener {
public:
    virtual ~Tweener() = default;
    // Called when its step begins.
    virtual void start() {}
    // Advances by dt; returns the time left over once finished, or a negative value while running.
    virtual double advance(double dt) = 0;
};

template <class T>
class PropertyTweener : public Tweener {
public:
    PropertyTweener(std::function<T()> getter, std::function<void(T)> setter, T final_value,
                    double duration, Trans trans, Ease ease)
        : getter_(std::move(getter)), setter_(std::move(setter)), final_(final_value),
          duration_(duration), trans_(trans), ease_(ease) {}

    PropertyTweener& from(T v) {
        from_ = v;
        has_from_ = true;
        return *this;
    }
    PropertyTweener& as_relative() {
        relative_ = true;
        return *this;
    }
    PropertyTweener& set_trans(Trans t) {
        trans_ = t;
        return *this;
    }
    PropertyTweener& set_ease(Ease e) {
        ease_ = e;
        return *this;
    }
    PropertyTweener& set_delay(double d) {
        delay_ = d;
        return *this;
    }
    // The value a kept tween heads for when it runs again.
    PropertyTweener& set_final_value(T v) {
        final_ = v;
        return *this;
    }

    void start() override {
        start_ = has_from_ ? from_ : (getter_ ? getter_() : final_);
        target_ = relative_ ? start_ + final_ : final_;
        elapsed_ = 0.0;
    }
    double advance(double dt) override {
        elapsed_ += dt;
        double t = elapsed_ - delay_;
        if (t < 0.0) return -1.0;
        if (duration_ <= 0.0 || t >= duration_) {
            setter_(target_);
            return duration_ <= 0.0 ? t : t - duration_;
        }
        setter_(lerp(start_, target_, ease_value(trans_, ease_, t / duration_)));
        return -1.0;
    }

private:
    std::function<T()> getter_;
    std::function<void(T)> setter_;
    T final_{}, from_{}, start_{}, target_{};
    bool has_from_ = false, relative_ = false;
    double duration_, delay_ = 0.0, elapsed_ = 0.0;
    Trans trans_;
    Ease ease_;
};

class Tween {
public:
    Tween() = default;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // Animate from the getter's value when the step starts (or `from`) to `final_value`.
    template <class T>
    PropertyTweener<T>& tween_property(std::function<T()> getter, std::function<void(T)> setter,
                                       T final_value, double duration) {
        auto t = std::make_unique<PropertyTweener<T>>(std::move(getter), std::move(setter),
                                                      final_value, duration, trans_, ease_);
        auto& ref = *t;
        append(std::move(t));
        return ref;
    }
    // Calls `fn` with values from `from` to `to`.
    template <class T>
    PropertyTweener<T>& tween_method(std::function<void(T)> fn, T from, T to, double duration) {
        auto& t = tween_property<T>(nullptr, std::move(fn), to, duration);
        t.from(from);
        return t;
    }
    Tween& tween_interval(double seconds);
    Tween& tween_callback(std::function<void()> fn);

    // Every later tweener joins the step of the one before it.
    Tween& set_parallel(bool on = true) {
        parallel_all_ = on;
        return *this;
    }
    // The next tweener joins the step of the one before it.
    Tween& parallel() {
        parallel_next_ = true;
        return *this;
    }
    // The next tweener starts a new step, also under set_parallel.
    Tween& chain() {
        chain_next_ = true;
        return *this;
    }
    Tween& set_trans(Trans t) {
        trans_ = t;
        return *this;
    }
    Tween& set_ease(Ease e) {
        ease_ = e;
        return *this;
    }
    // Repeat the whole sequence; 0 repeats for ever.
    Tween& set_loops(int loops = 0) {
        loops_ = loops;
        return *this;
    }
    Tween& set_speed_scale(double s) {
        speed_ = s;
        return *this;
    }
    // Runs while the tree is paused (only for unbound tweens; a bound one follows its node).
    Tween& set_process_always(bool on = true) {
        process_always_ = on;
        return *this;
    }
    Tween& set_ignore_time_scale(bool on = true) {
        ignore_time_scale_ = on;
        return *this;
    }

    void kill() { killed_ = true; }
    bool is_valid() const;
    bool is_running() const { return !killed_ && !finished_flag_; }
    void pause() { paused_ = true; }
    void play() { paused_ = false; }

    Signal<> finished;
    Signal<int> step_finished;

    // Advances by dt; false once the tween is over. The tree calls this once per frame.
    bool advance(double dt);

private:
    friend class SceneTree;
    void append(std::unique_ptr<Tweener> t);
    // Back to its first step, neither killed nor finished, keeping its tweeners.
    void rewind();
    void bind(Node* node);
    bool bound_can_process() const;

    std::vector<std::vector<std::unique_ptr<Tweener>>> steps_;
    std::vector<bool> step_done_;
    size_t current_ = 0;
    bool started_step_ = false;
    bool parallel_all_ = false, parallel_next_ = false, chain_next_ = false;
    Trans trans_ = Trans::Linear;
    Ease ease_ = Ease::InOut;
    int loops_ = 1, loops_done_ = 0;
    double speed_ = 1.0;
    bool process_always_ = false, ignore_time_scale_ = false;
    bool killed_ = false, finished_flag_ = false, paused_ = false;
    bool bound_ = false;
    Node* bound_node_ = nullptr;
    std::weak_ptr<void> bound_token_;
};

}  // namespace velk
