# ui: the control panel's widgets, sections and layout, driven headless through real ImGui frames.
foreach(unit ui_widgets ui_list_editors ui_shapes ui_parameter_section ui_file_section
             ui_preview_section ui_build_ui ui_history_controls
             ui_layer_section)
  mote_add_test(${unit}_test SOURCES ${unit}_test.cpp LIBS brinmote_editor editor_panels
                LABELS gui)
endforeach()

# The editor end to end on a private X server, driven with xdotool and read with tesseract
# (skipped where the tools are missing).
find_program(MOTE_XVFB_PROGRAM Xvfb)
if(NOT MOTE_XVFB_PROGRAM)
  set(MOTE_XVFB_PROGRAM "")
endif()
find_package(X11 REQUIRED)
mote_add_test(ui_end_to_end_test SOURCES ui_end_to_end_test.cpp LIBS brinmote_editor X11::X11
              LABELS xvfb)
add_dependencies(ui_end_to_end_test motestudio)
target_compile_definitions(ui_end_to_end_test PRIVATE
  MOTESTUDIO_EXE="$<TARGET_FILE:motestudio>" MOTE_XVFB="${MOTE_XVFB_PROGRAM}")

# The size graph's and colour strip's arithmetic, Copy and Paste of their lines, and where the
# window background goes (no ImGui frames).
foreach(unit graph_math curve_clipboard root_background)
  mote_add_test(${unit}_test SOURCES ${unit}_test.cpp LIBS brinmote_editor LABELS gui)
endforeach()
mote_add_test(ui_lifetime_editors_test SOURCES ui_lifetime_editors_test.cpp
              LIBS brinmote_editor editor_panels LABELS gui)
# The colour strip's pixels, drawn by the GUI renderer on the headless GPU.
mote_add_test(gradient_strip_test SOURCES gradient_strip_test.cpp
              LIBS brinmote_editor editor_panels gui LABELS gui gpu)
mote_add_test(ui_playback_controls_test SOURCES ui_playback_controls_test.cpp
              LIBS brinmote_editor editor_panels LABELS gui)
