#pragma once

// The headless GPU that a test program's GPU tests share.

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include "gpu/gpu.h"

namespace gpu_test {

// Made on first use and kept until the process ends: making a device is the slow part, and
// Dawn's instance must outlive every test's objects. GPU errors are collected, not printed;
// tests look at them through `errors`.
inline gpu::GpuContext& shared_context() {
    static gpu::GpuContext* const shared = [] {
        auto created = gpu::create_headless_context();
        if (!created) {
            ADD_FAILURE() << "no headless GPU: " << created.error();
            std::abort();
        }
        created->errors->echo = false;
        return new gpu::GpuContext(std::move(*created));
    }();
    return *shared;
}

}  // namespace gpu_test
