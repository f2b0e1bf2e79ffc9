# The fence between the layers, checked on the includes themselves rather than left to the
# include paths: a quoted include is looked up beside the including file first, and every
# layer's include root is a link to its folder, so "../intake/Intake.h" or
# "records/../intake/Intake.h" would compile anywhere; and PUBLIC links are transitive, so a
# layer sees the headers of every layer below the ones it names. Neither shows in a build.
#
#   cmake -DSOURCE_DIR=<checkout> -DRULES=<fence-rules.cmake> [-DSTAMP=<file>] -P Fence.cmake
#
# RULES, written by src/engine/CMakeLists.txt, sets FENCE_LAYERS (the engine's folders), for each
# layer FENCE_USES_<layer> (the layers its CMakeLists.txt names), FENCE_ROOT_HEADERS (headers of
# src/engine itself, with FENCE_ROOT_OWNER the layer that hands them on) and FENCE_FRONT_ENDS
# (folders under src that may include PhotoAudit.h and the application layer's headers only).
# Fails, naming every include that breaks a rule; writes STAMP when none does.

cmake_minimum_required(VERSION 3.25)
include(${RULES})

set(violations "")

# The folder under src/engine that `include` names, if it names one.
function(fence_layer_of include out)
    set(layer "")
    string(REGEX MATCH "^([A-Za-z0-9_]+)/" named "${include}")
    if(named)
        if(CMAKE_MATCH_1 IN_LIST FENCE_LAYERS)
            set(layer ${CMAKE_MATCH_1})
        endif()
    elseif(include IN_LIST FENCE_ROOT_HEADERS)
        set(layer ${FENCE_ROOT_OWNER})
    endif()
    set(${out} "${layer}" PARENT_SCOPE)
endfunction()

# Every file of our own below the checkout's source folders.
set(files "")
foreach(folder IN ITEMS src tests bench fuzz tools)
    if(IS_DIRECTORY ${SOURCE_DIR}/${folder})
        file(GLOB_RECURSE found ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp
             ${SOURCE_DIR}/${folder}/*.c)
        list(APPEND files ${found})
    endif()
endforeach()
list(SORT files)

foreach(file IN LISTS files)
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    # Which rules the file is under: those of its engine layer, of a front end, or only the
    # one against climbing.
    set(own "")
    set(front_end FALSE)
    if(shown STREQUAL "src/engine/PhotoAudit.h")
        # The facade above every layer.
    elseif(shown MATCHES "^src/engine/([A-Za-z0-9_]+)/")
        set(own ${CMAKE_MATCH_1})
    elseif(shown MATCHES "^src/engine/[^/]+$")
        set(own ${FENCE_ROOT_OWNER})
    elseif(shown MATCHES "^src/([A-Za-z0-9_]+)/")
        if(CMAKE_MATCH_1 IN_LIST FENCE_FRONT_ENDS)
            set(front_end TRUE)
        endif()
    endif()
    foreach(line IN LISTS lines)
        string(REGEX MATCH "#[ \t]*include[ \t]*[\"<]([^\">]+)[\">]" ignored "${line}")
        set(include "${CMAKE_MATCH_1}")
        if(include MATCHES "(^|/)\\.\\.(/|$)")
            list(APPEND violations
                 "${shown}: #include \"${include}\" climbs out of its folder: name the header from its layer's root instead")
            continue()
        endif()
        if(own AND include STREQUAL "PhotoAudit.h")
            list(APPEND violations
                 "${shown}: #include \"PhotoAudit.h\" in the engine: it gathers the layers for those above them")
            continue()
        endif()
        fence_layer_of("${include}" layer)
        if(NOT layer)
            continue()
        endif()
        if(own)
            if(NOT layer STREQUAL own AND NOT layer IN_LIST FENCE_USES_${own})
                list(APPEND violations
                     "${shown}: #include \"${include}\" reaches the ${layer} layer, which src/engine/${own}/CMakeLists.txt does not name among its LAYERS")
            endif()
        elseif(front_end)
            list(APPEND violations
                 "${shown}: #include \"${include}\" reaches inside the engine: a front end includes PhotoAudit.h and the application layer's headers only")
        endif()
    endforeach()
endforeach()

if(violations)
    list(LENGTH violations count)
    list(JOIN violations "\n  " listing)
    message(FATAL_ERROR "The layer fence is broken by ${count} include(s):\n  ${listing}\n")
endif()
if(STAMP)
    file(TOUCH ${STAMP})
endif()
