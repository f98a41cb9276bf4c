/*
 * Simulates sign-in, award and achievements-view requests: a status code comes back at once, and
 * the real outcome waits as an event in a queue sorted by due time. A request first draws its
 * scripted answer, or the default one, and may then queue an event for the caller to count and
 * pop. Popping an authentication event is what updates the signed-in state that awards and the
 * view check. Awards that succeed are also kept as a JSON list in the data folder.
 */
#include "platform/desktop_game_center.h"

#include <algorithm>

#include "engine/services.h"
#include "platform/desktop_game_services.h"

namespace velk {

std::unique_ptr<DesktopGameCenter> DesktopGameCenter::from_settings(Services& services) {
    auto text = services.data().read(DesktopGameServices::SETTINGS_FILE, ReadLimit::SETTINGS);
    if (!text) return nullptr;
    auto parsed = parse_json(*text);
    if (!parsed || !parsed.value->is_object()) return nullptr;
    std::string folder = json_str(*parsed.value, "cloud_folder");
    if (folder.empty() || !make_dirs(folder, 0700)) return nullptr;
    return std::make_unique<DesktopGameCenter>(services.clock(),
                                               std::make_unique<FsDataDir>(folder, services.log()));
}

DesktopGameCenter::DesktopGameCenter(const Clock& clock, std::unique_ptr<DataDir> folder)
    : clock_(clock), folder_(std::move(folder)) {}

DesktopGameCenter::Answer DesktopGameCenter::take(Request r) {
    // Counted before the outcome is known, so refused and unanswered requests count too.
    ++counts_[r];
    auto& q = scripts_[r];
    if (q.empty()) return Answer{};
    Answer a = q.front();
    q.pop_front();
    return a;
}

void DesktopGameCenter::script(Request request, Answer answer) {
    scripts_[request].push_back(answer);
}

int DesktopGameCenter::requests(Request r) const {
    auto it = counts_.find(r);
    return it == counts_.end() ? 0 : it->second;
}

void DesktopGameCenter::queue(double delay_s, Json event) {
    // With the clock at 5000 and latency_s at 0.1, a negative delay is due at 5100, while a delay
    // of 0 is due at once.
    const uint64_t due =
        clock_.ticks_msec() + static_cast<uint64_t>((delay_s < 0 ? latency_s : delay_s) * 1000.0);
    // Kept in order of arrival time; equal times keep the order of the requests.
    auto at = std::upper_bound(events_.begin(), events_.end(), due,
                               [](uint64_t d, const Pending& p) { return d < p.due_ms; });
    events_.insert(at, Pending{due, std::move(event)});
}

static Json outcome(const char* type, bool ok) {
    Json e = {{"type", type}, {"result", ok ? "ok" : "error"}};
    if (!ok) {
        e["error_code"] = DesktopGameCenter::ERR_REFUSED;
        e["error_description"] = "refusé par le bureau";
    }
    return e;
}

int DesktopGameCenter::authenticate() {
    Answer a = take(Request::Auth);
    if (a.kind == Answer::Kind::Refuse) return ERR_REFUSED;
    if (a.kind == Answer::Kind::Never) return 0;
    // signs_in is read when the request is made; changing it later does not alter an answer
    // already queued.
    const bool ok = a.kind == Answer::Kind::Ok && signs_in;
    Json e = outcome("authentication", ok);
    queue(a.delay_s, e);
    return 0;
}

int DesktopGameCenter::award_achievement(const Json& award) {
    Answer a = take(Request::Award);
    // The scripted answer is already spent here, so an award tried while signed out uses one up.
    if (!authenticated) return ERR_NOT_AUTHENTICATED;
    if (a.kind == Answer::Kind::Refuse) return ERR_REFUSED;
    // Noted whatever the outcome, so failed and unanswered awards are in the list as well.
    awards_sent.push_back(award);
    const std::string name = json_str(award, "name");
    if (a.kind == Answer::Kind::Ok) {
        std::vector<std::string> list = recorded();
        // A repeated award still gets its event but adds no second entry to the file.
        if (std::find(list.begin(), list.end(), name) == list.end()) {
            list.push_back(name);
            folder_->write(RECORD_FILE, to_json_text(Json(list)));
        }
    }
    if (a.kind == Answer::Kind::Never) return 0;
    Json e = outcome("award_achievement", a.kind == Answer::Kind::Ok);
    if (a.carries_name) e["name"] = name;
    queue(a.delay_s, e);
    return 0;
}

int DesktopGameCenter::show_game_center(const Json&) {
    Answer a = take(Request::Show);
    // Opening queues no event; the one for the view comes from close_view, once per opening.
    if (a.kind == Answer::Kind::Refuse || !authenticated) return ERR_REFUSED;
    view_open_ = true;
    return 0;
}

void DesktopGameCenter::close_view() {
    if (!view_open_) return;
    view_open_ = false;
    queue(0.0, {{"type", "show_game_center"}, {"result", "ok"}});
}

int DesktopGameCenter::get_pending_event_count() const {
    const uint64_t now = clock_.ticks_msec();
    int n = 0;
    for (const Pending& p : events_)
        if (p.due_ms <= now) ++n;
    return n;
}

Json DesktopGameCenter::pop_pending_event() {
    // The queue is sorted, so when the front is not due, nothing behind it is. The caller then
    // gets a null Json.
    if (events_.empty() || events_.front().due_ms > clock_.ticks_msec()) return Json();
    Json e = std::move(events_.front().event);
    events_.pop_front();
    // The state changes when the event is taken, not when it falls due: until then awards return
    // ERR_NOT_AUTHENTICATED. A failed authentication also signs out a player who was signed in.
    if (json_str(e, "type") == "authentication") authenticated = json_str(e, "result") == "ok";
    return e;
}

std::string DesktopGameCenter::error_text(int code) const {
    switch (code) {
        case 0:
            return "OK";
        case ERR_REFUSED:
            return "refusé";
        case ERR_NOT_AUTHENTICATED:
            return "joueur non authentifié";
        default:
            return "erreur " + std::to_string(code);
    }
}

std::vector<std::string> DesktopGameCenter::recorded() const {
    std::vector<std::string> out;
    if (auto text = folder_->read(RECORD_FILE))
        if (auto parsed = parse_json(*text); parsed && parsed.value->is_array())
            for (const Json& v : *parsed.value)
                if (v.is_string()) out.push_back(v.get<std::string>());
    return out;
}

}  // namespace velk
