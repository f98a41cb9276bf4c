#pragma once
// The Game Center bridge as the achievement reporting uses it. Requests answer with an error
// code at once (0: accepted); their outcomes arrive later as event records in the bridge's own
// queue, which the caller polls: {"type", "result" ("ok" or a failure), "error_code",
// "error_description"}; award answers also carry "name", the identifier they answer.
#include <string>

#include "engine/json.h"

namespace velk {

class GameCenterBridge {
public:
    virtual ~GameCenterBridge() = default;

    virtual bool is_authenticated() const = 0;
    // Outcome: an "authentication" event.
    virtual int authenticate() = 0;
    // {"name", "progress", "show_completion_banner"}; outcome: an "award_achievement" event.
    virtual int award_achievement(const Json& award) = 0;
    // {"view": "achievements"}; a "show_game_center" event arrives when the view is closed.
    virtual int show_game_center(const Json& request) = 0;
    virtual int get_pending_event_count() const = 0;
    // The oldest waiting event; null when none.
    virtual Json pop_pending_event() = 0;
    virtual std::string error_text(int code) const = 0;
};

}  // namespace velk
