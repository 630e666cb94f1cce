# Editor application: the editor record, the preview arithmetic and (on the headless device) the
# editor with its preview.
mote_add_test(editor_test SOURCES editor_test.cpp LIBS brinmote_editor)
mote_add_test(history_test SOURCES history_test.cpp LIBS brinmote_editor)
mote_add_test(preview_math_test SOURCES preview_math_test.cpp LIBS brinmote_editor)
mote_add_test(preview_budget_test SOURCES preview_budget_test.cpp LIBS brinmote_editor)
mote_add_test(editor_app_test SOURCES editor_app_test.cpp LIBS brinmote_editor gui editor_panels
              LABELS gpu)
# Replaces the global operator new, so it gets an executable of its own.
mote_add_test(preview_out_of_memory_test SOURCES preview_out_of_memory_test.cpp refusing_allocator.cpp
              LIBS brinmote_editor LABELS gpu)
mote_add_test(preview_resolution_test SOURCES preview_resolution_test.cpp LIBS brinmote_editor)
mote_add_test(live_sizes_test SOURCES live_sizes_test.cpp LIBS brinmote_editor)
mote_add_test(playback_test SOURCES playback_test.cpp LIBS brinmote_editor)
mote_add_test(live_figures_test SOURCES live_figures_test.cpp LIBS brinmote_editor)
mote_add_test(preview_pass_reuse_test SOURCES preview_pass_reuse_test.cpp LIBS brinmote_editor
              LABELS gpu)
# `mote render` against the preview: the command-line tool runs as a program of its own.
mote_add_test(render_step_test SOURCES render_step_test.cpp LIBS brinmote_editor image_files
              LABELS gpu)
target_compile_definitions(render_step_test PRIVATE MOTE_EXECUTABLE="$<TARGET_FILE:mote>")
add_dependencies(render_step_test mote)
mote_add_test(played_layers_test SOURCES played_layers_test.cpp LIBS brinmote_editor)
