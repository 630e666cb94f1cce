// Runs the `mote` executable on real files in a temporary folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/image_fixtures.h"
#include "tests/shell_command.h"
#include "tests/test_files.h"

namespace mote_tool_test {
namespace {

namespace fs = std::filesystem;
using test_files::read_text;
using test_files::write_text;

using Result = shell_command::Result;

// Exercises the built `mote` executable through a shell and judges it by what a user would see:
// exit status, standard output, standard error and the files left on disk. Tests write small
// effect files into a temporary folder, run a subcommand on them and compare the results, often
// against the pair `messy` and `canonical_of_messy` below. The statuses expected here are 0 for
// success, 1 for findings or files that differ, and 2 for a refusal, failure or usage error. SetUp
// must point the backup folder into the temporary one before a command runs, since the child
// processes inherit that setting.
class MoteTool : public ::testing::Test {
  protected:
    // The variable is set in the test process itself, so commands started by `run` and by
    // `std::system` both see it. The final argument 1 replaces the value left by the preceding
    // test, whose folder is gone by now.
    void SetUp() override {
        folder = test_files::make_temp_folder("mote_tool_test");
        // `fmt -i` keeps backups in the per-user data folder; keep them out of the real one.
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(folder); }

    // The name may lead into a subfolder, which the tests create first. Tests that loop over
    // inputs reuse one name and rely on the new text replacing the old.
    fs::path write(const std::string& name, const std::string& text) {
        const fs::path path = folder / name;
        write_text(path, text);
        return path;
    }

    // Runs mote; a run that hangs is ended after a minute and shows as status 124.
    Result mote(const std::string& args) {
        // The arguments are pasted into the command unquoted, so the shell splits them at spaces.
        // This lets a test pass several files and options in one string, but each path must be
        // free of spaces and shell characters.
        return run("timeout 60 " + std::string(MOTE_EXECUTABLE) + " " + args);
    }

    // Runs mote as the user "nobody", with backups in a folder of its own.
    Result mote_as_nobody(const std::string& args) {
        // The backup folder must belong to the other user, or that user could not create backups
        // in it. Giving it away needs root, so callers check for root first.
        const fs::path data = folder / "nobody-data";
        fs::create_directories(data);
        EXPECT_EQ(::chown(data.c_str(), 65534, 65534), 0);
        // The assignment in front of the command overrides the value from SetUp for this run
        // alone. `timeout` stays outside `setpriv` and keeps root's rights to end the child, and
        // clearing the groups drops access that root's supplementary groups would still grant.
        return run("XDG_DATA_HOME=" + data.string() +
                   " timeout 60 setpriv --reuid=65534 --regid=65534 --clear-groups " +
                   MOTE_EXECUTABLE + " " + args);
    }

    // Runs a shell command, collecting its output and status.
    Result run(const std::string& command) { return shell_command::run(command, folder); }

