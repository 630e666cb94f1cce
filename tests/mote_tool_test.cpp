// Runs the `mote` executable on real files in a temporary folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace mote_tool_test {
namespace {

namespace fs = std::filesystem;

// Runs the built command-line tool through the shell, one process per call, on files in a folder
// made afresh for each test. `write` puts the input files there, `mote` runs one command line and
// returns its exit status with standard output and standard error kept apart, and `read` fetches
// file contents for comparison. Several tests share `messy` and its canonical form, so a file can
// be seen to be rewritten, reported or left alone. The expected statuses are 0 for success, 1 for
// findings and 2 for usage or read errors.
struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

class MoteTool : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name together keep test processes running side by side out
        // of each other's folders.
        folder = fs::temp_directory_path() /
                 ("mote_tool_test_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same process id may have left, since the backup
        // test counts every file below `data`.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // `fmt -i` keeps backups in the per-user data folder; keep them out of the real one.
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path write(const std::string& name, const std::string& text) {
        const fs::path path = folder / name;
        // The temporary stream closes at the end of this statement, so the text is on file before
        // the tool starts. Binary mode keeps the `\r\n` endings as given.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    static std::string read(const fs::path& path) {
        // A file that cannot be opened reads as an empty string, not as an error.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // `args` goes to the shell unquoted, so spaces separate arguments and the paths in it must not
    // contain any.
    Result mote(const std::string& args) {
        const fs::path out = folder / "stdout.txt";
        const fs::path err = folder / "stderr.txt";
        const std::string command =
            std::string(MOTE_EXECUTABLE) + " " + args + " >" + out.string() + " 2>" + err.string();
        const int raw = std::system(command.c_str());
        // `std::system` returns a wait status that has to be unpacked; -1 stands for a shell that
        // did not exit normally. Both output files are read here, before they are removed below.
        Result run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read(out), read(err)};
        fs::remove(out);
        fs::remove(err);
        return run;
    }

    fs::path folder;
};

// Differs from the canonical form in line endings, in spacing and in `5.0`, which is written back
// as `5`. Keys it leaves out, such as `duration`, come back with their defaults.
const std::string messy = "loop  false\r\n# emit\r\nrate 5.0\r\n";
const std::string canonical_of_messy =
    "texture \nblend alpha\nmax_particles 256\nloop false\nduration 1\n\n# emit\nrate 5\n"
    "shape point\n\n# life\nlifetime 1 1\nspeed 0 0\ngravity 0 0 0\ndrag 0\n\n# size\n"
    "curve 0:0.2\n\n# color\ngradient 0:#ffffffff\n\n# spin\nrate 0 0\n";

TEST_F(MoteTool, FmtPrintsCanonicalText) {
    const fs::path a = write("a.particle", messy);
    const Result run = mote("fmt " + a.string());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, canonical_of_messy);
    EXPECT_EQ(read(a), messy);  // printing leaves the file alone
}

TEST_F(MoteTool, FmtInPlaceRewritesAtomicallyAndKeepsPermissions) {
    const fs::path a = write("a.particle", messy);
    const fs::path b = write("b.particle", canonical_of_messy);
    ::chmod(a.c_str(), 0600);
    // One file needs rewriting and the other is already canonical, so a single run shows both
    // outcomes. The mode 0600 set before it would be lost if the replacement file simply took
    // default permissions.
    const Result run = mote("fmt -i " + a.string() + " " + b.string());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(read(a), canonical_of_messy);
    EXPECT_EQ(read(b), canonical_of_messy);
    EXPECT_FALSE(fs::exists(folder / "a.particle.new"));
    EXPECT_EQ(fs::status(a).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // The rewritten file's previous contents are its backup; the unchanged file has none.
    std::vector<fs::path> backups;
    // The search is recursive, so the test does not depend on how the folders below `data` are
    // named.
    for (const auto& entry : fs::recursive_directory_iterator(folder / "data")) {
        if (entry.is_regular_file()) {
            backups.push_back(entry.path());
        }
    }
    // Stops the test here on a wrong count, because `backups[0]` is read next.
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(backups[0].filename(), "a.particle.1");
    EXPECT_EQ(read(backups[0]), messy);
}

TEST_F(MoteTool, FmtCheckNamesFilesThatDiffer) {
    const fs::path a = write("a.particle", messy);
    const fs::path b = write("b.particle", canonical_of_messy);
    Result run = mote("fmt --check " + a.string() + " " + b.string());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, a.string() + "\n");
    EXPECT_EQ(read(a), messy);
    run = mote("fmt --check " + b.string());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
}

