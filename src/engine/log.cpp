#include "engine/log.h"

#include <algorithm>
#include <cstdio>

namespace velk {

void ConsoleSink::write(LogLevel, std::string_view line) {
    // One buffer per thread, kept: the line goes out whole in one write, and a warm writer
    // allocates nothing per line.
    thread_local std::string whole;
    whole.clear();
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

void Logger::info(std::string_view line) { write(LogLevel::Info, false, {}, line); }
void Logger::warn(std::string_view line) { write(LogLevel::Warning, false, {}, line); }
void Logger::error(std::string_view line) { write(LogLevel::Error, false, {}, line); }
void Logger::info(std::string_view tag, std::string_view m) { write(LogLevel::Info, true, tag, m); }
void Logger::warn(std::string_view tag, std::string_view m) { write(LogLevel::Warning, true, tag, m); }
void Logger::error(std::string_view tag, std::string_view m) { write(LogLevel::Error, true, tag, m); }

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
    redact_in_place(out);
    return out;
}

void Logger::redact_in_place(std::string& out) const {
    // A secret is at least six characters and its mask three: the line only shrinks, in place.
    std::lock_guard lock(mutex_);
    for (auto& s : secrets_) {
        for (size_t pos = out.find(s); pos != std::string::npos; pos = out.find(s, pos + 3))
            out.replace(pos, s.size(), "***");
    }
}

namespace {
// The longest line written, in bytes.
constexpr size_t MAX_LINE_BYTES = 1024;

// A line past the longest is cut at a character's start, with the length it had: a value read
// from outside (a cloud copy's text, a file) may be megabytes long, and the console and the
// journal would take it whole.
void cut_long_line(std::string& line) {
    if (line.size() <= MAX_LINE_BYTES) return;
    char note[48];
    const int n = std::snprintf(note, sizeof note, "… (%zu bytes)", line.size());
    size_t keep = MAX_LINE_BYTES - static_cast<size_t>(n);
    while (keep > 0 && (static_cast<unsigned char>(line[keep]) & 0xC0) == 0x80) --keep;
    line.resize(keep);
    line.append(note, static_cast<size_t>(n));
}
}  // namespace

void Logger::write(LogLevel level, bool tagged, std::string_view tag, std::string_view message) {
    if (quiet_ && level == LogLevel::Info) return;
    if (!sink_) return;
    std::lock_guard lock(sink_mutex_);
    // Into the kept line: once it has held the longest line so far, a line allocates nothing.
    // Masked before the cut, so that no part of a secret is left at the cut; a line longer than
    // 1 KiB is cut.
    std::string& clean = line_;
    clean.clear();
    if (tagged) {
        clean += '[';
        clean += tag;
        clean += "] ";
    }
    clean += message;
    redact_in_place(clean);
    cut_long_line(clean);
    sink_->write(level, clean);
    // A megabyte line read from outside is not kept for the rest of the run.
    if (clean.capacity() > KEPT_LINE_BYTES) std::string().swap(clean);
}

std::string short_id(std::string_view id) {
    if (id.empty()) return "(none)";
    return std::string(id.substr(0, std::min<size_t>(4, id.size()))) + "…";
}

}  // namespace velk