    fs::path folder;
};

// Differs from the canonical form in several ways at once: a doubled space, CRLF line ends, the
// number 5.0 and all the keys it leaves out.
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
    EXPECT_EQ(read_text(a), messy);  // printing leaves the file alone
}

TEST_F(MoteTool, FmtInPlaceRewritesAtomicallyAndKeepsPermissions) {
    const fs::path a = write("a.particle", messy);
    const fs::path b = write("b.particle", canonical_of_messy);
    ::chmod(a.c_str(), 0600);
    // One run gets a file that needs rewriting and one that does not, so the backup count below
    // can tell them apart.
    const Result run = mote("fmt -i " + a.string() + " " + b.string());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(read_text(a), canonical_of_messy);
    EXPECT_EQ(read_text(b), canonical_of_messy);
    // A replacement text written under this neighbouring name must have been moved into place or
    // removed by the time mote ends.
    EXPECT_FALSE(fs::exists(folder / "a.particle.new"));
    // 0600 grants less than a newly created file usually gets, so a replacement that did not take
    // over the old mode would show here.
    EXPECT_EQ(fs::status(a).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // The rewritten file's previous contents are its backup; the unchanged file has none.
    std::vector<fs::path> backups;
    // The search goes through all levels because the test does not fix how the backup folder is
    // laid out below the data folder.
    for (const auto& entry : fs::recursive_directory_iterator(folder / "data")) {
        if (entry.is_regular_file()) {
            backups.push_back(entry.path());
        }
    }
    // This has to stop the test on failure, since the next lines index the first element.
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(backups[0].filename(), "a.particle.1");
    EXPECT_EQ(read_text(backups[0]), messy);
}

// The check prints just the paths that would change, one on each line, and signals them by status
// 1. It must not write, so `a` is read again afterwards.
TEST_F(MoteTool, FmtCheckNamesFilesThatDiffer) {
    const fs::path a = write("a.particle", messy);
    const fs::path b = write("b.particle", canonical_of_messy);
    Result run = mote("fmt --check " + a.string() + " " + b.string());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, a.string() + "\n");
    EXPECT_EQ(read_text(a), messy);
    run = mote("fmt --check " + b.string());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
}

// The bad byte stands on the second line, yet the valid `loop false` before it is dropped too: the
// text is ignored as a whole and the default `loop true` comes out.
TEST_F(MoteTool, InvalidUtf8FormatsAsTheDefaultEffect) {
    const fs::path a = write("a.particle", "loop false\n\xff\n");
    const Result run = mote("fmt " + a.string());
    EXPECT_EQ(run.status, 0);
    // Compares where the first `loop` stands with where `loop true` stands. Had `loop false`
    // survived, the second search would still find it while the first found nothing, and the two
    // would differ.
    EXPECT_EQ(run.out.find("loop true\n"), run.out.find("loop"));
}

TEST_F(MoteTool, MissingFileIsOneErrorLineAndTheOthersAreStillDone) {
    const fs::path a = write("a.particle", messy);
    const fs::path missing = folder / "missing.particle";
    // The missing file comes first, so the formatted text of `a` can appear only if mote carries
    // on after an error. The status still reports the failure.
    Result run = mote("fmt " + missing.string() + " " + a.string());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, canonical_of_messy);
    EXPECT_EQ(run.err, missing.string() + ": could not read file: No such file or directory\n");

    // A folder can be named like a file but not read as one. Again the failing path comes first,
    // and `a` must still be rewritten in place.
    run = mote("fmt -i " + folder.string() + " " + a.string());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, folder.string() + ": could not read file: Is a directory\n");
    EXPECT_EQ(read_text(a), canonical_of_messy);

    run = mote("lint " + missing.string());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(missing.string() + ": could not read file"), std::string::npos);
}

