/*
 * Decides what a window does with each surface status, and limits how often a lost surface is
 * recreated. next_surface_step only advises, so the caller must pass each attempt's outcome to
 * note_recreation, or the retry interval never takes effect. A drawable frame resets both the
 * interval and the reported flag.
 */
#include "gpu/surface_recovery.h"

namespace gpu {

SurfaceStep next_surface_step(SurfaceRecovery& recovery, WGPUSurfaceGetCurrentTextureStatus status,
                              SurfaceRecovery::Clock::time_point now) {
    switch (status) {
        case WGPUSurfaceGetCurrentTextureStatus_SuccessOptimal:
        case WGPUSurfaceGetCurrentTextureStatus_SuccessSuboptimal:
            recovery = {};
            return SurfaceStep::draw;
        case WGPUSurfaceGetCurrentTextureStatus_Outdated:
            return SurfaceStep::reconfigure;
        case WGPUSurfaceGetCurrentTextureStatus_Lost:
        case WGPUSurfaceGetCurrentTextureStatus_Error:
            if (recovery.last_attempt &&
                now - *recovery.last_attempt < SurfaceRecovery::retry_interval) {
                return SurfaceStep::skip;
            }
            return SurfaceStep::recreate;
        default:
            return SurfaceStep::skip;  // a timeout: the next frame asks again
    }
}

bool note_recreation(SurfaceRecovery& recovery, bool succeeded,
                     SurfaceRecovery::Clock::time_point now) {
    // Successful attempts count too, so a surface lost again at once still waits.
    recovery.last_attempt = now;
    if (succeeded || recovery.reported) {
        return false;
    }
    recovery.reported = true;
    return true;
}

}  // namespace gpu
