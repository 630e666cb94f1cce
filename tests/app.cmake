# Editor application: the editor record, the preview arithmetic and (on the headless device) the
# editor with its preview.
mote_add_test(editor_test SOURCES editor/src/app/tests/editor_test.cpp LIBS brinmote_editor)
mote_add_test(file_commands_test SOURCES editor/src/app/tests/file_commands_test.cpp LIBS brinmote_editor)
# The file chooser: the desktop's dialog (a fake portal on a bus of the test's own) and the
# built-in dialog in its place.
mote_add_test(file_chooser_test
              SOURCES editor/src/app/tests/file_chooser_test.cpp file_portal/tests/fake_portal.cpp
                      file_portal/tests/private_bus.cpp
              LIBS brinmote_editor file_portal_internals PkgConfig::GIO LABELS dbus)
mote_add_test(recent_files_test SOURCES editor/src/app/tests/recent_files_test.cpp LIBS brinmote_editor)
mote_add_test(drop_test SOURCES editor/src/app/tests/drop_test.cpp LIBS brinmote_editor)
mote_add_test(history_test SOURCES editor/src/app/tests/history_test.cpp LIBS brinmote_editor)
mote_add_test(preview_math_test SOURCES editor/src/app/tests/preview_math_test.cpp LIBS brinmote_editor)
mote_add_test(preview_budget_test SOURCES editor/src/app/tests/preview_budget_test.cpp LIBS brinmote_editor)
mote_add_test(preview_cadence_test SOURCES editor/src/app/tests/preview_cadence_test.cpp LIBS brinmote_editor)
mote_add_test(editor_app_test SOURCES editor/src/app/tests/editor_app_test.cpp LIBS brinmote_editor gui editor_panels
              LABELS gpu)
# Replaces the global operator new, so it gets an executable of its own.
mote_add_test(preview_out_of_memory_test SOURCES editor/src/app/tests/preview_out_of_memory_test.cpp tests/refusing_allocator.cpp
              LIBS brinmote_editor LABELS gpu)
mote_add_test(preview_resolution_test SOURCES editor/src/app/tests/preview_resolution_test.cpp LIBS brinmote_editor)
mote_add_test(live_sizes_test SOURCES editor/src/app/tests/live_sizes_test.cpp LIBS brinmote_editor)
mote_add_test(playback_test SOURCES editor/src/app/tests/playback_test.cpp LIBS brinmote_editor)
mote_add_test(live_figures_test SOURCES editor/src/app/tests/live_figures_test.cpp LIBS brinmote_editor)
mote_add_test(pass_reuse_test SOURCES editor/src/app/tests/pass_reuse_test.cpp LIBS brinmote_editor
              LABELS gpu)
# A slow preview pass drawn in parts over several frames.
mote_add_test(pass_parts_test SOURCES editor/src/app/tests/pass_parts_test.cpp LIBS brinmote_editor
              LABELS gpu)
# `mote render` against the preview: the command-line tool runs as a program of its own.
mote_add_test(mote_render_step_test SOURCES tools/tests/mote_render_step_test.cpp LIBS brinmote_editor image_files
              LABELS gpu)
target_compile_definitions(mote_render_step_test PRIVATE MOTE_EXECUTABLE="$<TARGET_FILE:mote>")
add_dependencies(mote_render_step_test mote)
mote_add_test(played_layers_test SOURCES editor/src/app/tests/played_layers_test.cpp LIBS brinmote_editor)
