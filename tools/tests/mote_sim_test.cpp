// Runs `mote sim` on small effect files in a temporary folder.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "src/effect/float_text.h"
#include "src/effect/particle_effect.h"
#include "src/effect/particle_system.h"
#include "src/effect/particle_threads.h"
#include "src/effect/timeline.h"
#include "tests/test_files.h"

namespace brinmote {
namespace {

namespace fs = std::filesystem;

// Checks a command-line particle simulator from outside: effect text goes into a temporary folder,
// the program runs through the shell, and its exit status, standard output and standard error come
// back for comparison. Output is one line per step with the live count, then, on request, one line
// per particle still alive after the last step. Expected text is either written out by hand for
// effects simple enough to work out, or rebuilt by stepping the simulation library in the same
// process. Comparisons are of exact text, so a change in step order, particle order or float
// rounding shows up as a failure.
struct SimRun {
    int status = -1;
    std::string out;
    std::string err;
};

class MoteSim : public ::testing::Test {
  protected:
    void SetUp() override { folder = test_files::make_temp_folder("mote_sim_test"); }
    void TearDown() override { fs::remove_all(folder); }

    // Returns the full path as text, ready to be joined with options into the argument string of
    // `sim`.
    std::string write(const std::string& name, const std::string& text) {
        const fs::path path = folder / name;
        test_files::write_text(path, text);
        return path.string();
    }

    // `args` reaches the shell unquoted, so one string carries several words and an empty one runs
    // the subcommand with no arguments. Both streams go to files that the next run overwrites, and
    // they are read only after the process has ended. A process that did not exit normally, such
    // as one killed by a signal, gives status -1.
    SimRun sim(const std::string& args) {
        const fs::path out = folder / "stdout.txt";
        const fs::path err = folder / "stderr.txt";
        const std::string command = std::string(MOTE_EXECUTABLE) + " sim " + args + " >" +
                                    out.string() + " 2>" + err.string();
        const int raw = std::system(command.c_str());
        return SimRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test_files::read_text(out),
                      test_files::read_text(err)};
    }

