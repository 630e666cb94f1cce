# Particle renderer, its shader, the viewport overlays, the grid sheet and `mote render`.
mote_add_test(circle_texture_test SOURCES src/render/tests/circle_texture_test.cpp LIBS brinmote_render_internals)
mote_add_test(particle_batches_test SOURCES src/render/tests/particle_batches_test.cpp LIBS brinmote_render_internals)
mote_add_test(grid_sheet_test SOURCES editor/src/textures/tests/grid_sheet_test.cpp LIBS preview_scene)
mote_add_test(particle_renderer_test SOURCES src/render/tests/particle_renderer_test.cpp
              LIBS brinmote_render_internals preview_scene LABELS gpu)
mote_add_test(axis_renderer_test SOURCES editor/src/axes/tests/axis_renderer_test.cpp LIBS preview_scene LABELS gpu)
mote_add_test(wind_renderer_test SOURCES editor/src/wind/tests/wind_renderer_test.cpp LIBS preview_scene LABELS gpu)

mote_add_test(mote_render_test SOURCES tools/tests/mote_render_test.cpp LIBS math gpu LABELS gpu)
target_compile_definitions(mote_render_test PRIVATE MOTE_EXECUTABLE="$<TARGET_FILE:mote>")
add_dependencies(mote_render_test mote)
mote_add_test(mote_render_layers_test SOURCES tools/tests/mote_render_layers_test.cpp LIBS brinmote gpu LABELS gpu)
target_compile_definitions(
  mote_render_layers_test PRIVATE MOTE_EXECUTABLE="$<TARGET_FILE:mote>"
                              MOTE_EXAMPLES_DIR="${CMAKE_CURRENT_SOURCE_DIR}/../examples")
add_dependencies(mote_render_layers_test mote)
mote_add_test(mote_render_compare_test SOURCES tools/tests/mote_render_compare_test.cpp LIBS LABELS gpu)
target_compile_definitions(mote_render_compare_test PRIVATE MOTE_EXECUTABLE="$<TARGET_FILE:mote>")
add_dependencies(mote_render_compare_test mote)
# `mote render --time`, `--until-end` and `--loop`, and the framing of what the frames show.
mote_add_test(mote_render_times_test SOURCES tools/tests/mote_render_times_test.cpp LIBS gpu LABELS gpu)
target_compile_definitions(mote_render_times_test PRIVATE MOTE_EXECUTABLE="$<TARGET_FILE:mote>")
add_dependencies(mote_render_times_test mote)

# Replaces the global operator new, so it gets an executable of its own.
mote_add_test(mote_out_of_memory_test SOURCES tools/tests/mote_out_of_memory_test.cpp tests/refusing_allocator.cpp LIBS mote_tools
              LABELS gpu)
mote_add_test(image_texture_test SOURCES editor/src/textures/tests/image_texture_test.cpp LIBS preview_scene LABELS gpu)
mote_add_test(outline_geometry_test SOURCES editor/src/shape_outline/tests/outline_geometry_test.cpp LIBS preview_scene)
mote_add_test(ground_grid_renderer_test SOURCES editor/src/ground_grid/tests/ground_grid_renderer_test.cpp LIBS preview_scene LABELS gpu)
mote_add_test(shape_outline_renderer_test SOURCES editor/src/shape_outline/tests/shape_outline_renderer_test.cpp LIBS preview_scene LABELS gpu)
mote_add_test(orbit_camera_test SOURCES editor/src/scene/tests/orbit_camera_test.cpp LIBS preview_scene)
mote_add_test(projected_framing_test SOURCES editor/src/scene/tests/projected_framing_test.cpp LIBS preview_scene)
mote_add_test(render_options_test SOURCES tools/tests/render_options_test.cpp LIBS mote_tools)
mote_add_test(image_comparison_test SOURCES tools/tests/image_comparison_test.cpp LIBS mote_tools)
mote_add_test(instance_writer_test SOURCES src/render/tests/instance_writer_test.cpp LIBS brinmote_render_internals)

# The examples' looks against their golden images (tests/golden, scripts/update_goldens.sh).
mote_add_test(example_golden_test SOURCES tools/tests/example_golden_test.cpp LIBS LABELS gpu)
target_compile_definitions(
  example_golden_test PRIVATE MOTE_EXECUTABLE="$<TARGET_FILE:mote>"
                              MOTE_EXAMPLES_DIR="${CMAKE_CURRENT_SOURCE_DIR}/../examples"
                              MOTE_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/golden")
add_dependencies(example_golden_test mote)