TEST_F(MoteTool, FmtInPlaceRefusesAReadOnlyFileUnlessForced) {
    const fs::path a = write("a.particle", messy);
    ::chmod(a.c_str(), 0444);
    // The refusal goes by the file's mode. It is expected of root as well, whom the system itself
    // would not stop from writing a 0444 file.
    Result run = mote("fmt -i " + a.string());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, a.string() + ": could not write file: file is read-only\n");
    EXPECT_EQ(read_text(a), messy);

    // Forcing replaces the contents but must leave the mode at 0444, so the file is just as
    // read-only afterwards.
    run = mote("fmt -i --force " + a.string());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_text(a), canonical_of_messy);
    EXPECT_EQ(fs::status(a).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// As another user, root's 0644 file in a folder everybody may write is read-only: the folder
// would let the rename replace it (and give it to that user), the file's mode does not.
TEST_F(MoteTool, FmtInPlaceRefusesAFileTheUserMayNotWrite) {
    // Both conditions are needed: only root may switch to another user or give files away, and
    // `command -v` returns nonzero where `setpriv` is not installed.
    if (::geteuid() != 0 || std::system("command -v setpriv >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "running mote as another user needs root and setpriv";
    }
    // A build inside a folder only its owner may enter (as `mktemp -d` makes) cannot be run or
    // loaded by another user at all: then there is nothing to check.
    if (const Result probe = mote_as_nobody("fmt --help");
        probe.status == 126 || probe.status == 127) {
        // 126 and 127 are the usual statuses for a command that was found but could not be run and
        // for one that was not found. Skipping here keeps such a build from looking like a wrong
        // answer by mote.
        GTEST_SKIP() << "another user cannot run this build's mote: " << probe.err;
    }
    // Set with `chmod` so that the umask has no say. With write access to the folder the other
    // user could rename a new file over `a`, which is the very route that must stay unused.
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    const fs::path a = write("a.particle", messy);
    ASSERT_EQ(::chmod(a.c_str(), 0644), 0);
    // Unlike in the test with the owner's own 0444 file, `--force` does not help here: both rounds
    // expect the same refusal.
    for (const char* force : {"", "--force "}) {
        const Result run = mote_as_nobody(std::string("fmt -i ") + force + a.string());
        EXPECT_EQ(run.status, 2) << force;
        EXPECT_NE(run.err.find(a.string() + ": could not write file: file is read-only\n"),
                  std::string::npos)
            << force << run.err;
        EXPECT_EQ(read_text(a), messy);
        EXPECT_EQ(fs::status(a).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::others_read);
        // Ownership is the telling sign: a file put in place by a rename would belong to the other
        // user, even with the same text and mode.
        struct stat status {};
        ASSERT_EQ(::stat(a.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, 0u);
    }
}

TEST_F(MoteTool, FmtInPlaceWarnsWhenNoBackupCanBeMade) {
    const fs::path a = write("a.particle", messy);
    // SetUp has named this path as the data folder. A plain file in its place makes creating
    // anything below it fail, for root too.
    write("data", "a plain file where the data folder should be");
    const Result run = mote("fmt -i " + a.string());
    // A missing backup is a warning and not an error: the status stays 0 and the file is rewritten
    // all the same.
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.err.starts_with(a.string() + ": warning: no backup: cannot create the backup "
                                                 "folder "))
        << run.err;
    EXPECT_EQ(read_text(a), canonical_of_messy);
}

// Neither a link to the file nor a link planted at the old temporary name changes where the
// rewritten text goes.
TEST_F(MoteTool, FmtInPlaceWritesWhereALinkLeadsAndNeverThroughAPlantedOne) {
    // Two links are laid out: `link.particle` leads to the real file, and `a.particle.new` beside
    // that file leads to `victim`. Text written by opening the second name would land in `victim`.
    fs::create_directories(folder / "real");
    const fs::path real = write("real/a.particle", messy);
    const fs::path victim = write("victim", "precious");
    fs::create_symlink(real, folder / "link.particle");
    fs::create_symlink(victim, folder / "real" / "a.particle.new");
    const Result run = mote("fmt -i " + (folder / "link.particle").string());
    EXPECT_EQ(run.status, 0) << run.err;
    // The link itself must survive. Renaming the new file over the path as given would turn the
    // link into a regular file and leave the real one with its old text.
    EXPECT_TRUE(fs::is_symlink(folder / "link.particle"));
    EXPECT_EQ(read_text(real), canonical_of_messy);
    EXPECT_FALSE(fs::is_symlink(real));
    EXPECT_EQ(read_text(victim), "precious");
}

// Every subcommand that reads a file refuses at once what would block it or fill memory.
TEST_F(MoteTool, FilesThatAreNotRegularOrTooLargeAreRefusedByEverySubcommand) {
    // Opening a FIFO for reading normally waits until someone opens it for writing, and here
    // nobody does. A subcommand that waited would be ended by the timeout and show 124 instead of
    // 2.
    const fs::path fifo = folder / "fifo.particle";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path sparse = write("sparse.particle", "");
    // Growing the empty file to 64 MiB plus one byte, 67108865 bytes, gives it that size without
    // the test having to write the contents.
    fs::resize_file(sparse, 64 * 1024 * 1024 + 1);
    struct Case {
        std::string file;
        std::string reason;
    };
    // `/dev/zero` never reaches an end, so reading it whole would grow memory until the run was
    // stopped. The folder gets the system's own reason instead of the general one.
    const Case cases[] = {
        {fifo.string(), "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {sparse.string(), "file too large"},
        {folder.string(), "Is a directory"},
    };
    for (const Case& c : cases) {
        // Each of the four paths goes through all five commands, the ones that only report as well
        // as the one that writes.
        for (const std::string command : {"fmt ", "fmt -i ", "fmt --check ", "lint ", "sim "}) {
            const Result run = mote(command + c.file);
            EXPECT_EQ(run.status, 2) << command << c.file;
            EXPECT_NE(run.err.find(c.file + ": could not read file: " + c.reason),
                      std::string::npos)
                << command << c.file << ": " << run.err;
        }
    }
}

// A file given to `fmt -i` by mistake must not become the default effect.
TEST_F(MoteTool, FmtInPlaceRefusesWhatDoesNotLookLikeAnEffectUnlessForced) {
    // The length is given because the bytes contain zeros: built from the literal alone, the
    // string would end after the first 8 bytes. A leading 0x89 cannot start a UTF-8 character,
    // which is what the expected reason rests on.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01", 20);
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // The counts can be followed in the text. The script has three ignored lines, `#!/bin/sh`,
    // `set -e` and `exec`, while `# life` counts on neither side. In the palette `gradient` under
    // `# color` is one known key, against the ignored `import` and `print` lines. In the notes
    // `rate` stands under an unknown section and so is no key.
    const Case cases[] = {
        {"picture.png", png, "not valid UTF-8"},
        {"letter.txt", "Dear reader,\nthank you for your letter.\n",
         "fewer effect keys (0) than lines the effect reader ignores (2)"},
        {"notes.particle", "# notes\nrate 5\n",
         "fewer effect keys (0) than lines the effect reader ignores (2)"},
        // A heading or a comment that happens to name a section does not make an effect.
        {"README.md",
         "# motestudio\n\nAn editor for particle effects.\n\n# life\n\nEach particle lives "
         "for its lifetime.\nSee the examples folder.\n",
         "fewer effect keys (0) than lines the effect reader ignores (4)"},
        {"run.sh", "#!/bin/sh\n# life\nset -e\nexec mote \"$@\"\n",
         "fewer effect keys (0) than lines the effect reader ignores (3)"},
        {"palette.py", "import sys\n# color\ngradient = sys.argv[1]\nprint(gradient)\n",
         "fewer effect keys (1) than lines the effect reader ignores (2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = write(c.name, c.bytes);
        Result run = mote("fmt -i " + file.string());
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, file.string() + ": not rewritten: " + c.reason +
                               " (--force rewrites it anyway)\n");
        EXPECT_EQ(read_text(file), c.bytes);

        run = mote("fmt -i --force " + file.string());
        EXPECT_EQ(run.status, 0) << run.err;
        // The second run reads the file that was just rewritten, so this checks that the forced
        // result is already canonical and formats to itself.
        EXPECT_EQ(read_text(file), mote("fmt " + file.string()).out);
    }
    // Empty text, a single known key and as many known keys as other lines are effects.
    for (const char* text :
         {"", "\n", "# emit\nrate 5\n", "loop maybe\n", "# emit\nrate 5\nrat 6\n"}) {
        // Only fewer keys than ignored lines leads to a refusal, so a tie passes: `rate 5` against
        // `rat 6` is one to one, and empty text is zero to zero. `loop maybe` counts as a known
        // key although its value is bad.
        const fs::path file = write("small.particle", text);
        const Result run = mote("fmt -i " + file.string());
        EXPECT_EQ(run.status, 0) << text << run.err;
        // None of these texts is canonical, so an unchanged file would mean that mote had skipped
        // it without saying so.
        EXPECT_NE(read_text(file), text);
    }
}

// One formatting is final: formatting the output again changes nothing, whatever the input,
// NaN keys and stops of either sign included.
TEST_F(MoteTool, FmtOfItsOwnOutputChangesNothing) {
    // NaN compares false with every number, so stops ordered by a plain comparison could come out
    // differently on the second pass. The other keys add infinities, a negative zero, 1e40, which
    // is beyond a 32-bit float, and malformed stops.
    for (const std::string& text : {
             std::string(
                 "# size\ncurve -nan:1 nan:2 0:3 1e40:4 -0:5 0x1:6 1:2:3 .:1\n# color\n"
                 "gradient 0:#FFF 1:00ff00 0.5:#00ff0080 x:#ffffff inf:ffffffff -inf:#00000000\n"),
             std::string(
                 "# size\ncurve -NaN:1 0:2\n# color\ngradient -nan:#ff0000ff 0:#00ff00ff\n"),
             std::string("# size\ncurve nan:1 -nan:2 -inf:3\n"),
             messy,
         }) {
        // The innermost call stores the raw text, mote formats it, and the output is saved as the
        // input of the second pass.
        const fs::path once =
            write("once.particle", mote("fmt " + write("in.particle", text).string()).out);
        const Result twice = mote("fmt " + once.string());
        EXPECT_EQ(twice.status, 0) << twice.err;
        EXPECT_EQ(twice.out, read_text(once)) << text;
        EXPECT_EQ(mote("fmt --check " + once.string()).status, 0) << text;
    }
}

// Output that cannot be written is an error of its own, never a success or a finding: each
// subcommand flushes standard output and says why it failed.
TEST_F(MoteTool, EverySubcommandReportsOutputItCouldNotWrite) {
    const fs::path a = write("a.particle", messy);
    const fs::path b = write("b.particle", canonical_of_messy);
    // Runs parallel to `args`: entry i names the subcommand that the error message for arguments i
    // must carry. Both arrays must keep the same length and order; the empty name stands for plain
    // `mote`.
    const std::string command_name[] = {"fmt", "fmt", "lint", "sim", "fmt", "lint", "render", ""};
    const std::string args[] = {"fmt " + a.string(),
                                "fmt --check " + a.string(),
                                "lint " + write("bad.particle", "rate fast\n").string(),
                                "sim " + b.string() + " --steps 3",
                                "fmt --help",
                                "lint --help",
                                "render --help",
                                "--help"};
    for (std::size_t i = 0; i < std::size(args); ++i) {
        SCOPED_TRACE(args[i]);
        const fs::path err = folder / "stderr.txt";
        // Every write to `/dev/full` fails with "No space left on device". Buffered output may
        // meet that failure only when it is flushed, so a program that never checks the flush
        // would end as if all were well.
        const std::string command = "timeout 60 " + std::string(MOTE_EXECUTABLE) + " " + args[i] +
                                    " >/dev/full 2>" + err.string();
        const int raw = std::system(command.c_str());
        // The raw value of `std::system` packs the exit status, which has to be unpacked first; a
        // shell ended by a signal gives -1. The `--check` and `lint` runs have something to report
        // and would otherwise end with 1, so 2 must take precedence.
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 2);
        const std::string prefix = command_name[i].empty() ? "mote" : "mote " + command_name[i];
        EXPECT_EQ(read_text(err),
                  prefix + ": could not write standard output: No space left on device\n");
    }
    EXPECT_EQ(read_text(a), messy);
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

// With --strict, a file that `mote fmt` would change is a finding too, on the first line that
// differs; without it, lint is what it was.
TEST_F(MoteTool, LintStrictAlsoWantsTheCanonicalForm) {
    std::string spelled = canonical_of_messy;
    spelled.replace(spelled.find("rate 5\n"), 7, "rate 5.0\n");
    const std::string unfinished = canonical_of_messy.substr(0, canonical_of_messy.size() - 1);
    const std::string with_finding = canonical_of_messy + "speed fast\n";
    const std::string not_utf8 = "rate \xff\n";
    const std::string strict_line = ": not in canonical form ('mote fmt -i' rewrites it)\n";
    struct Case {
        std::string text;
        std::string options;
        int status;
        std::string out;  // each "@" stands for the file's path
    };
    const std::vector<Case> cases = {
        {canonical_of_messy, "", 0, ""},
        {canonical_of_messy, "--strict ", 0, ""},
        {messy, "", 0, ""},
        {messy, "--strict ", 1, "@:1" + strict_line},
        {spelled, "", 0, ""},
        {spelled, "--strict ", 1, "@:8" + strict_line},
        {unfinished, "--strict ", 1, "@:24" + strict_line},
        {canonical_of_messy + "\n", "--strict ", 1, "@:25" + strict_line},
        {with_finding, "", 1, "@:25: unknown key 'speed' in section 'spin'\n"},
        {with_finding, "--strict ", 1,
         "@:25: unknown key 'speed' in section 'spin'\n@:25" + strict_line},
        // Already reported as ignored whole: the canonical form adds nothing.
        {not_utf8, "--strict ", 1, "@:1: not valid UTF-8, the whole file is ignored\n"},
    };
    const fs::path file = folder / "effect.particle";
    for (const Case& c : cases) {
        write_text(file, c.text);
        const Result run = mote("lint " + c.options + file.string());
        std::string out;
        for (char ch : c.out) {
            out += ch == '@' ? file.string() : std::string(1, ch);
        }
        EXPECT_EQ(run.status, c.status) << c.options << c.text;
        EXPECT_EQ(run.out, out) << c.options << c.text;
        EXPECT_EQ(run.err, "") << c.options << c.text;
    }
    // Of several files, only those not in canonical form are named; the others still pass.
    const fs::path clean = write("clean.particle", canonical_of_messy);
    const fs::path untidy = write("untidy.particle", messy);
    const Result run = mote("lint --strict " + clean.string() + " " + untidy.string());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, untidy.string() + ":1" + strict_line);
}

// A file of many bad lines is reported by its first thousand findings and one line for the
// rest, so a large file costs memory of its own size, not gigabytes of messages.
TEST_F(MoteTool, LintShowsAThousandFindingsAndCountsTheRest) {
    std::string text;
    // 2500 bad lines leave 1500 after the first thousand, and the output has 1000 findings plus
    // the closing line, 1001 in all.
    for (int i = 0; i < 2500; ++i) {
        text += "x\n";
    }
    const fs::path many = write("many.particle", text);
    const Result run = mote("lint " + many.string());
    EXPECT_EQ(run.status, 1);
    // The three escaped bytes are the UTF-8 form of the ellipsis character.
    const std::string last = many.string() + ": \xE2\x80\xA6 and 1500 more\n";
    ASSERT_TRUE(run.out.ends_with(last)) << run.out.substr(run.out.size() - 200);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1001);
    EXPECT_NE(run.out.find(many.string() + ":1000: line without a space"), std::string::npos);
    EXPECT_EQ(run.out.find(many.string() + ":1001:"), std::string::npos);
}

// Help that was asked for goes to standard output with status 0. A missing or unknown subcommand,
// no files, an unknown option, or `-i` together with `--check` ends with 2.
TEST_F(MoteTool, HelpAndUsage) {
    for (const char* args : {"--help", "fmt --help", "lint --help"}) {
        const Result run = mote(args);
        EXPECT_EQ(run.status, 0) << args;
        EXPECT_NE(run.out.find("usage: mote"), std::string::npos) << args;
    }
    EXPECT_NE(mote("--help").out.find("lint"), std::string::npos);
    EXPECT_EQ(mote("").status, 2);
    EXPECT_EQ(mote("frobnicate").status, 2);
    EXPECT_EQ(mote("fmt").status, 2);
    EXPECT_EQ(mote("fmt -i --check x").status, 2);
    EXPECT_EQ(mote("fmt --bogus x").status, 2);
}

TEST_F(MoteTool, SimAndRenderTakeOnlyFiniteStepsFromATenThousandthToTenSeconds) {
    const fs::path file = write("a.particle", messy);
    const std::string out = (folder / "out.png").string();
    // Both commands end in `--dt ` so that each value can be appended to them.
    const std::string sim = "sim " + file.string() + " --steps 1 --dt ";
    const std::string render = "render " + file.string() + " --out " + out + " --dt ";
    for (const std::string& command : {sim, render}) {
        // 0.00009 and 10.01 lie just outside the two bounds, and 1e39 is too large for a 32-bit
        // float. NaN needs a check of its own kind, because it is neither below the lower bound
        // nor above the upper one.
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
            // The value must be refused before rendering creates its output file.
            EXPECT_FALSE(fs::exists(out));
        }
    }
    // The bounds themselves are steps like any other.
    const fs::path stream = write("stream.particle", "# emit\nrate 5\n# life\nlifetime 100\n");
    const std::string stream_sim = "sim " + stream.string() + " --steps 1 --dt ";
    EXPECT_EQ(mote(stream_sim + "0.0001").out, "1 0\n");
    EXPECT_EQ(mote(stream_sim + "10").out, "1 50\n");
}

