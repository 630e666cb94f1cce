// `mote diff` and `mote merge-driver` run as programs, on their own and as git runs them in a
// real repository.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/shell_command.h"
#include "tests/test_files.h"

namespace mote_diff_test {
namespace {

namespace fs = std::filesystem;
using test_files::read_text;
using test_files::write_text;

using Result = shell_command::Result;

// Runs `mote diff` and `mote merge-driver` as child processes and checks their status, their
// output and the files they leave. Some tests call the program directly on files in a temporary
// folder; the others build a git repository there, register the program as diff command and merge
// driver, commit versions of an effect and read what git prints or leaves in the working tree.
// This path goes into the direct command lines and git's configuration alike, so both run the same
// program. Called directly, it gives 0 for no difference or a clean merge, 1 for differences or
// conflicts and 2 for unusable input.
const std::string mote_path = MOTE_EXECUTABLE;

// Two layers as an artist's file might have them: other spellings, lines in another order.
const std::string fire =
    "# layer flames\nblend additive\n# emit\nshape sphere\nradius 0.50\nrate 80.0\n"
    "# size\ncurve 0:0.3 1:0\n# layer sparks\n# emit\nrate 12\n";

class MoteDiff : public ::testing::Test {
  protected:
    void SetUp() override { folder = test_files::make_temp_folder("mote_diff_test"); }
    void TearDown() override { fs::remove_all(folder); }

    // Parent folders are made as needed, and writing a name again replaces the file, which the
    // merge tests use to restore their input.
    fs::path write(const std::string& name, const std::string& text) {
        const fs::path path = folder / name;
        fs::create_directories(path.parent_path());
        write_text(path, text);
        return path;
    }

    // Runs mote; a run that hangs is ended after a minute and shows as status 124.
    Result mote(const std::string& args) { return run("timeout 60 " + mote_path + " " + args); }

    // Runs git in `repo` with none of the user's or the system's settings.
    Result git(const fs::path& repo, const std::string& args) {
        // The variables are set in front of `timeout`, which passes them on to git. HOME points
        // into the test's folder as well, and `cat` as pager keeps git from waiting for a reader.
        // The arguments are parsed by the shell, so a value with spaces needs its own quotes.
        return run("cd " + repo.string() +
                   " && GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1 GIT_PAGER=cat "
                   "HOME=" +
                   folder.string() + " timeout 120 git " + args);
    }

    // A new repository with the effect drivers set up as the README has it.
    fs::path make_repository() {
        const fs::path repo = folder / "repo";
        fs::create_directories(repo);
        // A name and an address are set because commits need them and the user's settings are
        // hidden. The single quotes keep each driver command one value. Git replaces %O, %A and %B
        // by files holding the base, ours and theirs, and takes the merged text from the %A file.
        for (const std::string& setup :
             {std::string("init -q -b main"), std::string("config user.name Tester"),
              std::string("config user.email tester@example.com"),
              "config diff.particle.command '" + mote_path + " diff'",
              "config merge.particle.driver '" + mote_path + " merge-driver %O %A %B'"}) {
            // ASSERT_EQ returns without a value, so it cannot be used in a function that returns a
            // path.
            EXPECT_EQ(git(repo, setup).status, 0) << setup;
        }
        // The attribute ties the file pattern to the two `particle` drivers configured above;
        // without it git would use its own line diff and merge. The first commit takes this file
        // in too.
        write_text(repo / ".gitattributes", "*.particle diff=particle merge=particle\n");
        return repo;
    }

    // `add -A` stages new, changed and deleted files alike. The message stands in single quotes,
    // so it must not contain one. A failed ASSERT ends this helper, not the test that called it.
    void commit(const fs::path& repo, const std::string& message) {
        const Result added = git(repo, "add -A");
        ASSERT_EQ(added.status, 0) << added.err;
        const Result committed = git(repo, "commit -q -m '" + message + "'");
        ASSERT_EQ(committed.status, 0) << committed.err;
    }

    Result run(const std::string& command) { return shell_command::run(command, folder); }

