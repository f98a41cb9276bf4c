#pragma once
// The desktop stand-in of the Game Center bridge. Its answers wait in its event queue until
// their time comes on the game's clock; tests script them per request (refused at once, a
// failure, late, never, an answer without its identifier). Awarded achievements are recorded
// in its folder, so a player can see what a device reported.
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/clock.h"
#include "engine/data_dir.h"
#include "platform/game_center.h"

namespace velk {

class Services;

class DesktopGameCenter : public GameCenterBridge {
public:
    static constexpr const char* RECORD_FILE = "game_center_achievements.json";
    static constexpr int ERR_REFUSED = 3;
    static constexpr int ERR_NOT_AUTHENTICATED = 6;

    enum class Request { Auth, Award, Show };
    struct Answer {
        enum class Kind { Ok, Fail, Refuse, Never };
        Answer(Kind k = Kind::Ok, double delay = -1.0, bool named = true)
            : kind(k), delay_s(delay), carries_name(named) {}
        Kind kind = Kind::Ok;
        double delay_s = -1.0;     // below 0: `latency_s`
        bool carries_name = true;  // award answers: whether "name" is in the event
    };

    // In the cloud folder of the game-services settings; nullptr when none is set.
    static std::unique_ptr<DesktopGameCenter> from_settings(Services& services);
    DesktopGameCenter(const Clock& clock, std::unique_ptr<DataDir> folder);

    bool is_authenticated() const override { return authenticated; }
    int authenticate() override;
    int award_achievement(const Json& award) override;
    int show_game_center(const Json& request) override;
    int get_pending_event_count() const override;
    Json pop_pending_event() override;
    std::string error_text(int code) const override;

    // The next request of this kind gets this answer instead of the normal one.
    void script(Request request, Answer answer);
    // The player closes the achievements view.
    void close_view();
    int requests(Request r) const;
    // The identifiers recorded in the folder.
    std::vector<std::string> recorded() const;

    double latency_s = 0.1;
    bool signs_in = true;  // what a normal authentication answers
    bool authenticated = false;
    std::vector<Json> awards_sent;

private:
    Answer take(Request r);
    void queue(double delay_s, Json event);

    const Clock& clock_;
    std::unique_ptr<DataDir> folder_;
    std::map<Request, std::deque<Answer>> scripts_;
    std::map<Request, int> counts_;
    struct Pending {
        uint64_t due_ms;
        Json event;
    };
    std::deque<Pending> events_;
    bool view_open_ = false;
};

}  // namespace velk
