#include "engine/log.h"

#include <algorithm>
#include <cstdio>

namespace velk {

void ConsoleSink::write(LogLevel, std::string_view line) {
    std::string whole;
    whole.reserve(line.size() + 1);
    whole.append(line);
    whole.push_back('\n');
    std::fwrite(whole.data(), 1, whole.size(), out_);
    std::fflush(out_);
}

std::string CaptureSink::text() const {
    std::string all;
    for (auto& l : lines) {
        all += l;
        all += '\n';
    }
    return all;
}

bool CaptureSink::contains(std::string_view needle) const {
    return std::any_of(lines.begin(), lines.end(),
                       [&](auto& l) { return l.find(needle) != std::string::npos; });
}

Logger::Logger() : sink_(std::make_shared<ConsoleSink>()) {}
Logger::Logger(std::shared_ptr<LogSink> sink) : sink_(std::move(sink)) {}

void Logger::info(std::string_view line) { write(LogLevel::Info, line); }
void Logger::warn(std::string_view line) { write(LogLevel::Warning, line); }
void Logger::error(std::string_view line) { write(LogLevel::Error, line); }

namespace {
std::string tagged(std::string_view tag, std::string_view message) {
    std::string s;
    s.reserve(tag.size() + message.size() + 3);
    s += '[';
    s += tag;
    s += "] ";
    s += message;
    return s;
}
}  // namespace

void Logger::info(std::string_view tag, std::string_view m) { info(tagged(tag, m)); }
void Logger::warn(std::string_view tag, std::string_view m) { warn(tagged(tag, m)); }
void Logger::error(std::string_view tag, std::string_view m) { error(tagged(tag, m)); }

void Logger::add_secret(std::string secret) {
    // Very short strings would mask ordinary words; real secrets are long.
    if (secret.size() < 6) return;
    std::lock_guard lock(mutex_);
    if (std::find(secrets_.begin(), secrets_.end(), secret) == secrets_.end())
        secrets_.push_back(std::move(secret));
}

void Logger::remove_secret(const std::string& secret) {
    std::lock_guard lock(mutex_);
    secrets_.erase(std::remove(secrets_.begin(), secrets_.end(), secret), secrets_.end());
}

std::string Logger::redact(std::string_view line) const {
    std::string out(line);
    std::lock_guard lock(mutex_);
    for (auto& s : secrets_) {
        for (size_t pos = out.find(s); pos != std::string::npos; pos = out.find(s, pos + 3))
            out.replace(pos, s.size(), "***");
    }
    return out;
}

namespace {
// The longest line written, in bytes.
constexpr size_t MAX_LINE_BYTES = 1024;

// A line past the longest is cut at a character's start, with the length it had: a value read
// from outside (a cloud copy's text, a file) may be megabytes long, and the console and the
// journal would take it whole.
void cut_long_line(std::string& line) {
    if (line.size() <= MAX_LINE_BYTES) return;
    const std::string note = "… (" + std::to_string(line.size()) + " bytes)";
    size_t keep = MAX_LINE_BYTES - note.size();
    while (keep > 0 && (static_cast<unsigned char>(line[keep]) & 0xC0) == 0x80) --keep;
    line.resize(keep);
    line += note;
}
}  // namespace

void Logger::write(LogLevel level, std::string_view line) {
    if (quiet_ && level == LogLevel::Info) return;
    if (!sink_) return;
    // Masked before the cut, so that no part of a secret is left at the cut; a line longer than
    // 1 KiB is cut.
    std::string clean = redact(line);
    cut_long_line(clean);
    std::lock_guard lock(sink_mutex_);
    sink_->write(level, clean);
}

std::string short_id(std::string_view id) {
    if (id.empty()) return "(none)";
    return std::string(id.substr(0, std::min<size_t>(4, id.size()))) + "…";
}

}  // namespace velk