    fs::path folder;
};

TEST_F(MoteDiff, PrintsOneLinePerDifferenceAndExitsOneWhenTheyDiffer) {
    const fs::path a = write("a.particle", fire);
    const fs::path b = write(
        "b.particle",
        "# layer sparks\n# emit\nrate 12\nburst 5\n# layer flames\nblend additive\n# emit\n"
        "rate 120\nshape sphere\nradius 0.5\n# size\ncurve 0:0.3 0.5:0.5 1:0\n# layer smoke\n");
    Result run = mote("diff " + a.string() + " " + b.string());
    EXPECT_EQ(run.status, 1) << run.err;
    // Swapping two layers is told as one move, of flames, and sparks gets no line for it. The
    // radius, 0.50 against 0.5, is equal by value and is not listed either.
    EXPECT_EQ(run.out,
              "layer flames: moved 1 -> 2\n"
              "flames: emit.rate: 80 -> 120\n"
              "flames: size.curve: 0:0.3 1:0 -> 0:0.3 0.5:0.5 1:0\n"
              "+ sparks: emit.burst: 5\n"
              "+ layer smoke\n");
    EXPECT_EQ(run.err, "");

    // The same effect in another spelling is no difference.
    const fs::path respelled = write(
        "respelled.particle",
        "# layer flames\r\n  blend additive\r\n# size\r\ncurve 1:0 0:0.3\r\n# emit\r\nrate 8e1\r\n"
        "shape sphere\r\nradius .5\r\n#emit\r\n## a sub-section is still emit\r\nrate 80\r\n\r\n"
        "# layer sparks\r\n# emit\r\nrate 12.000\r\n");
    // The respelled file has Windows line ends, indentation, curve keys in reverse order, a
    // section opened twice and numbers such as 8e1 for 80 and .5 for 0.50. None of these may count
    // as a difference.
    run = mote("diff " + a.string() + " " + respelled.string());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
}

TEST_F(MoteDiff, AFileThatCannotBeReadIsStatusTwo) {
    const fs::path a = write("a.particle", fire);
    const fs::path fifo = folder / "fifo.particle";
    // Opening a fifo for reading normally waits for a writer. If the program did so, the run would
    // end with status 124 instead of 2.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path sparse = write("sparse.particle", "");
    // This is 67108865 bytes, one more than 64 MiB. Growing an empty file avoids writing that much
    // data.
    fs::resize_file(sparse, 64 * 1024 * 1024 + 1);
    struct Case {
        std::string file;
        std::string reason;
    };
    const Case cases[] = {
        {(folder / "missing.particle").string(), "No such file or directory"},
        {folder.string(), "Is a directory"},
        {fifo.string(), "not a regular file"},
        {sparse.string(), "file too large"},
    };
    for (const Case& c : cases) {
        // The bad file is tried on either side, and the message must name it and not the good one.
        for (const std::string& args : {a.string() + " " + c.file, c.file + " " + a.string()}) {
            const Result run = mote("diff " + args);
            EXPECT_EQ(run.status, 2) << args;
            EXPECT_EQ(run.out, "") << args;
            EXPECT_EQ(run.err, c.file + ": could not read file: " + c.reason + "\n") << args;
        }
        // Ours is written afresh for each case and must come back unchanged, since git would take
        // whatever stands in it as the result of the merge.
        const fs::path ours = write("ours.particle", fire);
        const Result run = mote("merge-driver " + a.string() + " " + ours.string() + " " + c.file);
        EXPECT_EQ(run.status, 2) << c.file;
        EXPECT_EQ(read_text(ours), fire);
    }
}

TEST_F(MoteDiff, ArgumentsThatCannotBeUsedAreStatusTwo) {
    const fs::path a = write("a.particle", fire);
    // Each entry breaks one rule: too few or too many files, a time that is no number, negative or
    // nan, a width of 0, an option without its value, an unknown option, and a merge without its
    // third file.
    for (const std::string& args :
         {"diff " + a.string(), "diff " + a.string() + " " + a.string() + " " + a.string(),
          "diff --frames 1,x " + a.string() + " " + a.string(),
          "diff --frames -1 " + a.string() + " " + a.string(),
          "diff --frames nan " + a.string() + " " + a.string(),
          "diff --size 0x3 " + a.string() + " " + a.string(), std::string("diff --out"),
          "diff --colour " + a.string() + " " + a.string(),
          "merge-driver " + a.string() + " " + a.string()}) {
        const Result run = mote(args);
        EXPECT_EQ(run.status, 2) << args;
        EXPECT_NE(run.err, "") << args;
    }
    for (const std::string subcommand : {"diff", "merge-driver"}) {
        const Result run = mote(subcommand + " --help");
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.out.starts_with("usage: mote " + subcommand)) << run.out;
    }
}

TEST_F(MoteDiff, MergeDriverWritesTheMergeIntoOursAndMarksConflicts) {
    const fs::path base = write("base.particle", fire);
    const fs::path theirs = write("theirs.particle", fire + "# layer smoke\n");
    fs::path ours = write("ours.particle", "# layer flames\n# emit\nrate 90\n# layer sparks\n");
    Result run =
        mote("merge-driver " + base.string() + " " + ours.string() + " " + theirs.string());
    // Status 0 tells git that the merge is complete.
    EXPECT_EQ(run.status, 0) << run.err;
    // Ours rewrote flames and sparks, theirs added smoke.
    const fs::path expected = write(
        "expected.particle", "# layer flames\n# emit\nrate 90\n# layer sparks\n# layer smoke\n");
    // The driver writes canonical text, so the expected effect goes through `mote fmt` before the
    // two are compared.
    EXPECT_EQ(read_text(ours), mote("fmt " + expected.string()).out);

    // The first merge replaced this file with its result, so ours has to be written again.
    ours = write("ours.particle", "# layer flames\n# emit\nrate 90\n# layer sparks\n");
    const fs::path other =
        write("other.particle", "# layer flames\n# emit\nrate 70\n# layer sparks\n");
    run = mote("merge-driver " + base.string() + " " + ours.string() + " " + other.string());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, ours.string() + ": 1 conflict\n");
    // Only the rate stands between the markers; the section line before and the shape line after
    // are outside. Base has a sphere, but both sides dropped the shape line, so the merge agrees
    // on `shape point`, which the canonical text spells out.
    EXPECT_NE(read_text(ours).find("# emit\n<<<<<<< ours\nrate 90\n=======\nrate 70\n"
                                   ">>>>>>> theirs\nshape point\n"),
              std::string::npos)
        << read_text(ours);