TEST_F(MoteTool, LintReportsATextureFileThatCannotBeDrawn) {
    fs::create_directory(folder / "fx");
    image_fixtures::write_bytes(folder / "fx" / "spark.png",
                                image_fixtures::solid_png(2, 2, {255, 255, 255, 255}));
    // An effect text under an image's name: the file exists, so the report must come from its
    // contents and not from its extension.
    write("fx/notes.png", "texture spark.png\n");
    image_fixtures::write_bytes(folder / "fx" / "huge.png",
                                image_fixtures::png_header_only(10000, 10));
    struct Case {
        const char* text;
        const char* report;  // after "FILE:"
    };
    for (const Case& c : {
             Case{"texture spark.png\n", ""},
             Case{"texture circle\n", ""},
             Case{"texture grid\n", ""},
             Case{"texture\n", ""},
             // After a header the texture is not read, so there is no file to look for.
             Case{"# emit\nrate 5\n\ntexture smoke.png\n",
                  "4: top-level key 'texture' after a section header, ignored\n"},
             Case{"\ntexture smoke.png\n", "2: texture not found: smoke.png\n"},
             Case{"texture notes.png\n# emit\nrate fast\n",
                  "1: not an image: notes.png\n3: invalid number 'fast' for 'rate', using 0\n"},
             Case{"texture huge.png\n", "1: too large: huge.png (10000 × 10 pixels)\n"},
             Case{"texture ../fx/spark.png\n", ""},
         }) {
        // The effect is written beside the images because texture names are looked up from its own
        // folder; `../fx/spark.png` leads out of that folder and back in.
        const fs::path file = write("fx/effect.particle", c.text);
        const Result run = mote("lint " + file.string());
        std::string expected;
        std::string_view report = c.report;
        while (!report.empty()) {
            // Each report line gets the file's path in front. Every line in the table must end
            // with a line break: without one, `find` returns `npos`, adding 1 wraps to 0, and the
            // loop would never advance.
            const std::size_t end = report.find('\n') + 1;
            expected += file.string() + ":" + std::string(report.substr(0, end));
            report.remove_prefix(end);
        }
        EXPECT_EQ(run.out, expected) << c.text;
        EXPECT_EQ(run.status, expected.empty() ? 0 : 1) << c.text;
    }
}

