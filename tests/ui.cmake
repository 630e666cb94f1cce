# ui: the control panel's widgets, sections and layout, driven headless through real ImGui frames.
mote_add_test(widgets_test SOURCES editor/src/ui/tests/widgets_test.cpp LIBS brinmote_editor editor_panels
                LABELS gui)
mote_add_test(list_editors_test SOURCES editor/src/ui/tests/list_editors_test.cpp LIBS brinmote_editor editor_panels
                LABELS gui)
mote_add_test(shapes_test SOURCES editor/src/ui/tests/shapes_test.cpp LIBS brinmote_editor editor_panels
                LABELS gui)
mote_add_test(parameter_section_test SOURCES editor/src/ui/tests/parameter_section_test.cpp LIBS brinmote_editor editor_panels
                LABELS gui)
mote_add_test(file_section_test SOURCES editor/src/ui/tests/file_section_test.cpp LIBS brinmote_editor editor_panels
                LABELS gui)
mote_add_test(preview_section_test SOURCES editor/src/ui/tests/preview_section_test.cpp LIBS brinmote_editor editor_panels
                LABELS gui)
mote_add_test(build_ui_test SOURCES editor/src/ui/tests/build_ui_test.cpp LIBS brinmote_editor editor_panels
                LABELS gui)
mote_add_test(history_controls_test SOURCES editor/src/ui/tests/history_controls_test.cpp LIBS brinmote_editor editor_panels
                LABELS gui)
mote_add_test(layer_section_test SOURCES editor/src/ui/tests/layer_section_test.cpp LIBS brinmote_editor editor_panels
                LABELS gui)

# The editor end to end on a private X server, driven with xdotool and read with tesseract
# (skipped where the tools are missing).
find_program(MOTE_XVFB_PROGRAM Xvfb)
if(NOT MOTE_XVFB_PROGRAM)
  set(MOTE_XVFB_PROGRAM "")
endif()
find_package(X11 REQUIRED)
mote_add_test(editor_end_to_end_test
              SOURCES shell/tests/editor_end_to_end_test.cpp file_portal/tests/fake_portal.cpp
                      file_portal/tests/private_bus.cpp
              LIBS brinmote_editor file_portal_internals X11::X11 PkgConfig::GIO
              LABELS xvfb)
add_dependencies(editor_end_to_end_test motestudio)
target_compile_definitions(editor_end_to_end_test PRIVATE
  MOTESTUDIO_EXE="$<TARGET_FILE:motestudio>" MOTE_XVFB="${MOTE_XVFB_PROGRAM}")
# The editor at rest with its preview paused: its CPU time from /proc, and how soon a key or a
# change of its file is answered.
mote_add_test(editor_rest_test SOURCES shell/tests/editor_rest_test.cpp LIBS brinmote_editor X11::X11
              LABELS xvfb SERIAL)
add_dependencies(editor_rest_test motestudio)
target_compile_definitions(editor_rest_test PRIVATE
  MOTESTUDIO_EXE="$<TARGET_FILE:motestudio>" MOTE_XVFB="${MOTE_XVFB_PROGRAM}")

# The size graph's and colour strip's arithmetic, Copy and Paste of their lines, and where the
# window background goes (no ImGui frames).
mote_add_test(graph_math_test SOURCES editor/src/ui/tests/graph_math_test.cpp LIBS brinmote_editor LABELS gui)
mote_add_test(curve_clipboard_test SOURCES editor/src/ui/tests/curve_clipboard_test.cpp LIBS brinmote_editor LABELS gui)
mote_add_test(root_background_test SOURCES editor/src/ui/tests/root_background_test.cpp LIBS brinmote_editor LABELS gui)
mote_add_test(lifetime_editors_test SOURCES editor/src/ui/tests/lifetime_editors_test.cpp
              LIBS brinmote_editor editor_panels LABELS gui)
# The colour strip's pixels, drawn by the GUI renderer on the headless GPU.
mote_add_test(gradient_strip_test SOURCES editor/src/ui/tests/gradient_strip_test.cpp
              LIBS brinmote_editor editor_panels gui LABELS gui gpu)
mote_add_test(playback_controls_test SOURCES editor/src/ui/tests/playback_controls_test.cpp
              LIBS brinmote_editor editor_panels LABELS gui)
# When the editor lets the frame loop rest: real editor frames in a window-less GUI.
mote_add_test(frame_demand_test SOURCES editor/src/ui/tests/frame_demand_test.cpp
              LIBS brinmote_editor editor_panels LABELS gpu)
# The built-in file dialog, driven through its window.
mote_add_test(file_dialog_test SOURCES editor/src/ui/tests/file_dialog_test.cpp LIBS brinmote_editor editor_panels
              LABELS gui)
