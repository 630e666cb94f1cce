#pragma once
// Conversions between std::string_view and the API's WGPUStringView.

#include <string_view>

#include "gpu/webgpu_structs.h"

namespace gpu {

// A view of `text` for a descriptor label or shader source; `text` must outlive the call.
inline WGPUStringView to_wgpu(std::string_view text) {
    return {text.data(), text.size()};
}

// The text of a string view handed out by Dawn (valid only while Dawn keeps it alive): a null
// view is empty, and WGPU_STRLEN marks NUL-terminated data.
inline std::string_view to_string_view(WGPUStringView view) {
    if (view.data == nullptr) {
        return {};
    }
    if (view.length == WGPU_STRLEN) {
        return std::string_view(view.data);
    }
    return std::string_view(view.data, view.length);
}

}  // namespace gpu
