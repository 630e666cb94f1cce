# GUI: the panel toolkit (headless ImGui frames on the CPU) and the GUI renderer (headless GPU).
if(TARGET editor_panels)
  mote_add_test(dress_test SOURCES dress_test.cpp LIBS editor_panels LABELS gui)
  mote_add_test(side_panel_test SOURCES side_panel_test.cpp LIBS editor_panels LABELS gui)
endif()
