// The desktop game services read, parse and write the cloud folder off the frame: with a large
// snapshot in the cloud, every operation of PlayGamesManager asks, its answer is not there while
// the stand-in's worker is still reading, it arrives through the frames once the read is done,
// and the main thread never reads a snapshot file.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "cloud_fixture.h"

namespace velk::test {
namespace {

constexpr const char* SNAPSHOT = "velk-save-v1.snapshot.json";

// A cloud folder that notes which thread reads each file, and can hold the reads of every
// thread but the main one until released.
class ThreadNotingDir : public DataDir {
public:
    explicit ThreadNotingDir(std::thread::id main) : main_(main) {}

    struct Read {
        std::string name;
        bool on_main;
    };
    std::vector<Read> reads() {
        std::lock_guard lock(mutex_);
        return reads_;
    }
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        cv_.notify_all();
    }
    // Whether a thread other than the main one comes to a held read (it may not have started).
    bool worker_comes_to_a_read() {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(30), [this] { return waiting_ > 0; });
    }

    std::optional<std::string> read(std::string_view name, size_t max_bytes) override {
        {
            std::unique_lock lock(mutex_);
            const bool on_main = std::this_thread::get_id() == main_;
            reads_.push_back({std::string(name), on_main});
            if (!on_main) {
                ++waiting_;
                cv_.notify_all();
                cv_.wait(lock, [this] { return !held_; });
                --waiting_;
            }
        }
        return inner_.read(name, max_bytes);
    }
    bool write(std::string_view name, std::string_view data, WriteOptions opts) override {
        return inner_.write(name, data, opts);
    }
    bool append(std::string_view name, std::string_view data) override {
        return inner_.append(name, data);
    }
    bool rename(std::string_view from, std::string_view to) override {
        return inner_.rename(from, to);
    }
    bool remove(std::string_view name) override { return inner_.remove(name); }
    bool exists(std::string_view name) override { return inner_.exists(name); }
    std::vector<std::string> list(std::string_view dir) override { return inner_.list(dir); }
    std::optional<int64_t> modified_time(std::string_view name) override {
        return inner_.modified_time(name);
    }
    std::optional<int64_t> size(std::string_view name) override { return inner_.size(name); }
    bool make_dir(std::string_view dir) override { return inner_.make_dir(dir); }
    bool sync() override { return inner_.sync(); }

private:
    MemoryDataDir inner_;
    std::thread::id main_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Read> reads_;
    bool held_ = false;
    int waiting_ = 0;
};

// Lets the held reads go whatever the test's outcome, before the device joins its worker.
struct Release {
    ThreadNotingDir& dir;
    ~Release() { dir.release(); }
};

// Counts every answer PlayGamesManager gives for an operation.
struct Answers {
    int count = 0;
    Lifetime life;
    explicit Answers(PlayGamesManager& m) {
        m.cloud_save_completed.connect(life, [this](bool) { ++count; });
        m.cloud_load_completed_signal.connect(life, [this](bool) { ++count; });
        m.cloud_meta_loaded.connect(life, [this](bool, CloudMeta) { ++count; });
        m.startup_cloud_result.connect(life, [this](std::string, CloudMeta) { ++count; });
        m.cloud_conflict_detected.connect(
            life, [this](SaveSummary, SaveSummary, std::string) { ++count; });
    }
};

struct OffFrameCase {
    const char* name;
    std::function<void(PlayGamesManager&)> ask;
};

TEST(CloudOffFrame, EveryOperationOverALargeSnapshotReadsItOffTheFrame) {
    const std::vector<OffFrameCase> cases = {
        {"the start-up check", [](PlayGamesManager& m) { m.startup_cloud_check(); }},
        {"the metadata fetch", [](PlayGamesManager& m) { m.fetch_cloud_meta(); }},
        {"a load from the cloud", [](PlayGamesManager& m) { m.load_from_cloud(); }},
        {"a save to the cloud", [](PlayGamesManager& m) { m.save_to_cloud(); }},
    };
    Json big = played_save(9, 3, 2);
    big["player_name"] = std::string(10 << 20, 'x');
    for (const OffFrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto owned = std::make_unique<ThreadNotingDir>(std::this_thread::get_id());
        ThreadNotingDir& dir = *owned;
        CloudDevice d(std::move(owned));
        Release release{dir};
        d.use_save(played_save(2));
        d.put_cloud(big, 9000, 1767225600000);
        PlayGamesManager& m = d.start();
        d.run(0.2);
        ASSERT_TRUE(m.is_authenticated);
        Answers answers(m);

        dir.hold();
        c.ask(m);
        EXPECT_EQ(answers.count, 0) << "answered on the frame it was asked";
        // Past the answer's latency but within its wait: the frames go on without it.
        d.run(0.15);
        EXPECT_TRUE(dir.worker_comes_to_a_read()) << "no read off the main thread";
        EXPECT_EQ(answers.count, 0) << "answered before the snapshot was read";

        dir.release();
        EXPECT_TRUE(d.run_until([&] { return answers.count > 0; }, 30.0));
        int snapshot_reads = 0;
        for (const auto& r : dir.reads()) {
            EXPECT_FALSE(r.on_main) << r.name << " read on the main thread";
            if (r.name == SNAPSHOT) ++snapshot_reads;
        }
        EXPECT_GT(snapshot_reads, 0);
    }
}

// Answers keep the order of their timers when the first one's file work is the slow one.
TEST(CloudOffFrame, AnAnswerWaitingForItsReadKeepsTheLaterOnesBehindIt) {
    auto owned = std::make_unique<ThreadNotingDir>(std::this_thread::get_id());
    ThreadNotingDir& dir = *owned;
    CloudDevice d(std::move(owned));
    Release release{dir};
    d.put_cloud(played_save(9), 9000, 1767225600000);
    d.start();
    d.run(0.2);
    DesktopGameServices& gs = d.gs();
    std::vector<std::string> order;
    Lifetime life;
    gs.listed.connect(life, [&](std::vector<SnapshotMeta>) { order.push_back("listed"); });
    gs.authenticated.connect(life, [&](bool) { order.push_back("authenticated"); });

    dir.hold();
    gs.list_snapshots();
    gs.query_signed_in();  // no file work, same latency, asked after
    d.run(0.15);
    EXPECT_TRUE(order.empty());
    dir.release();
    EXPECT_TRUE(d.run_until([&] { return order.size() == 2; }, 5.0));
    EXPECT_EQ(order, (std::vector<std::string>{"listed", "authenticated"}));
}

}  // namespace
}  // namespace velk::test
