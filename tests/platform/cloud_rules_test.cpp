// The pure rules of the cloud-save sync: descriptions with the account id, the pick between two
// conflicting snapshots, the start-up decision, the comparison of two saves, the upload skip
// rule and the content hash.
#include <gtest/gtest.h>

#include "platform/play_games_manager.h"

namespace velk::test {
namespace {

using PGM = PlayGamesManager;

// The id goes after a marker in the description, and an empty id leaves the marker out. Reading
// back is stricter than writing: an id that is not plain reads as empty, the same as no id.
TEST(CloudRules, DescriptionCarriesTheAccountIdAndReadsBackOnlyAPlainOne) {
    EXPECT_EQ(PGM::desc_with_uid("abc123"), "VELK! Save Data #id:abc123");
    EXPECT_EQ(PGM::desc_with_uid(""), "VELK! Save Data");
    struct Case {
        const char* description;
        const char* uid;
    };
    // Blanks around the id are trimmed, so "#id:  Ab9 \t" gives "Ab9". A hyphen, an inner blank,
    // an accented letter or a second marker voids the whole id; no part of it, such as "ab" from
    // "ab-c", may come back.
    for (const Case& c :
         {Case{"VELK! Save Data #id:abc123", "abc123"}, Case{"VELK! Save Data #id:  Ab9 \t", "Ab9"},
          Case{"VELK! Save Data #id:ab-c", ""}, Case{"VELK! Save Data #id:a b", ""},
          Case{"VELK! Save Data #id:é1", ""}, Case{"VELK! Save Data #id:", ""},
          Case{"VELK! Save Data #id:   ", ""}, Case{"VELK! Save Data", ""},
          Case{"x #id:one #id:two", ""}}) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(PGM::desc_uid(c.description), c.uid);
    }
}

// The answer is an index: 0 keeps the server's copy, 1 takes the conflicting one. Progress is
// compared first, and time matters when progress is equal.
TEST(CloudRules, ConflictPicksTheHigherProgressThenTheStrictlyLaterConflictingCopy) {
    // Fills last_modified_timestamp, the time this rule reads; the start-up decision below is fed
    // last_modified instead.
    auto meta = [](int64_t progress, int64_t stamp) {
        CloudMeta m;
        m.present = true;
        m.progress_value = progress;
        m.last_modified_timestamp = stamp;
        return m;
    };
    struct Case {
        CloudMeta server, conflicting;
        int picked;
    };
    // Progress 5 at time 100 beats 4 at time 900 on either side. At equal progress the conflicting
    // copy needs a later stamp: 101 against 100 takes it, 100 against 100 stays with the server.
    for (const Case& c : {Case{meta(5, 100), meta(4, 900), 0}, Case{meta(4, 900), meta(5, 100), 1},
                          Case{meta(5, 100), meta(5, 100), 0}, Case{meta(5, 100), meta(5, 101), 1},
                          Case{meta(5, 101), meta(5, 100), 0}}) {
        EXPECT_EQ(PGM::pick_snapshot_index(c.server, c.conflicting), c.picked);
    }
}

// The order of the rules matters: no copy gives "none" even on a fresh device, a fresh device then
// restores whatever copy there is, and progress and time are compared after that.
TEST(CloudRules, StartupDecision) {
    SaveSummary local;
    local.weight = 10;
    local.saved_at = 1000;
    auto meta = [](int64_t progress, int64_t modified) {
        CloudMeta m;
        m.present = true;
        m.progress_value = progress;
        m.last_modified = modified;
        return m;
    };
    struct Case {
        const char* name;
        bool fresh;
        CloudMeta meta;
        const char* state;
    };
    // The local save has weight 10 and was saved at 1000. Progress 11 exceeds 10 and conflicts,
    // although its time is 0. Progress 0 stands for unknown, so the times decide with a margin of
    // 60 s: 1061 - 1000 = 61 conflicts, 1060 - 1000 = 60 does not.
    for (const Case& c : {
             Case{"no copy", false, CloudMeta{}, "none"},
             Case{"no copy, fresh device", true, CloudMeta{}, "none"},
             Case{"fresh device, copy without progress", true, meta(0, 0), "restore"},
             Case{"fresh device, copy behind", true, meta(3, 0), "restore"},
             Case{"equal progress", false, meta(10, 5000), "ok"},
             Case{"more progress", false, meta(11, 0), "conflict"},
             Case{"no progress value, written 61 s later", false, meta(0, 1061), "conflict"},
             Case{"no progress value, written 60 s later", false, meta(0, 1060), "ok"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PGM::decide_startup_state(local, c.fresh, c.meta), c.state);
    }
}

// One side is ahead when some member is higher and none is lower; members that point both ways
// make the pair diverged.
TEST(CloudRules, CompareSavesByEveryMemberOfTheProgressVector) {
    auto sum = [](int64_t weight, int64_t sims, int64_t pages, int64_t play) {
        SaveSummary s;
        s.weight = weight;
        s.normal.sims = sims;
        s.normal.pages = pages;
        s.play_seconds = play;
        return s;
    };
    // Equal to the local save it meets below except for the ascension profile, so that profile
    // alone must tip the result to "cloud_ahead".
    SaveSummary asc = sum(10, 1, 1, 50);
    asc.ascension = ProfileSummary{};
    asc.ascension->inf_dmg = 3;
    struct Case {
        const char* name;
        SaveSummary cloud, local;
        bool same;
        const char* result;
    };
    // The same-content flag wins over the numbers, even 1 against 9. With 3 sims against 1 but 1
    // page against 4, each side holds something the other lacks. A play time of -1 means unknown:
    // 80 against -1 is ignored, and 1 sim against 2 leaves the cloud behind.
    for (const Case& c : {
             Case{"same content", sum(1, 0, 1, 0), sum(9, 9, 9, 9), true, "same"},
             // Neither is behind: a copy that is not strictly behind is never replaced unasked.
             Case{"equal vectors, other content", sum(10, 1, 2, 50), sum(10, 1, 2, 50), false,
                  "diverged"},
             Case{"local ahead everywhere", sum(5, 1, 2, 50), sum(10, 2, 3, 60), false,
                  "cloud_behind"},
             Case{"cloud ahead everywhere", sum(10, 2, 3, 60), sum(5, 1, 2, 50), false,
                  "cloud_ahead"},
             Case{"more sims in the cloud, more pages here", sum(10, 3, 1, 50), sum(10, 1, 4, 50),
                  false, "diverged"},
             Case{"equal weight, newer play time in the cloud", sum(10, 1, 2, 80),
                  sum(10, 1, 2, 50), false, "cloud_ahead"},
             // Counted, the cloud's longer play time would make the pair diverged.
             Case{"unknown play time is left out", sum(10, 1, 2, 80), sum(10, 2, 2, -1), false,
                  "cloud_behind"},
             Case{"an ascension profile only in the cloud", asc, sum(10, 1, 1, 50), false,
                  "cloud_ahead"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PGM::compare_saves(c.cloud, c.local, c.same), c.result);
    }
}

// An empty string means the upload goes ahead; otherwise the text names the reason for skipping
// it.
TEST(CloudRules, UploadSkipRule) {
    struct Case {
        int64_t local, known;
        bool allow, same;
        const char* skip;
    };
    // Equal content is skipped whatever the weights, even at 200 over 120. A local weight of 119
    // under a known 120 is a regression unless it is explicitly allowed, and 120 against 120 may
    // go.
    for (const Case& c :
         {Case{5, 0, false, true, "same_hash"}, Case{1, 0, false, false, ""},
          Case{119, 120, false, false, "regression"}, Case{119, 120, true, false, ""},
          Case{120, 120, false, false, ""}, Case{200, 120, false, true, "same_hash"}}) {
        EXPECT_EQ(PGM::should_skip_upload(c.local, c.known, c.allow, c.same), c.skip)
            << c.local << " " << c.known;
    }
}

// The first two texts differ in key order, saved_at, play_seconds and cloud_synced, yet must hash
// alike, or a mere re-save would look like new content. The third changes gold from 5 to 6 and
// must differ.
TEST(CloudRules, ContentHashIgnoresTheVolatileKeysAndTheKeyOrder) {
    Json a = PGM::_parse_dict(R"({"gold": 5, "saved_at": 1, "play_seconds": 2, "x": [1]})");
    Json b = PGM::_parse_dict(R"({"x": [1], "cloud_synced": true, "gold": 5, "saved_at": 99})");
    Json c = PGM::_parse_dict(R"({"x": [1], "gold": 6})");
    EXPECT_EQ(PGM::_content_hash(a), PGM::_content_hash(b));
    EXPECT_NE(PGM::_content_hash(a), PGM::_content_hash(c));
    // An array and a number are valid JSON but not a save, so they parse to an empty object just
    // like broken text. The hash of an empty object is -1, which marks that there is no content.
    for (const char* bad : {"", "not json", "[1, 2]", "3"}) {
        EXPECT_TRUE(PGM::_parse_dict(bad).empty()) << bad;
        EXPECT_EQ(PGM::_content_hash(PGM::_parse_dict(bad)), -1) << bad;
    }
}

}  // namespace
}  // namespace velk::test