    // What does not look like an effect is not merged into its canonical text.
    const std::string letter = "Dear reader,\nthank you for your letter.\n";
    ours = write("ours.particle", letter);
    run = mote("merge-driver " + base.string() + " " + ours.string() + " " + theirs.string());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(ours.string() + ": not merged: "), std::string::npos) << run.err;
    // The refused file keeps its exact bytes, with no markers and no reformatting.
    EXPECT_EQ(read_text(ours), letter);
}

TEST_F(MoteDiff, GitDiffAndLogShowTheDifferencesByMeaning) {
    const fs::path repo = make_repository();
    write_text(repo / "fire.particle", fire);
    commit(repo, "fire");
    // A change of spelling only, and a change of meaning.
    write_text(repo / "fire.particle",
               "# layer flames\nblend additive\n# emit\nshape sphere\n"
               "radius 0.5\nrate 120\n# size\ncurve 0:0.3 1:0\n"
               "# layer sparks\n# emit\nrate 12.0\n");
    Result run = git(repo, "diff");
    // Git takes a nonzero status from an external diff command as a failure of that command. The
    // program must therefore end with 0 when git calls it, even though the same difference gives 1
    // in a direct run.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "diff --mote a/fire.particle b/fire.particle\nflames: emit.rate: 80 -> 120\n");
    commit(repo, "hotter");

    // A new file and a deleted one: the other side is git's /dev/null.
    write_text(repo / "glow.particle", "# emit\nrate 3\n");
    fs::remove(repo / "fire.particle");
    run = git(repo, "add -A");
    // These changes are staged but never committed, so the `log -1` calls below still show the
    // commit "hotter".
    run = git(repo, "diff --cached");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("diff --mote a/fire.particle b/fire.particle\n- layer flames\n"
                           "- layer sparks\n"),
              std::string::npos)
        << run.out;
    // The new effect has no layer line, so its keys are printed without a layer name in front. The
    // header names the file on both sides, not /dev/null.
    EXPECT_NE(run.out.find("diff --mote a/glow.particle b/glow.particle\n+ texture: \"\"\n"),
              std::string::npos)
        << run.out;

    // Unlike `git diff`, `git log` runs external diff commands only when given `--ext-diff`.
    run = git(repo, "log -p --ext-diff -1 --format=%s");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("hotter\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("diff --mote a/fire.particle b/fire.particle\n"
                           "flames: emit.rate: 80 -> 120\n"),
              std::string::npos)
        << run.out;

    // The other setup: git's own line diff over the canonical text.
    ASSERT_EQ(git(repo, "config --unset diff.particle.command").status, 0);
    // With textconv git runs the command on each version and compares the two outputs line by
    // line. `git log` does this without being asked, so `--ext-diff` is left out below.
    ASSERT_EQ(git(repo, "config diff.particle.textconv '" + mote_path + " fmt'").status, 0);
    run = git(repo, "log -p -1 --format=%s");
    EXPECT_EQ(run.status, 0) << run.err;
    // The committed file said `rate 80.0`, so finding `-rate 80` shows that canonical text was
    // compared. The raw spelling `radius 0.50` must not appear for the same reason.
    EXPECT_NE(run.out.find("\n-rate 80\n+rate 120\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("radius 0.50"), std::string::npos) << run.out;
}

TEST_F(MoteDiff, GitDiffOfARenamedEffectNamesBothPaths) {
    const fs::path repo = make_repository();
    write_text(repo / "fire.particle", fire);
    commit(repo, "fire");
    ASSERT_EQ(git(repo, "mv fire.particle campfire.particle").status, 0);
    // One added layer leaves the file similar enough for git to pair it with the old name.
    write_text(repo / "campfire.particle", fire + "# layer smoke\n");
    ASSERT_EQ(git(repo, "add -A").status, 0);
    // `-M` turns on rename detection, so git hands over one pair of files under two names instead
    // of a deletion and an addition.
    const Result run = git(repo, "diff --cached -M");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "diff --mote a/fire.particle b/campfire.particle\n+ layer smoke\n");
}