const std::string flames_text =
    "max_particles 50\n# emit\nrate 40\nburst 3\nshape cone\nradius 0.2\n# life\n"
    "lifetime 0.5 1\nspeed 1 2\n";
const std::string smoke_text =
    "texture smoke.png\nblend additive\n# emit\nrate 15\nshape sphere\nradius 0.3\n# life\n"
    "lifetime 1 2\nspeed 0.2 0.5\n";

// The particle lines of `mote sim --dump` whose first field is `layer`, without it.
std::string dump_of_layer(const std::string& out, const std::string& layer) {
    std::string lines;
    for (std::size_t start = 0; start < out.size();) {
        const std::size_t end = out.find('\n', start);
        const std::string line = out.substr(start, end - start);
        if (line.starts_with(layer + " ")) {
            lines += line.substr(layer.size() + 1) + "\n";
        }
        start = end + 1;
    }
    return lines;
}

// The particle lines of a dump of a file without layers: those with ten fields.
std::string dump_lines(const std::string& out) {
    std::string lines;
    for (std::size_t start = 0; start < out.size();) {
        const std::size_t end = out.find('\n', start);
        const std::string line = out.substr(start, end - start);
        if (std::ranges::count(line, ' ') == 9) {
            lines += line + "\n";
        }
        start = end + 1;
    }
    return lines;
}

