/*
 * Sets up a complete platform for tests and builds save managers on it, while the test reaches
 * behind the store to plant files, read them back and count log lines. The league and audio
 * doubles are registered by reference, so a test sets their public fields directly and finds the
 * recorded calls there afterwards. FakeSummaryRules is not registered by the environment; a test
 * that wants it adds it itself.
 */
#pragma once
// A test platform for the profile store: an in-memory data folder, a manual clock, captured
// log lines, and doubles of the services the store looks up (league account, audio, rules).
#include <memory>
#include <string>
#include <vector>

#include "engine/services.h"
#include "profile/save_manager.h"

namespace velk::test {

class FakeLeague : public LeagueAccount {
public:
    bool signed_in = false;
    bool profile_loaded = false;
    int64_t tier = 1;
    std::string pool;
    int set_calls = 0;

    bool league_signed_in() const override { return signed_in; }
    bool league_profile_loaded() const override { return profile_loaded; }
    int64_t league_tier() const override { return tier; }
    std::string league_pool_id() const override { return pool; }
    // Counts a call even when it repeats the current values. The two sign-in flags stay as the
    // test set them.
    void set_league(int64_t t, const std::string& p) override {
        tier = t;
        pool = p;
        ++set_calls;
    }
};

class FakeAudio : public AudioOutput {
public:
    // One list for all three setters keeps their relative order. Volumes carry six decimals: 0.5
    // is recorded as "sfx 0.500000".
    std::vector<std::string> calls;
    void set_master_muted(bool muted) override { calls.push_back(muted ? "mute" : "unmute"); }
    void set_sfx_volume(double v) override { calls.push_back("sfx " + std::to_string(v)); }
    void set_music_volume(double v) override { calls.push_back("music " + std::to_string(v)); }
};

// Pages: one per 10 purchases of any kind, plus the first; a node costs 10 per level plus 5.
class FakeSummaryRules : public SaveSummaryRules {
public:
    // Counts of 7 and 5 total 12 and give 1 + 12 / 10 = 2 pages; an empty map gives 1.
    int64_t count_endergy_pages_for(const std::map<std::string, int64_t>& counts) const override {
        int64_t total = 0;
        for (auto& [id, n] : counts) total += n;
        return 1 + total / 10;
    }
    double abs_total_spent_for(const std::vector<AbsoluteNode>& nodes) const override {
        double spent = 0.0;
        for (auto& n : nodes) spent += 5.0 + 10.0 * static_cast<double>(n.level);
        return spent;
    }
};

struct ProfileEnv {
    // Declaration order matters: the platform is made from the sink, and the services from the
    // platform.
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    Platform platform = Platform::for_tests(capture);
    Services services{platform};
    FakeLeague league;
    FakeAudio audio;

    ProfileEnv() {
        services.add_ref<LeagueAccount>(league);
        services.add_ref<AudioOutput>(audio);
    }

    MemoryDataDir& files() { return static_cast<MemoryDataDir&>(*platform.data); }
    ManualClock& clock() { return static_cast<ManualClock&>(*platform.clock); }
    // Each call builds a new manager over the same files and clock, so a test can act out a
    // restart.
    std::unique_ptr<SaveManager> start() { return std::make_unique<SaveManager>(services); }

    bool has(const std::string& name) { return files().files.count(name) != 0; }
    // A missing file and an empty one both read as ""; has() tells them apart.
    std::string text(const std::string& name) {
        auto it = files().files.find(name);
        return it == files().files.end() ? "" : it->second.data;
    }
    Json json(const std::string& name) {
        auto parsed = parse_json(text(name));
        return parsed ? *parsed.value : Json();
    }
    void put(const std::string& name, const std::string& data) { files().files[name].data = data; }
    void put_json(const std::string& name, const Json& obj) { put(name, to_json_text(obj)); }
    // Counts lines, not occurrences: a line holding the needle twice adds one.
    int count_lines(const std::string& needle) const {
        int n = 0;
        for (auto& l : capture->lines)
            if (l.find(needle) != std::string::npos) ++n;
        return n;
    }
};

}  // namespace velk::test
