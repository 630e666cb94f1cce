# ui: the control panel's widgets, sections and layout, driven headless through real ImGui frames.
if(TARGET brinmote_editor AND TARGET editor_panels AND EXISTS ${PROJECT_SOURCE_DIR}/editor/src/ui)
  foreach(unit ui_widgets ui_list_editors ui_shapes ui_parameter_section ui_file_section
               ui_preview_section ui_build_ui)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${unit}_test.cpp)
      mote_add_test(${unit}_test SOURCES ${unit}_test.cpp LIBS brinmote_editor editor_panels
                    LABELS gui ui)
    endif()
  endforeach()
endif()