TEST_F(MoteTool, CombineJoinsFilesSoThatEachLooksAsItDidAlone) {
    const fs::path flames = write("flames.particle", flames_text);
    const fs::path smoke = write("smoke.particle", smoke_text);
    const fs::path fire = folder / "fire.particle";
    Result run = mote("combine " + flames.string() + " " + smoke.string() + " -o " + fire.string());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string combined = read_text(fire);
    EXPECT_TRUE(combined.starts_with("# layer flames\nseed 0\n")) << combined;
    EXPECT_NE(combined.find("\n# layer smoke\nseed 0\ntexture smoke.png\n"), std::string::npos);
    EXPECT_EQ(mote("fmt --check " + fire.string()).status, 0);
    // No `smoke.png` is written here, so lint has a missing texture to report for the smoke layer.
    // The check therefore asks only that nothing is said about flames.
    EXPECT_EQ(mote("lint " + fire.string()).out.find("flames"), std::string::npos);

    // 30 steps of 0.05 are 1.5 seconds, more than the longest flames lifetime of 1, so the
    // comparison also covers particles that die and are replaced.
    const std::string steps = " --steps 30 --dt 0.05 --dump";
    const std::string together = mote("sim " + fire.string() + steps).out;
    for (const auto& [name, file] : {std::pair{"flames", flames}, std::pair{"smoke", smoke}}) {
        const std::string alone = dump_lines(mote("sim " + file.string() + steps).out);
        // Without this, two empty dumps would compare equal and prove nothing.
        ASSERT_FALSE(alone.empty()) << name;
        // The dumps must agree as text, so neither layer's random values may depend on the other
        // layer being present.
        EXPECT_EQ(dump_of_layer(together, name), alone) << name;
    }

    // An existing file is kept unless forced; forced, it is replaced and backed up.
    write_text(fire, "keep me\n");
    run = mote("combine " + flames.string() + " -o " + fire.string());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("already exists"), std::string::npos) << run.err;
    EXPECT_EQ(read_text(fire), "keep me\n");
    run = mote("combine " + flames.string() + " -o " + fire.string() + " --force");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(read_text(fire).starts_with("# layer flames\n"));

    EXPECT_EQ(mote("combine -o " + fire.string()).status, 2);
    EXPECT_EQ(mote("combine " + flames.string()).status, 2);
    // An input that cannot be read must fail the whole command and leave no partly combined file
    // behind.
    EXPECT_EQ(mote("combine " + (folder / "missing.particle").string() + " -o " +
                   (folder / "new.particle").string())
                  .status,
              2);
    EXPECT_FALSE(fs::exists(folder / "new.particle"));
}

