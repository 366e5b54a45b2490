# One static library per folder of src/, each seeing only the headers of what it links.

set(QUORIX_MODULE_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/modules)

# Makes src/<folder> reachable as "<folder>/…" through an include directory that only
# `target` and the targets linking it get.
function(quorix_module_includes target folder)
  set(root ${QUORIX_MODULE_INCLUDE_ROOT}/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  elseif(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# quorix_module(NAME FOLDER dir [OS_FOLDER sub] [EXCLUDE file…] [LINKS target…])
# The library quorix_NAME from src/<dir>/*.cpp (and src/<dir>/<sub>/*.cpp), leaving out
# each subsystem's commands.cpp, which quorix_commands() builds on its own.
function(quorix_module name)
  cmake_parse_arguments(M "" "FOLDER;OS_FOLDER" "EXCLUDE;LINKS" ${ARGN})
  set(dir ${PROJECT_SOURCE_DIR}/src/${M_FOLDER})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(M_OS_FOLDER)
    file(GLOB os_sources CONFIGURE_DEPENDS ${dir}/${M_OS_FOLDER}/*.cpp)
    list(APPEND sources ${os_sources})
  endif()
  list(REMOVE_ITEM sources ${dir}/commands.cpp)
  foreach(excluded ${M_EXCLUDE})
    list(REMOVE_ITEM sources ${dir}/${excluded})
  endforeach()
  set(target quorix_${name})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_link_libraries(${target} PUBLIC ${M_LINKS})
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${M_LINKS})
  endif()
  quorix_module_includes(${target} ${M_FOLDER})
endfunction()

# quorix_<subsystem>_commands: the subsystem's commands.cpp, registering its commands in
# the bridge's table. The subsystem itself never sees the bridge.
function(quorix_commands subsystem)
  set(target quorix_${subsystem}_commands)
  add_library(${target} STATIC ${PROJECT_SOURCE_DIR}/src/${subsystem}/commands.cpp)
  target_link_libraries(${target} PUBLIC quorix_${subsystem} quorix_bridge)
endfunction()
