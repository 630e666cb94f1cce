# Dear ImGui 1.86 from Debian's libimgui-dev (a static library with its GLFW backend inside).
# Its font rasteriser and rectangle packer come from the separate libstb.
find_path(MOTE_IMGUI_INCLUDE_DIR imgui.h PATH_SUFFIXES imgui REQUIRED)
find_library(MOTE_IMGUI_LIBRARY NAMES libimgui.a imgui REQUIRED)
find_package(glfw3 3.3 REQUIRED)

add_library(imgui STATIC IMPORTED GLOBAL)
set_target_properties(imgui PROPERTIES
  IMPORTED_LOCATION ${MOTE_IMGUI_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${MOTE_IMGUI_INCLUDE_DIR}
  INTERFACE_LINK_LIBRARIES "glfw;stb;m")