TEST_F(MoteTool, SplitWritesOneFileALayerThatCombinesBackToTheSameText) {
    const fs::path flames = write("flames.particle", flames_text);
    const fs::path smoke = write("smoke.particle", smoke_text);
    const fs::path fire = folder / "fire.particle";
    ASSERT_EQ(
        mote("combine " + flames.string() + " " + smoke.string() + " -o " + fire.string()).status,
        0);
    // A layer of its own seed and a delay stays a layer in its file.
    write_text(fire, read_text(fire) + "\n# layer glow\ndelay 0.5\n# emit\nburst 4\n");
    const fs::path parts = folder / "parts";
    Result run = mote("split " + fire.string() + " " + parts.string());
    ASSERT_EQ(run.status, 0) << run.err;
    // The written paths are printed in the order of the layers, each file named after its layer.
    EXPECT_EQ(run.out, (parts / "flames.particle").string() + "\n" +
                           (parts / "smoke.particle").string() + "\n" +
                           (parts / "glow.particle").string() + "\n");
    // Layers on the spawn's own seed in their place need no header: the file is as before.
    EXPECT_EQ(read_text(parts / "flames.particle"), mote("fmt " + flames.string()).out);
    EXPECT_TRUE(read_text(parts / "glow.particle").starts_with("# layer glow\ndelay 0.5\n"));

    const fs::path again = folder / "again.particle";
    ASSERT_EQ(mote("combine " + (parts / "flames.particle").string() + " " +
                   (parts / "smoke.particle").string() + " " + (parts / "glow.particle").string() +
                   " -o " + again.string())
                  .status,
              0);
    // Compared with the formatted text of `fire`, since the glow layer was appended by hand and
    // leaves out most keys.
    EXPECT_EQ(read_text(again), mote("fmt " + fire.string()).out);

    // Nothing is written while any file exists, unless forced.
    write_text(parts / "smoke.particle", "keep me\n");
    // Flames is the first layer and its place is now free, while smoke is taken. If split wrote
    // files as it went, flames would reappear before the clash was noticed, so all targets have to
    // be checked first.
    fs::remove(parts / "flames.particle");
    run = mote("split " + fire.string() + " " + parts.string());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("smoke.particle: already exists"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(parts / "flames.particle"));
    EXPECT_EQ(read_text(parts / "smoke.particle"), "keep me\n");
    EXPECT_EQ(mote("split " + fire.string() + " " + parts.string() + " --force").status, 0);
    EXPECT_NE(read_text(parts / "smoke.particle"), "keep me\n");
    EXPECT_EQ(mote("split " + fire.string()).status, 2);
}

