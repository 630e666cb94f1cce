# GUI: the panel toolkit (headless ImGui frames on the CPU) and the GUI renderer (headless GPU).
mote_add_test(dress_test SOURCES editor_panels/tests/dress_test.cpp LIBS editor_panels LABELS gui)
mote_add_test(side_panel_test SOURCES editor_panels/tests/side_panel_test.cpp LIBS editor_panels LABELS gui)
mote_add_test(gui_renderer_test SOURCES gui/tests/gui_renderer_test.cpp LIBS gui editor_panels
              LABELS gui gpu)
mote_add_test(gui_geometry_test SOURCES gui/tests/gui_geometry_test.cpp LIBS gui LABELS gui)
# The shell's key and text queue (header only).
mote_add_test(key_queue_test SOURCES shell/tests/key_queue_test.cpp LIBS shell_key_queue LABELS gui)
# The same queue delivering a slow frame's input to the real parameter section.
mote_add_test(frame_input_test SOURCES shell/tests/frame_input_test.cpp
              LIBS shell_key_queue brinmote_editor editor_panels LABELS gui)

# The executable itself on a private X server (skipped where Xvfb is missing).
find_program(MOTE_XVFB_PROGRAM Xvfb)
if(NOT MOTE_XVFB_PROGRAM)
  set(MOTE_XVFB_PROGRAM "")
endif()
find_package(X11 REQUIRED)
mote_add_test(motestudio_shell_test SOURCES shell/tests/motestudio_shell_test.cpp LIBS X11::X11
              LABELS gui xvfb)
add_dependencies(motestudio_shell_test motestudio)
target_compile_definitions(motestudio_shell_test PRIVATE
  MOTESTUDIO_EXE="$<TARGET_FILE:motestudio>" MOTE_XVFB="${MOTE_XVFB_PROGRAM}")