    fs::path folder;
};

// Entry k stands for step k + 1, as the program counts steps from 1: {3, 0} becomes "1 3" and "2
// 0", each ending in a newline.
std::string count_lines(const std::vector<std::size_t>& live) {
    std::string text;
    for (std::size_t k = 0; k < live.size(); ++k) {
        text += std::to_string(k + 1) + " " + std::to_string(live[k]) + "\n";
    }
    return text;
}

// One particle straight up at 2 units per second, turning at 1 radian per second.
constexpr const char* single_riser =
    "max_particles 10\nloop true\n\n# emit\nburst 1\n\n# life\nlifetime 10\nspeed 2\n\n"
    "# spin\nrate 1\n";

TEST_F(MoteSim, PrintsLiveCountsAndDumpsParticles) {
    const std::string file = write("riser.particle", single_riser);
    const SimRun run = sim(file + " --steps 2 --dt 0.5 --dump");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The particle line is position, velocity, age, lifetime, rotation and spin. Two steps of 0.5
    // s make 1 s, so at 2 units per second y is 2, the age is 1 of 10, and 1 radian per second has
    // turned it by 1.
    EXPECT_EQ(run.out, "1 1\n2 1\n0 2 0 0 2 0 1 10 1 1\n");
}

TEST_F(MoteSim, DefaultsAreSixtyStepsOfOneSixtieth) {
    // One particle per step at 60 per second; the first one has risen by one step's length
    // after the first step.
    const std::string file =
        write("stream.particle",
              "max_particles 1000\nloop true\n# emit\nrate 60\n# life\nlifetime 100\nspeed 1\n");
    const SimRun run = sim(file);
    EXPECT_EQ(run.status, 0);
    std::vector<std::size_t> live(60);
    for (std::size_t k = 0; k < live.size(); ++k) {
        live[k] = k + 1;
    }
    EXPECT_EQ(run.out, count_lines(live));

    const SimRun one = sim(file + " --steps 1 --dump");
    // The particle born in the first step is also moved and aged by that whole step, so both its
    // height and its age read 1/60 as a float.
    EXPECT_EQ(one.out, "1 1\n0 0.016666668 0 0 1 0 0.016666668 100 0 0\n");
}

TEST_F(MoteSim, DumpMatchesTheSimulationInEmitterAndParticleOrder) {
    const std::string text =
        "max_particles 300\nloop true\n\n# emit\nrate 90\nburst 20\nshape cone\nradius 0.2\n"
        "angle 30\n\n# life\nlifetime 0.4 1.2\nspeed 1 3\ngravity 0 -2 0.5\ndrag 0.3\n\n"
        "# spin\nrate -2 2\n";
    const std::string file = write("cone.particle", text);
    const SimRun run = sim(file + " --steps 45 --dt 0.02 --dump");
    ASSERT_EQ(run.status, 0);

    ParticleSystem system;
    system.register_effect("preview", ParticleEffect::parse(text));
    system.spawn("preview", {});
    std::string expected;
    for (int step = 1; step <= 45; ++step) {
        // The step must be the same float that `--dt 0.02` gives, and the count is taken after the
        // update, because line k of the output describes the state once step k is done.
        system.update(0.02f);
        expected += std::to_string(step) + " " +
                    std::to_string(system.emitters[0].emitter.particles.size()) + "\n";
    }
    // With no particle left the dump would be empty, and the comparison would cover the counts
    // alone.
    ASSERT_FALSE(system.emitters[0].emitter.particles.empty());
    for (const Particle& p : system.emitters[0].emitter.particles) {
        // The order of these ten values is the column order of the dump.
        const float values[] = {p.position.x, p.position.y, p.position.z, p.velocity.x,
                                p.velocity.y, p.velocity.z, p.age,        p.lifetime,
                                p.rotation,   p.spin};
        std::string line;
        for (float value : values) {
            // The line is empty only before its first value, so spaces fall between values and
            // none leads or trails.
            line += (line.empty() ? "" : " ") + float_text(value);
        }
        expected += line + "\n";
    }
    EXPECT_EQ(run.out, expected);
}

TEST_F(MoteSim, NonLoopingEffectEndsAndTheDumpIsEmpty) {
    const std::string file = write(
        "puff.particle", "loop false\nduration 0.5\n# emit\nburst 3\n# life\nlifetime 0.75\n");
    const SimRun run = sim(file + " --steps 5 --dt 0.25 --dump");
    EXPECT_EQ(run.status, 0);
    // A particle is gone once its age reaches its lifetime, not a step later: ages run 0.25, 0.5,
    // 0.75, and the third step already counts 0. These step lengths are exact in binary, so no
    // rounding blurs the limit.
    EXPECT_EQ(run.out, count_lines({3, 3, 0, 0, 0}));
}

TEST_F(MoteSim, StepAndTimeOptionsTakeTheFileNumberSyntax) {
    const std::string file = write("riser.particle", single_riser);
    EXPECT_EQ(sim(file + " --steps 0").out, "");
    // Options may come before the file, and `.5` and `+1` are valid numbers. One step of 0.5 s at
    // speed 2 gives height 1.
    EXPECT_EQ(sim("--dump --dt .5 --steps +1 " + file).out, "1 1\n0 1 0 0 2 0 0.5 10 0.5 1\n");
    EXPECT_EQ(sim(file + " --steps 1 --dt 5E-1 --dump").out, "1 1\n0 1 0 0 2 0 0.5 10 0.5 1\n");
    // A later value replaces an earlier one.
    EXPECT_EQ(sim(file + " --steps 3 --steps 1").out, "1 1\n");
}

TEST_F(MoteSim, ExactCasesPrintTheSameForEveryThreadCount) {
    const std::string riser = write("riser.particle", single_riser);
    const std::string stream =
        write("stream.particle",
              "max_particles 1000\nloop true\n# emit\nrate 60\n# life\nlifetime 100\nspeed 1\n");
    for (const char* threads : {"1", "2", "3", "8"}) {
        SCOPED_TRACE(threads);
        const std::string option = std::string(" --threads ") + threads;
        EXPECT_EQ(sim(riser + " --steps 2 --dt 0.5 --dump" + option).out,
                  "1 1\n2 1\n0 2 0 0 2 0 1 10 1 1\n");
        EXPECT_EQ(sim(stream + " --steps 1 --dump" + option).out,
                  "1 1\n0 0.016666668 0 0 1 0 0.016666668 100 0 0\n");
    }
}

// Effects drawn at random with tens of thousands of live particles from the first step on, so
// that the work is shared out, and particles dying every step.
std::string random_crowd(std::mt19937& random) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Takes one draw and scales it to the range: between(-3, 0) with a draw of 0.25 gives -2.25.
    auto between = [&](float low, float high) { return low + (high - low) * unit(random); };
    ParticleEffect effect;
    // All five shapes are built before one is picked, so the same number of draws is used
    // whichever is chosen. Braced lists evaluate left to right, which keeps the sequence
    // repeatable.
    const EmitterShape::Value shapes[] = {
        EmitterShape::Point{},
        EmitterShape::Sphere{between(0.0f, 2.0f)},
        EmitterShape::Cone{between(0.0f, 1.0f), between(0.0f, 90.0f)},
        EmitterShape::Box{{between(0.0f, 2.0f), between(0.0f, 2.0f), between(0.0f, 2.0f)}},
        EmitterShape::Ring{between(0.0f, 2.0f)},
    };
    effect.shape.value = shapes[random() % std::size(shapes)];
    effect.max_particles = 40000;
    // Gives 17000 to 29999 particles, under the cap of 40000 set above.
    effect.burst = 17000 + static_cast<std::uint32_t>(random() % 13000);
    effect.rate = between(0.0f, 20000.0f);
    effect.looping = random() % 2 == 0;
    effect.duration = between(0.1f, 0.5f);
    effect.lifetime_min = between(0.0f, 0.4f);
    // Drawing the maximum from the minimum upwards keeps the range in order: a minimum of 0.25 and
    // a draw of 0.5 give 1.125. Speed does the same, while the two spin ranges meet at 0.
    effect.lifetime_max = between(effect.lifetime_min, 2.0f);
    effect.speed_min = between(0.0f, 2.0f);
    effect.speed_max = between(effect.speed_min, 5.0f);
    effect.spin_min = between(-3.0f, 0.0f);
    effect.spin_max = between(0.0f, 3.0f);
    effect.gravity = {between(-1.0f, 1.0f), between(-10.0f, 0.0f), 0.0f};
    effect.drag = between(0.0f, 2.0f);
    return to_text(effect);
}

