# mote_module_headers(<target> <folder>... [PUBLIC_HEADERS <file>...])
# Gives <target> an include root that holds only the named folders (paths from the repository
# root, e.g. `gpu` or `src/effect`), as links into the source tree. The target and whatever
# links it include its headers as "gpu/wait.h"; a module that is not linked has no folder under
# any root the compiler searches, so an undeclared dependency fails to compile instead of
# working by accident. Nothing else may add the repository root or a folder of it to a target's
# include path, or the fence is gone.
#
# With PUBLIC_HEADERS (and one folder), the root that linking targets see holds only the listed
# headers of that folder, one link each; the folder's other headers are private to the library.
# A compiled library's own sources see the whole folder through a second root, and so do its
# tests, which link the interface target <target>_internals for that.
get_filename_component(MOTE_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

function(mote_module_headers target)
  cmake_parse_arguments(ARG "" "" "PUBLIC_HEADERS" ${ARGN})
  set(folders ${ARG_UNPARSED_ARGUMENTS})
  set(root ${PROJECT_BINARY_DIR}/include_roots/${target})
  # A root left by an earlier configure may link a whole folder where single headers go now:
  # writing through that link would put files into the source tree.
  file(REMOVE_RECURSE ${root})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  else()
    set(scope PUBLIC)
  endif()

  if(NOT ARG_PUBLIC_HEADERS)
    foreach(folder ${folders})
      _mote_link_into(${target} ${root} ${folder})
    endforeach()
  else()
    list(LENGTH folders count)
    if(NOT count EQUAL 1)
      message(FATAL_ERROR "mote_module_headers(${target}): PUBLIC_HEADERS take one folder")
    endif()
    foreach(header ${ARG_PUBLIC_HEADERS})
      _mote_link_into(${target} ${root} ${folders}/${header})
    endforeach()
    if(NOT scope STREQUAL "INTERFACE")
      set(internal_root ${PROJECT_BINARY_DIR}/include_roots/${target}_internals)
      file(REMOVE_RECURSE ${internal_root})
      _mote_link_into(${target} ${internal_root} ${folders})
      target_include_directories(${target} PRIVATE $<BUILD_INTERFACE:${internal_root}>)
      add_library(${target}_internals INTERFACE)
      target_include_directories(${target}_internals INTERFACE $<BUILD_INTERFACE:${internal_root}>)
      target_link_libraries(${target}_internals INTERFACE ${target})
    endif()
  endif()
  target_include_directories(${target} ${scope} $<BUILD_INTERFACE:${root}>)
endfunction()

# Links <path> (a folder or file from the repository root) into <root> under the same path.
function(_mote_link_into target root path)
  set(source ${MOTE_SOURCE_ROOT}/${path})
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "mote_module_headers(${target}): no ${source}")
  endif()
  get_filename_component(parent ${root}/${path} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${source} ${root}/${path} SYMBOLIC)
endfunction()