TEST_F(MoteTool, InvalidUtf8FormatsAsTheDefaultEffect) {
    // The byte 0xff cannot occur in UTF-8. It comes after a readable `loop false`, which must not
    // survive either.
    const fs::path a = write("a.particle", "loop false\n\xff\n");
    const Result run = mote("fmt " + a.string());
    EXPECT_EQ(run.status, 0);
    // The positions agree when the first `loop` in the output starts the line `loop true`, the
    // default value.
    EXPECT_EQ(run.out.find("loop true\n"), run.out.find("loop"));
}

TEST_F(MoteTool, MissingFileIsOneErrorLineAndTheOthersAreStillDone) {
    const fs::path a = write("a.particle", messy);
    const fs::path missing = folder / "missing.particle";
    // The missing file is named first, so the output for `a` proves that the run went on after the
    // error.
    Result run = mote("fmt " + missing.string() + " " + a.string());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, canonical_of_messy);
    EXPECT_EQ(run.err, missing.string() + ": could not read file: No such file or directory\n");

    // A folder fails with a different reason than a missing file, and the file after it is still
    // rewritten.
    run = mote("fmt -i " + folder.string() + " " + a.string());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, folder.string() + ": could not read file: Is a directory\n");
    EXPECT_EQ(read(a), canonical_of_messy);

    run = mote("lint " + missing.string());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(missing.string() + ": could not read file"), std::string::npos);
}

TEST_F(MoteTool, LintReportsFileAndLine) {
    const fs::path a = write("a.particle", "# emit\nrate fast\n\n# Emit\n");
    const fs::path clean = write("clean.particle", canonical_of_messy);
    Result run = mote("lint " + a.string() + " " + clean.string());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, a.string() + ":2: invalid number 'fast' for 'rate', using 0\n" + a.string() +
                           ":4: unknown section 'Emit', ignored\n");
    run = mote("lint " + clean.string());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
}

TEST_F(MoteTool, HelpAndUsage) {
    for (const char* args : {"--help", "fmt --help", "lint --help"}) {
        const Result run = mote(args);
        EXPECT_EQ(run.status, 0) << args;
        EXPECT_NE(run.out.find("usage: mote"), std::string::npos) << args;
    }
    EXPECT_NE(mote("--help").out.find("lint"), std::string::npos);
    // Each of these is a usage error: no command, an unknown command, no file, two modes that
    // exclude each other, and an unknown option.
    EXPECT_EQ(mote("").status, 2);
    EXPECT_EQ(mote("frobnicate").status, 2);
    EXPECT_EQ(mote("fmt").status, 2);
    EXPECT_EQ(mote("fmt -i --check x").status, 2);
    EXPECT_EQ(mote("fmt --bogus x").status, 2);
}

TEST_F(MoteTool, SimAndRenderTakeOnlyFiniteStepsFromATenThousandthToTenSeconds) {
    const fs::path file = write("a.particle", messy);
    const std::string out = (folder / "out.png").string();
    const std::string sim = "sim " + file.string() + " --steps 1 --dt ";
    const std::string render = "render " + file.string() + " --out " + out + " --dt ";
    for (const std::string& command : {sim, render}) {
        // 0.00009 and 10.01 lie just outside the bounds, `-0` compares equal to zero, and 1e39 is
        // beyond the range of a float.
        for (const char* dt : {"-1", "0", "-0", "nan", "inf", "-inf", "1e-10", "0.00009", "10.01",
                               "1e8", "3e9", "1e39"}) {
            SCOPED_TRACE(command + dt);
            const Result run = mote(command + dt);
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_NE(run.err.find("--dt must be a number of seconds from 0.0001 to 10"),
                      std::string::npos)
                << run.err;
            // A refused step must not leave an image behind; `out` is the same path for all the
            // cases.
            EXPECT_FALSE(fs::exists(out));
        }
    }
    // The bounds themselves are steps like any other.
    const fs::path stream = write("stream.particle", "# emit\nrate 5\n# life\nlifetime 100\n");
    const std::string stream_sim = "sim " + stream.string() + " --steps 1 --dt ";
    // At rate 5, one step of 0.0001 s yields 0.0005 of a particle, so none appears. One step of 10
    // s yields 5 * 10 = 50, and the lifetime of 100 outlasts it.
    EXPECT_EQ(mote(stream_sim + "0.0001").out, "1 0\n");
    EXPECT_EQ(mote(stream_sim + "10").out, "1 50\n");
}

}  // namespace
}  // namespace mote_tool_test