TEST_F(MoteSim, RandomEffectsDumpTheSameForEveryThreadCount) {
    // The fixed seed repeats the same effects on each run, and passing the generator by reference
    // makes the three rounds differ.
    std::mt19937 random(2024);
    for (int k = 0; k < 3; ++k) {
        const std::string text = random_crowd(random);
        SCOPED_TRACE(text);
        const std::string file = write("crowd.particle", text);
        const SimRun one = sim(file + " --steps 20 --dump --threads 1");
        ASSERT_EQ(one.status, 0);
        // "1 LIVE": enough particles after the first step to be shared out.
        ASSERT_GT(std::stoul(one.out.substr(2)), brinmote::k_parallel_from);
        for (const char* threads : {"2", "3", "8"}) {
            const SimRun run = sim(file + " --steps 20 --dump --threads " + threads);
            EXPECT_EQ(run.status, 0);
            // A plain truth check reports just the thread count on failure, where EXPECT_EQ would
            // print both dumps with their thousands of lines.
            EXPECT_TRUE(run.out == one.out) << threads << " threads differ";
        }
    }
}

TEST_F(MoteSim, BadArgumentsAndUnreadableFilesExitWithTwo) {
    const std::string file = write("riser.particle", single_riser);
    // Covers a missing file argument, options without a value, and numbers that are negative,
    // fractional, too large for 64 bits or followed by a unit. Hexadecimal floats are refused
    // although the C library's strtod reads them. Thread counts of 0 and 257 lie outside the
    // accepted range; a second file, a missing file and a folder fail too.
    const std::vector<std::string> bad = {
        "",
        file + " --steps",
        file + " --steps -1",
        file + " --steps 2.5",
        file + " --steps 99999999999999999999999",
        file + " --dt",
        file + " --dt 1s",
        file + " --dt 0x1p-4",
        file + " --bogus",
        file + " --threads",
        file + " --threads 0",
        file + " --threads 257",
        file + " --threads two",
        file + " --threads -2",
        file + " " + file,
        (folder / "missing.particle").string(),
        folder.string(),
    };
    for (const std::string& args : bad) {
        SCOPED_TRACE(args);
        const SimRun run = sim(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(run.err.empty());
        // Exactly one newline means the error is a single line.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

TEST_F(MoteSim, HelpDescribesTheSubcommand) {
    const SimRun run = sim("--help");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("mote sim FILE [--steps N] [--dt S] [--dump]"), std::string::npos);
}

// A file of layers: the dump names each particle's layer first, `--layers` adds the count of
// each layer, and a layer's particles are what the layer alone gives.
TEST_F(MoteSim, LayersAreNamedInTheDumpAndCountedOnRequest) {
    const std::string riser_layer = std::string("seed 0\n") + single_riser;
    const std::string file =
        write("two.particle", "# layer up\n" + riser_layer +
                                  "# layer late one\ndelay 0.75\nseed 0\noffset 1 0 0\n"
                                  "max_particles 10\n# emit\nburst 2\n# life\nlifetime 10\n");
    const SimRun run = sim(file + " --steps 2 --dt 0.5 --dump --layers");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Counts read step, total, then one column per layer. The second layer starts at 0.75 s, so it
    // has 0 particles after 0.5 s and 2 after 1 s, each aged 0.25. They have no speed and stay at
    // the layer's offset, x = 1. A layer name may contain a space.
    EXPECT_EQ(run.out,
              "1 1 1 0\n2 3 1 2\n"
              "up 0 2 0 0 2 0 1 10 1 1\n"
              "late one 1 0 0 0 0 0 0.25 10 0 0\n"
              "late one 1 0 0 0 0 0 0.25 10 0 0\n");
    // Without --layers the counts are the totals alone; a file without layers is unchanged.
    EXPECT_EQ(sim(file + " --steps 2 --dt 0.5").out, "1 1\n2 3\n");
    const std::string plain = write("riser.particle", single_riser);
    // Without layers in the file, `--layers` still adds one column, equal to the total, and the
    // particle line carries no name.
    EXPECT_EQ(sim(plain + " --steps 2 --dt 0.5 --dump --layers").out,
              "1 1 1\n2 1 1\n0 2 0 0 2 0 1 10 1 1\n");
}

// The moment T of the timeline is what `mote sim` prints after round(T x 60) steps: a seek
// back through a snapshot, a prewarmed layer and a delayed one included.
TEST_F(MoteSim, ASeekToAMomentIsTheDumpAfterItsSteps) {
    const std::string text =
        "# layer smoke\nprewarm true\n\n# emit\nrate 40\nshape sphere\nradius 0.3\n\n"
        "# life\nlifetime 0.5 2\nspeed 0.2 1\ngravity 0 0.5 0\n\n"
        "# layer sparks\ndelay 0.3\nloop false\nduration 0.5\n\n# emit\nrate 90\nburst 20\n"
        "\n# life\nlifetime 0.2 0.9\nspeed 1 3\ngravity 0 -4 0\ndrag 0.5\n";
    const std::string file = write("moment.particle", text);
    const double moment = 1.29;  // 77.4 steps
    const SimRun run = sim(file + " --steps 77 --dump --threads 3");
    ASSERT_EQ(run.status, 0) << run.err;

    const LayeredEffect effect = LayeredEffect::parse(text);
    ParticleSystem system;
    system.register_effect("preview", effect);
    system.spawn("preview", {});
    ParticleThreads threads(2);
    Timeline timeline = start_timeline(system);
    // Going to step 200 first makes the next seek, to step 77, run backwards; without it only
    // forward stepping would be tested.
    seek(timeline, system, threads, 200);
    seek(timeline, system, threads, steps_at(moment));
    std::string dump;
    for (const ActiveEmitter& running : system.emitters) {
        for (const Particle& p : running.emitter.particles) {
            const float values[] = {p.position.x, p.position.y, p.position.z, p.velocity.x,
                                    p.velocity.y, p.velocity.z, p.age,        p.lifetime,
                                    p.rotation,   p.spin};
            std::string line = effect.layers[running.layer].name;
            for (float value : values) {
                line += " " + float_text(value);
            }
            dump += line + "\n";
        }
    }
    // The sparks must still be present, or the delayed layer would go unchecked. Those of the
    // burst at 0.3 s live at most 0.9 s and are gone by step 77, about 1.28 s, so it is the ones
    // emitted later that count here.
    ASSERT_GT(system.live_particles("preview", 1), 0u);
    // The counts are bare numbers, so the first line starting with the first layer's name opens
    // the dump. The search includes the newline before it, and the + 1 below skips that.
    const std::size_t counts_end = run.out.find("\nsmoke ");
    ASSERT_NE(counts_end, std::string::npos) << run.out;
    EXPECT_EQ(run.out.substr(counts_end + 1), dump);
}

}  // namespace
}  // namespace brinmote
