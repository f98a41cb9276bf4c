// The endergy log: one line per change of the live balance, with the reason its writer gave.
#include <cinttypes>
#include <cstdio>

#include "engine/services.h"
#include "profile/profile_fields.h"
#include "profile/save_manager.h"

namespace velk {

void SaveManager::_log_endergy_change(double old_value, double new_value) {
    std::string& line = _endergy_line;
    line.clear();
    line += "[EndergyLog] ";
    const size_t body = line.size();
    DateTime t = services_.clock().utc();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    // 64-bit figures: balances reach 3e11.
    char figures[96];
    std::snprintf(figures, sizeof figures, "%+" PRId64 " | %" PRId64 " -> %" PRId64,
                  whole_part(new_value - old_value), whole_part(old_value), whole_part(new_value));
    line += stamp;
    line += " UTC | ";
    if (speedrun_active) line += "[SR] ";
    line += endergy_log_hint.empty() ? std::string_view("?") : std::string_view(endergy_log_hint);
    line += " | ";
    line += figures;
    endergy_log_hint.clear();
    services_.log().info(line);
    line += '\n';
    const std::string_view text = std::string_view(line).substr(body);
    // The writer appends it off the frame, with the profile it goes with.
    if (writer_) _endergy_log_pending += text;
    else _append_endergy_log(text);
}

bool SaveManager::_append_endergy_log(std::string_view lines) {
    DataDir& data = services_.data();
    if (!data.append(ENDERGY_LOG_PATH, lines)) return false;
    if (data.size(ENDERGY_LOG_PATH).value_or(0) > ENDERGY_LOG_TRIM_BYTES) _trim_endergy_log();
    return true;
}

void SaveManager::_trim_endergy_log() {
    DataDir& data = services_.data();
    auto text = data.read(ENDERGY_LOG_PATH);
    if (!text) return;
    // The last 1000 pieces between line breaks: the text ends with one, so the last piece is
    // empty and 999 lines stay, still ending with a line break.
    size_t pos = text->size();
    int breaks = 0;
    while (pos > 0) {
        size_t nl = text->rfind('\n', pos - 1);
        if (nl == std::string::npos) break;
        if (++breaks == 1000) {
            data.write(ENDERGY_LOG_PATH, std::string_view(*text).substr(nl + 1));
            return;
        }
        pos = nl;
    }
}

}  // namespace velk
