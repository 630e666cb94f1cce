# mote_module_headers(<target> <folder>...)
# Gives <target> an include root that holds only the named folders (paths from the repository
# root, e.g. `gpu` or `src/effect`), as links into the source tree. The target and whatever
# links it include its headers as "gpu/wait.h"; a module that is not linked has no folder under
# any root the compiler searches, so an undeclared dependency fails to compile instead of
# working by accident.
get_filename_component(MOTE_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

function(mote_module_headers target)
  set(root ${PROJECT_BINARY_DIR}/include_roots/${target})
  foreach(folder ${ARGN})
    set(source ${MOTE_SOURCE_ROOT}/${folder})
    if(NOT IS_DIRECTORY ${source})
      message(FATAL_ERROR "mote_module_headers(${target}): no folder ${source}")
    endif()
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${source} ${root}/${folder} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${root}>)
  else()
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
  endif()
endfunction()
