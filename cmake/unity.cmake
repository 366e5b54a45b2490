# Unity builds: the sources of a target compiled a batch at a time as one unit, so that the
# headers they share (the standard library, GoogleTest, nlohmann-json) are parsed once per
# batch instead of once per file. Every file keeps its warnings, as errors where they are.
set(QUORIX_UNITY_BATCH 8 CACHE STRING "Sources per unity unit of the targets that use them; 0 or 1: one unit per file")

# Compiled alone: files that include X11's headers, whose macros with everyday names (Status,
# None, Bool, Window, Success) would rewrite the code of the files after them in a unit, and
# files that include winsock2.h, which must come before any windows.h of the unit.
set(QUORIX_UNITY_ALONE_INCLUDES "^#include <(X11/|gtk/|gdk/|webkit2/|winsock2.h)")

function(quorix_unity target)
  if(NOT QUORIX_UNITY_BATCH GREATER 1)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QUORIX_UNITY_BATCH})
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  foreach(source ${sources})
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
    file(STRINGS ${path} alone REGEX "${QUORIX_UNITY_ALONE_INCLUDES}" LIMIT_COUNT 1)
    if(alone)
      set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
