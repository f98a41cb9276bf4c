#pragma once
// Console logging. Lines carry a bracketed tag ("[Save] ..."). Secrets registered with
// add_secret are masked in every line, whoever writes it, so a token never reaches the console.
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

enum class LogLevel { Info, Warning, Error };

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(LogLevel level, std::string_view line) = 0;
};

// Prints every line, whatever its level, to one stream (stderr unless told), each whole and
// flushed at once: with the output in one file the lines keep their order and stay unbroken,
// and a tool's own output on stdout stays clean.
class ConsoleSink : public LogSink {
public:
    explicit ConsoleSink(std::FILE* out = stderr) : out_(out) {}
    void write(LogLevel level, std::string_view line) override;

private:
    std::FILE* out_;
};

// Keeps every line (tests read the whole output of a run).
class CaptureSink : public LogSink {
public:
    void write(LogLevel, std::string_view line) override { lines.emplace_back(line); }
    std::string text() const;
    bool contains(std::string_view needle) const;
    std::vector<std::string> lines;
};

class Logger {
public:
    Logger();  // to the console
    explicit Logger(std::shared_ptr<LogSink> sink);

    void info(std::string_view line);
    void warn(std::string_view line);
    void error(std::string_view line);
    // "[tag] message"
    void info(std::string_view tag, std::string_view message);
    void warn(std::string_view tag, std::string_view message);
    void error(std::string_view tag, std::string_view message);

    // Masks `secret` (when at least 6 characters long) in every later line.
    void add_secret(std::string secret);
    void remove_secret(const std::string& secret);
    std::string redact(std::string_view line) const;

    void set_sink(std::shared_ptr<LogSink> sink) { sink_ = std::move(sink); }
    void set_quiet(bool quiet) { quiet_ = quiet; }

private:
    void write(LogLevel level, bool tagged, std::string_view tag, std::string_view message);
    void redact_in_place(std::string& line) const;
    static constexpr size_t KEPT_LINE_BYTES = 4096;
    std::shared_ptr<LogSink> sink_;
    std::string line_;  // the line being written, kept (under sink_mutex_)
    std::vector<std::string> secrets_;
    bool quiet_ = false;
    mutable std::mutex mutex_;
    std::mutex sink_mutex_;  // lines come from the save writer's thread too
};

// A short, safe form of an identifier for log lines: the first four characters and a mark.
std::string short_id(std::string_view id);

}  // namespace velk
