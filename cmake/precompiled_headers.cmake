# Precompiled headers for the test programs. Every test source parses GoogleTest, nlohmann-json
# and the same standard headers, which take most of its compile time when parsed again each time.
# The product's sources are left alone: few of them include GoogleTest, many not even
# nlohmann-json, and loading a precompiled header of this size costs a light source more than
# parsing what it includes.
#
# Only third-party and standard headers go in, so what a source must include itself is the same
# with and without them. With ccache, the sloppiness `pch_defines,time_macros` lets it cache the
# compiles that use them (scripts/test sets it); without it they are compiled uncached.
option(QUORIX_PCH "Precompile the headers that every test source parses" ON)

set(QUORIX_TEST_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cstdint> <expected> <filesystem> <fstream> <functional> <map>
  <memory> <mutex> <optional> <string> <string_view> <thread> <utility> <vector>
  <nlohmann/json.hpp> <gtest/gtest.h>)

# quorix_test_precompile(owner [program…]): `owner` (the test support library) precompiles the
# headers; each program, built with the same options, reuses them.
function(quorix_test_precompile owner)
  if(NOT QUORIX_PCH)
    return()
  endif()
  target_precompile_headers(${owner} PRIVATE ${QUORIX_TEST_PCH_HEADERS})
  foreach(program ${ARGN})
    target_precompile_headers(${program} REUSE_FROM ${owner})
  endforeach()
endfunction()
