# Runs tools/LcmsPin.cmake's check on made lcms2.h headers: only the version that the colour
# step's matrix-shaper tables follow turns them on; any other, or a header without a version,
# leaves lcms's own transforms to convert every picture.
include(${PIN})

set(folder ${WORK}/lcms-pin)
file(MAKE_DIRECTORY ${folder})
foreach(case "2140:ON" "2160:OFF" "2130:OFF" "21400:OFF" "none:OFF" "missing:OFF")
    string(REPLACE ":" ";" fields ${case})
    list(GET fields 0 version)
    list(GET fields 1 expected)
    set(header ${folder}/lcms2-${version}.h)
    if(version STREQUAL "none")
        file(WRITE ${header} "#ifndef _lcms2_H\n#define _lcms2_H\n#endif\n")
    elseif(NOT version STREQUAL "missing")
        file(WRITE ${header} "#ifndef _lcms2_H\n#define LCMS_VERSION        ${version}\n#endif\n")
    endif()
    corvale_lcms_tables(${header} tables)
    if(NOT tables STREQUAL expected)
        message(FATAL_ERROR "lcms2.h of version ${version}: tables ${tables}, expected ${expected}")
    endif()
endforeach()
