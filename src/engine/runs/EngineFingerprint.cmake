# Writes OUTPUT, a header with the fingerprint of the engine that this build reads files with:
# the SHA-256 over every source file below ENGINE_DIR (by name and content) and over LIBRARIES,
# the versions of the C libraries it links. What an audit remembers carries it, so a build
# whose detection differs in any way never takes the rows that another build found. The header
# is only rewritten when the fingerprint changes.
file(GLOB_RECURSE sources RELATIVE ${ENGINE_DIR} ${ENGINE_DIR}/*.h ${ENGINE_DIR}/*.cpp
     ${ENGINE_DIR}/*.cmake ${ENGINE_DIR}/CMakeLists.txt)
list(SORT sources)
set(listing "${LIBRARIES}\n")
foreach(source IN LISTS sources)
    file(SHA256 ${ENGINE_DIR}/${source} one)
    string(APPEND listing "${source} ${one}\n")
endforeach()
string(SHA256 fingerprint "${listing}")
file(CONFIGURE OUTPUT ${OUTPUT} CONTENT [[
#pragma once

// Made by runs/EngineFingerprint.cmake.
inline constexpr const char* engineFingerprint = "@fingerprint@";
]] @ONLY)
