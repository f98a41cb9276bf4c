// velk-sim inspect over a save that nests lists far past what a reader should follow.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/velk_sim.h"
#include "support/temp_dir.h"

using namespace velk;
using velk::test::TempDir;

namespace {

// Reads in binary so that the comparison at the end is byte for byte; a save that has gone reads
// as an empty string and fails it.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(VelkSimInspect, ADeeplyNestedSaveIsReportedFromItsBackupOrTheDefaults) {
    // The 59000 opening brackets are matched by as many closing ones, so the text is well-formed
    // JSON and its depth is what the reader has to refuse.
    const std::string deep = R"({"gold": 5, "player_name": )" + std::string(59000, '[') +
                             std::string(59000, ']') + "}";
    for (bool with_backup : {true, false}) {
        // Each turn gets its own folder, so the backup of the first cannot serve the second.
        TempDir dir;
        std::ofstream(dir.file("save_data.json"), std::ios::binary) << deep;
        if (with_backup)
            std::ofstream(dir.file("save_data.json.bak")) << R"({"gold": 42, "saved_at": 3})";
        SimOutcome out = sim_inspect({dir.path(), VELK_SOURCE_DIR, false});
        SCOPED_TRACE(with_backup ? "with a backup" : "alone");
        ASSERT_EQ(out.exit_code, 0) << out.error;
        EXPECT_EQ(out.report["loaded_from"], with_backup ? "backup" : "defaults");
        // The inspected folder is left as it was.
        EXPECT_EQ(read_text(dir.file("save_data.json")), deep);
        EXPECT_FALSE(std::filesystem::exists(dir.file("save_data.json.unreadable")));
    }
}
