// Runs `mote` subcommands in-process under an operator new that refuses large blocks, as a
// machine without that much memory would, without allocating gigabytes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/refusing_allocator.h"
#include "tools/subcommands.h"

namespace mote_tool {
namespace {

namespace fs = std::filesystem;

// Allows a billion particles and asks for a hundred million at once: the particle list needs
// far more than the 32 MB a block may have here.
constexpr const char* huge_burst =
    "max_particles 1000000000\nloop true\n\n# emit\nburst 100000000\n\n# life\nlifetime 10\n";

class MoteOutOfMemory : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("mote_out_of_memory_test_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(folder / "huge.particle") << huge_burst;
    }
    void TearDown() override { fs::remove_all(folder); }

    // Runs `mote ARGS...` with blocks over 32 MB refused; the status and standard error.
    std::pair<int, std::string> run(std::vector<std::string> args) {
        args.insert(args.begin(), "mote");
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        refusing_allocator::refuse_above(std::size_t{32} << 20);
        const int status = run_mote(argv);
        refusing_allocator::refuse_above(refusing_allocator::no_limit);
        ::testing::internal::GetCapturedStdout();
        return {status, ::testing::internal::GetCapturedStderr()};
    }

    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder;
};

// The arguments after "mote", FILE standing for the effect and OUT for the test's folder.
// Each case runs in a process of its own (one per test): the GPU driver keeps some memory of
// every device created in a process, which the leak checker would count.
class EverySubcommand : public MoteOutOfMemory,
                        public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(EverySubcommand, ReportsItAndExitsWithTwo) {
    std::vector<std::string> args = GetParam();
    for (std::string& arg : args) {
        if (arg == "FILE") {
            arg = (folder / "huge.particle").string();
        } else if (arg.starts_with("OUT/")) {
            arg = (folder / arg.substr(4)).string();
        }
    }
    const auto [status, err] = run(args);
    EXPECT_EQ(status, 2);
    EXPECT_NE(err.find("mote " + args[0] + ": "), std::string::npos) << err;
    EXPECT_NE(err.find("out of memory"), std::string::npos) << err;
    EXPECT_EQ(files(), std::vector<std::string>{"huge.particle"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EverySubcommand,
    ::testing::Values(std::vector<std::string>{"sim", "FILE", "--steps", "2"},
                      std::vector<std::string>{"render", "FILE", "--out", "OUT/one.png"},
                      std::vector<std::string>{"render", "FILE", "--out", "OUT/frame_%d.png",
                                               "--frames", "3", "--size", "16x16"},
                      std::vector<std::string>{"render", "FILE", "--out", "OUT/sheet.png",
                                               "--sheet", "2x1", "--size", "16x16"}),
    // "sim", "render_one", "render_frame", "render_sheet": the subcommand and its output.
    [](const ::testing::TestParamInfo<std::vector<std::string>>& info) {
        std::string name = info.param[0];
        if (info.param.size() > 3 && info.param[3].starts_with("OUT/")) {
            const std::string& out = info.param[3];
            name += "_" + out.substr(4, out.find_first_of("_.", 4) - 4);
        }
        return name;
    });

}  // namespace
}  // namespace mote_tool
