# Runs the fence over a scratch copy of src/, once clean and once for each planted include.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${SCRATCH})
file(COPY ${SOURCE_DIR}/src DESTINATION ${SCRATCH})

set(failures "")

# fence(<name> <expected: pass or the text the refusal must name>)
function(fence name expected)
    execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SCRATCH} -DRULES=${RULES}
                            -P ${FENCE}
                    RESULT_VARIABLE result ERROR_VARIABLE output OUTPUT_VARIABLE ignored)
    if(expected STREQUAL "pass")
        if(NOT result EQUAL 0)
            list(APPEND failures "${name}: the fence refused what it should allow:\n${output}")
        endif()
    elseif(result EQUAL 0)
        list(APPEND failures "${name}: the fence let it through")
    else()
        string(FIND "${output}" "${expected}" at)
        if(at EQUAL -1)
            list(APPEND failures "${name}: the refusal does not say \"${expected}\":\n${output}")
        endif()
    endif()
    set(failures "${failures}" PARENT_SCOPE)
endfunction()

# plant(<name> <file under src/> <include line> <expected>): the file with one include more.
function(plant name file line expected)
    set(target ${SCRATCH}/src/${file})
    file(READ ${target} original)
    file(WRITE ${target} "${line}\n${original}")
    fence(${name} "${expected}")
    file(WRITE ${target} "${original}")
    set(failures "${failures}" PARENT_SCOPE)
endfunction()

fence(clean pass)
plant(upward engine/records/Field.cpp [[#include "../intake/Intake.h"]]
      [[engine/records/Field.cpp: #include "../intake/Intake.h" climbs out of its folder]])
plant(upward_through_a_root engine/records/Field.cpp [[#include "records/../intake/Intake.h"]]
      [[#include "records/../intake/Intake.h" climbs]])
plant(upward_above_the_engine app/Corvale.cpp [[#include <../engine/runs/Runs.h>]]
      [[app/Corvale.cpp: #include "../engine/runs/Runs.h" climbs]])
# copies names intake, and intake names provenance: reachable through the links, still not named.
plant(undeclared_layer engine/copies/Clean.cpp [[#include "provenance/ManifestStore.h"]]
      [[engine/copies/Clean.cpp: #include "provenance/ManifestStore.h" reaches the provenance layer, which src/engine/copies/CMakeLists.txt does not name]])
plant(layer_above engine/records/Field.cpp [[#include "runs/Runs.h"]] [[reaches the runs layer]])
plant(facade_in_the_engine engine/intake/Intake.cpp [[#include "PhotoAudit.h"]]
      [[engine/intake/Intake.cpp: #include "PhotoAudit.h" in the engine]])
plant(front_end_inside cli/Main.cpp [[#include "runs/Runs.h"]]
      [[cli/Main.cpp: #include "runs/Runs.h" reaches inside the engine]])
plant(front_end_root_header window/main.cpp [[#include "Limits.h"]] [[reaches inside the engine]])
# What the fence allows: a layer's own headers and those of a layer its CMakeLists.txt names.
plant(own_layer engine/heif/HeifWalk.cpp [[#include "heif/Libheif.h"]] pass)
plant(named_layer engine/heif/HeifWalk.cpp [[#include "compression/Deflate.h"]] pass)

if(failures)
    list(JOIN failures "\n" listing)
    message(FATAL_ERROR "${listing}")
endif()
