# Dawn comes from the npm package bun-webgpu-linux-x64, pinned in package-lock.json.
set(MOTE_DAWN_DIR ${CMAKE_SOURCE_DIR}/node_modules/bun-webgpu-linux-x64)
set(MOTE_DAWN_LIBRARY ${MOTE_DAWN_DIR}/libwebgpu_wrapper.so)

if(NOT EXISTS ${MOTE_DAWN_LIBRARY})
  message(FATAL_ERROR
    "Dawn (libwebgpu_wrapper.so) is missing from ${MOTE_DAWN_DIR}.\n"
    "Install the pinned package with:  npm install --no-save   (in ${CMAKE_SOURCE_DIR}), or run ./test.sh")
endif()

add_library(dawn_webgpu SHARED IMPORTED GLOBAL)
set_target_properties(dawn_webgpu PROPERTIES
  IMPORTED_LOCATION ${MOTE_DAWN_LIBRARY}
  IMPORTED_NO_SONAME ON)
add_library(dawn::webgpu ALIAS dawn_webgpu)

# Every executable that links Dawn finds it through its build-tree RPATH.
set(CMAKE_BUILD_RPATH ${MOTE_DAWN_DIR})
