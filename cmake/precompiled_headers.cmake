# Precompiled headers. Most of a translation unit's compile time here goes to parsing the same
# standard library and nlohmann-json headers (and GoogleTest's in the tests) again and again:
# each of these sets is parsed once per build, and every library of a set reuses it.
#
# Only third-party and standard headers go in: the module graph's include directories and the
# include rules of scripts/check-includes see the same project and system includes as without.
# With ccache, the sloppiness `pch_defines,time_macros` lets it cache these compiles
# (scripts/test sets it for its builds); without it ccache compiles them uncached, still right.
option(QUORIX_PCH "Precompile the widely used standard and third-party headers" ON)

set(QUORIX_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cstdint> <expected> <filesystem> <fstream> <functional> <map>
  <memory> <mutex> <optional> <string> <string_view> <thread> <utility> <vector>
  <nlohmann/json.hpp>)

# quorix_precompile(target [OWNER owner]): `target` uses the precompiled headers of `owner`, which
# has the same compile options. Without OWNER, `target` becomes the owner of the common set.
function(quorix_precompile target)
  cmake_parse_arguments(P "" "OWNER" "HEADERS" ${ARGN})
  if(NOT QUORIX_PCH)
    return()
  endif()
  if(P_OWNER)
    target_precompile_headers(${target} REUSE_FROM ${P_OWNER})
  else()
    target_precompile_headers(${target} PRIVATE ${QUORIX_PCH_HEADERS} ${P_HEADERS})
  endif()
endfunction()
