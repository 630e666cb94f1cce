/*
 * Checks how an effect's layers are soloed, muted and edited while they play. played_effect turns
 * the edited effect and the soloed names into the effect to run, and follow_layers moves a running
 * spawn from the old layers to the new ones. The tests build a three-layer effect, register and
 * spawn it as "preview", step the particle system, change the layers and step again. Particles are
 * then looked up by layer name, because a layer's index can change under a running emitter.
 */
#include "editor/src/app/played_layers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "src/effect/layered_effect.h"
#include "src/effect/particle_system.h"

namespace {

using brinmote::LayeredEffect;
using brinmote_editor::follow_layers;
using brinmote_editor::played_effect;

// Layers "a", "b", "c" of a steady spray each, with seeds of their names.
LayeredEffect three_layers() {
    // Only b and c have an offset, 1 and -1 along x, so a layer that took over the wrong offset
    // shows up in the positions.
    const std::string body = "loop true\n# emit\nrate 50\n# life\nlifetime 1 1\nspeed 1 3\n";
    return brinmote::normalised(LayeredEffect::parse("# layer a\n" + body +
                                                     "\n# layer b\noffset 1 0 0\n" + body +
                                                     "\n# layer c\noffset -1 0 0\n" + body));
}

// The particle positions of the emitter running layer `name` of the preview.
std::vector<float> particles_of(const brinmote::ParticleSystem& system, const std::string& name) {
    const LayeredEffect& effect = system.effects.at("preview");
    std::vector<float> out;
    for (const brinmote::ActiveEmitter& running : system.emitters) {
        // The emitter stores an index into the registered layers, so it is bounds-checked before
        // use. Matching by name lets runs with different orders be compared: once "a" is removed,
        // "b" is layer 0 there but still layer 1 in the reference.
        if (running.layer < effect.layers.size() && effect.layers[running.layer].name == name) {
            for (const brinmote::Particle& particle : running.emitter.particles) {
                out.insert(out.end(),
                           {particle.position.x, particle.position.y, particle.position.z});
            }
        }
    }
    return out;
}

void run(brinmote::ParticleSystem& system, int steps) {
    for (int i = 0; i < steps; ++i) {
        system.update(1.0f / 60.0f);
    }
}

TEST(PlayedEffect, SoloMutesTheOtherLayersInPlaceAndLeavesSeedsAlone) {
    LayeredEffect effect = three_layers();
    effect.layers[2].enabled = false;
    EXPECT_EQ(played_effect(effect, {}), effect);
    // A soloed name can outlive its layer, for example after a rename; it must not mute everything
    // else.
    EXPECT_EQ(played_effect(effect, {"gone"}), effect) << "a solo of no layer solos nothing";

    const LayeredEffect solo = played_effect(effect, {"b"});
    // Muted layers stay in the list, so the indices that running emitters hold still point at the
    // same layers.
    ASSERT_EQ(solo.layers.size(), 3u);
    EXPECT_FALSE(solo.layers[0].enabled);
    EXPECT_TRUE(solo.layers[1].enabled);
    EXPECT_FALSE(solo.layers[2].enabled);
    EXPECT_FALSE(played_effect(effect, {"c"}).layers[2].enabled) << "a muted layer stays muted";
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(solo.layers[i].seed, effect.layers[i].seed);
        EXPECT_EQ(solo.layers[i].name, effect.layers[i].name);
    }
}

