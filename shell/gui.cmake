# gui_renderer: our WebGPU renderer for Dear ImGui's draw lists and the paint-callback interface.
# Included by shell/CMakeLists.txt (and by the tests when the shell is not built).
add_library(gui_renderer STATIC
  ${CMAKE_CURRENT_LIST_DIR}/gui_renderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/paint_callback.cpp)
target_include_directories(gui_renderer PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(gui_renderer PUBLIC gpu imgui)
mote_embed(gui_renderer gui_wgsl ${CMAKE_CURRENT_LIST_DIR}/gui.wgsl)
