#pragma once

// The headless GPU context the benchmarks that draw share: made once, on first use.

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "gpu/device.h"

namespace bench_support {

// Ends the program with the reason when there is no GPU to measure on.
inline gpu::GpuContext& headless_gpu() {
    static gpu::GpuContext shared = [] {
        auto created = gpu::create_headless_context();
        if (!created) {
            std::fprintf(stderr, "no headless GPU: %s\n", created.error().c_str());
            std::exit(1);
        }
        return std::move(*created);
    }();
    return shared;
}

}  // namespace bench_support