TEST_F(MoteTool, FmtAndLintHandleLayers) {
    // One input gathers the layer mistakes: a key before the first header, two headers without
    // names, a negative delay and a repeated name.
    const fs::path file = write("layers.particle",
                                "rate 3\n# layer\ndelay -1\n# emit\nrate 5\n# layer\n"
                                "# layer a\n# layer a\noffset 1 2 3\n");
    Result run = mote("lint " + file.string());
    EXPECT_EQ(run.status, 1);
    const std::string f = file.string();
    EXPECT_EQ(run.out,
              f + ":1: key 'rate' before the first layer header belongs to no layer, ignored\n" +
                  f + ":2: layer without a name, named 'layer 1'\n" + f +
                  ":3: layer 'layer 1': negative delay '-1', using 0\n" + f +
                  ":6: layer without a name, named 'layer 2'\n" + f +
                  ":8: layer name 'a' is taken, named 'a 2'\n");
    run = mote("fmt " + file.string());
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.starts_with("# layer layer 1\ntexture \n")) << run.out;
    // The offset belongs to the second `a`, so it must follow the header with the new name, the
    // same one that lint announced.
    EXPECT_NE(run.out.find("\n# layer a 2\noffset 1 2 3\n"), std::string::npos) << run.out;
    const fs::path formatted = write("formatted.particle", run.out);
    EXPECT_EQ(mote("fmt --check " + formatted.string()).status, 0);
    // Formatting writes out the repaired names and delay and drops the stray key, so lint has
    // nothing left to say about its output.
    EXPECT_EQ(mote("lint " + formatted.string()).status, 0);
    // A texture that cannot be drawn is reported on its layer's line.
    const fs::path textured =
        write("textured.particle", "# layer a\ntexture circle\n# layer b\ntexture gone.png\n");
    run = mote("lint " + textured.string());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.starts_with(textured.string() + ":4: layer 'b': ")) << run.out;
}

}  // namespace
}  // namespace mote_tool_test