TEST_F(MoteDiff, GitMergeMergesEffectsByKey) {
    const fs::path repo = make_repository();
    write_text(repo / "fire.particle", fire);
    commit(repo, "fire");
    ASSERT_EQ(git(repo, "checkout -q -b theirs").status, 0);
    // Neighbouring lines changed on both sides: a conflict for a merge by line.
    write_text(repo / "fire.particle",
               "# layer flames\nblend additive\n# emit\nshape sphere\nradius 0.7\nrate 80\n"
               "# size\ncurve 0:0.3 1:0\n# layer sparks\n# emit\nrate 12\n# layer smoke\n");
    commit(repo, "bigger, with smoke");
    ASSERT_EQ(git(repo, "checkout -q main").status, 0);
    write_text(repo / "fire.particle",
               "# layer sparks\n# emit\nrate 12\n# layer flames\nblend additive\n# emit\n"
               "shape sphere\nradius 0.5\nrate 100\n# size\ncurve 0:0.3 1:0\n");
    commit(repo, "sparks under the flames, more flames");

    // A merge commit is made here, and `--no-edit` keeps git from opening an editor for its
    // message.
    Result run = git(repo, "merge -q --no-edit theirs");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // Main gives the layer order and rate 100, the other branch radius 0.7 and the smoke layer.
    // Each value was changed on one side only, so there is no conflict.
    const fs::path expected =
        write("expected.particle",
              "# layer sparks\n# emit\nrate 12\n# layer flames\nblend additive\n# emit\n"
              "shape sphere\nradius 0.7\nrate 100\n# size\ncurve 0:0.3 1:0\n# layer smoke\n");
    EXPECT_EQ(read_text(repo / "fire.particle"), mote("fmt " + expected.string()).out);

    // The same key changed on both sides: git reports the conflict, marked around its line.
    ASSERT_EQ(git(repo, "checkout -q -b other HEAD~2").status, 0);
    // After the merge, HEAD~2 along main is the first commit, "fire". The new branch therefore
    // starts from rate 80, which main changed to 100 and this one changes to 60.
    write_text(repo / "fire.particle",
               "# layer flames\nblend additive\n# emit\nshape sphere\nradius 0.5\nrate 60\n"
               "# size\ncurve 0:0.3 1:0\n# layer sparks\n# emit\nrate 12\n");
    commit(repo, "fewer flames");
    ASSERT_EQ(git(repo, "checkout -q main").status, 0);
    run = git(repo, "merge -q --no-edit other");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.out.find("CONFLICT"), std::string::npos) << run.out << run.err;
    // The markers carry the program's labels, ours and theirs, and not the branch names git would
    // put there.
    EXPECT_NE(read_text(repo / "fire.particle")
                  .find("\n<<<<<<< ours\nrate 100\n=======\nrate 60\n>>>>>>> theirs\n"),
              std::string::npos)
        << read_text(repo / "fire.particle");
    // While the conflict stands, git shows its combined diff; a driver that is handed an
    // unmerged path alone (git's counters set) names it.
    run = git(repo, "diff");
    EXPECT_EQ(run.status, 0) << run.err;
    // The local `run` hides the fixture's method, hence `this->`. A single path without git's
    // counters is a usage error with status 2, as tested above; with them it is an unmerged path
    // and the status is 0.
    run = this->run("cd " + repo.string() + " && GIT_DIFF_PATH_COUNTER=1 GIT_DIFF_PATH_TOTAL=1 " +
                    mote_path + " diff fire.particle");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "* Unmerged path fire.particle\n");
}

}  // namespace
}  // namespace mote_diff_test