// Each case changes the layers while they play; every layer that stays keeps its particles
// exactly as in a run where nothing changed.
TEST(FollowLayers, OtherLayersKeepTheirParticlesWhateverHappensToOne) {
    struct Case {
        const char* name;
        std::vector<std::string> soloed;
        std::function<void(LayeredEffect&)> change;
        // Layers whose particles must match the reference bit for bit; the muted, removed, renamed
        // or edited one is left out.
        std::vector<std::string> kept;
    };
    const std::vector<Case> cases = {
        {"mute a", {}, [](LayeredEffect& e) { e.layers[0].enabled = false; }, {"b", "c"}},
        {"solo c", {"c"}, [](LayeredEffect&) {}, {"c"}},
        {"remove a", {}, [](LayeredEffect& e) { e.layers.erase(e.layers.begin()); }, {"b", "c"}},
        {"swap a and c",
         {},
         [](LayeredEffect& e) { std::swap(e.layers[0], e.layers[2]); },
         {"a", "b", "c"}},
        {"rename b", {}, [](LayeredEffect& e) { e.layers[1].name = "smoke"; }, {"a", "c"}},
        {"edit b", {}, [](LayeredEffect& e) { e.layers[1].emitter.rate = 200.0f; }, {"a", "c"}},
    };
    for (const Case& c : cases) {
        brinmote::ParticleSystem reference;
        brinmote::ParticleSystem changed;
        const LayeredEffect before = three_layers();
        reference.register_effect("preview", before);
        changed.register_effect("preview", before);
        const std::uint64_t id = reference.spawn("preview", {});
        // follow_layers is given one id for the changed system, so both systems have to hand out
        // the same one.
        ASSERT_EQ(changed.spawn("preview", {}), id);
        run(reference, 30);
        run(changed, 30);

        LayeredEffect after = before;
        c.change(after);
        // The fourth argument is the effect as registered so far, the fifth the one to play from
        // now on, with the solo already applied.
        follow_layers(changed, "preview", id, before, played_effect(after, c.soloed));
        run(reference, 30);
        run(changed, 30);
        for (const std::string& name : c.kept) {
            const std::vector<float> kept = particles_of(changed, name);
            // A layer that is not found yields an empty list, and two empty lists would compare
            // equal, so there must be particles first.
            EXPECT_FALSE(kept.empty()) << c.name << ": " << name;
            EXPECT_EQ(kept, particles_of(reference, name)) << c.name << ": " << name;
        }
        // A layer that stopped playing keeps no emitter and no particles.
        const LayeredEffect& played = changed.effects.at("preview");
        for (const brinmote::ActiveEmitter& running : changed.emitters) {
            // Has to be an ASSERT, since the next line indexes the layers with this value.
            ASSERT_LT(running.layer, played.layers.size()) << c.name;
            EXPECT_TRUE(played.layers[running.layer].enabled) << c.name;
        }
    }
}

TEST(FollowLayers, ALayerThatStartsPlayingStartsAtOnceUnderTheSameSpawn) {
    brinmote::ParticleSystem system;
    LayeredEffect before = three_layers();
    before.layers[1].enabled = false;
    system.register_effect("preview", before);
    const std::uint64_t id = system.spawn("preview", {2.0f, 0.0f, 0.0f});
    run(system, 10);
    const std::vector<float> a = particles_of(system, "a");

    LayeredEffect after = before;
    after.layers[1].enabled = true;
    // The copy gets its own name and seed so that it counts as a new layer, not as a second "a".
    brinmote::EffectLayer added = after.layers[0];
    added.name = "new";
    added.seed = 99;
    after.layers.push_back(added);
    follow_layers(system, "preview", id, before, after);
    EXPECT_EQ(system.effects.count("preview"), 1u);
    EXPECT_EQ(system.effects.size(), 1u) << "no helper registration is left behind";
    for (const brinmote::ActiveEmitter& running : system.emitters) {
        EXPECT_EQ(running.id, id);
        EXPECT_EQ(running.name, "preview");
    }
    // Compared before any further step: following the layers must not itself move, add or drop a
    // particle of "a".
    EXPECT_EQ(particles_of(system, "a"), a);
    run(system, 10);
    // Index 1 is the re-enabled "b" and index 3 the appended layer. Ten steps at rate 50 are time
    // for about eight particles each.
    EXPECT_GT(system.live_particles("preview", 1), 0u);
    EXPECT_GT(system.live_particles("preview", 3), 0u);
    system.set_emitter_motion(id, {5.0f, 0.0f, 0.0f}, {});
    for (const brinmote::ActiveEmitter& running : system.emitters) {
        // Motion set by id must reach the late starters too, each with its layer's offset added:
        // "b" ends at 5 + 1 = 6, "c" at 5 - 1 = 4.
        EXPECT_EQ(running.position.x, 5.0f + after.layers[running.layer].offset.x);
    }
}

}  // namespace
