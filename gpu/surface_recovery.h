#pragma once
// What a frame does about its surface, from how the request for the next texture went. A lost
// surface (or one the device refuses) is made again rather than skipped forever; while that
// fails the window says so once and tries again at most once a second.

#include <chrono>
#include <optional>

#include "gpu/webgpu.h"

namespace gpu {

enum class SurfaceStep {
    draw,         // the texture was acquired
    reconfigure,  // outdated: configure again with the stored configuration, draw next frame
    recreate,     // lost: make a new surface for the window and configure it
    skip,         // no texture this frame; try again next frame
};

struct SurfaceRecovery {
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration retry_interval = std::chrono::seconds(1);

    std::optional<Clock::time_point> last_attempt;  // of re-creating the surface
    bool reported = false;  // a failed re-creation has been printed since the last drawn frame
};

// The step for a frame whose texture request ended with `status` at `now`. A drawn frame
// closes a recovery: the next loss is tried at once and reported again.
SurfaceStep next_surface_step(SurfaceRecovery& recovery, WGPUSurfaceGetCurrentTextureStatus status,
                              SurfaceRecovery::Clock::time_point now);

// Records an attempt to re-create the surface at `now`; whether to print its failure (only the
// first since the last drawn frame is).
bool note_recreation(SurfaceRecovery& recovery, bool succeeded,
                     SurfaceRecovery::Clock::time_point now);

}  // namespace gpu
