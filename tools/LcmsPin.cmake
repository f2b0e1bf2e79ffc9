# The colour step's matrix-shaper tables (src/engine/copies/ColourSpace.cpp) repeat the fixed-point
# arithmetic of lcms 2.14's optimiser, which lcms keeps private and may change in any release: a
# pixel that another version rounds otherwise would make the copy's digest disagree with what lcms
# itself gives. So the tables are built only against the lcms2.h of the version they copy; with
# any other the colour step takes lcms's own transforms, and the configure output says so.

set(CORVALE_LCMS_TABLES_VERSION 2140)

# corvale_lcms_tables(<lcms2.h> <result variable>): ON when the header is of the version that the
# tables follow, else OFF.
function(corvale_lcms_tables header result)
    set(version "")
    if(EXISTS "${header}")
        file(STRINGS "${header}" define REGEX "^#define[ \t]+LCMS_VERSION[ \t]+[0-9]+")
        string(REGEX MATCH "[0-9]+$" version "${define}")
    endif()
    if(version STREQUAL "${CORVALE_LCMS_TABLES_VERSION}")
        set(${result} ON PARENT_SCOPE)
        message(STATUS "lcms2.h of version ${version}: the colour step uses its matrix-shaper tables")
    else()
        set(${result} OFF PARENT_SCOPE)
        if(version STREQUAL "")
            set(version "of unknown version")
        endif()
        message(STATUS "lcms2.h of version ${version}: the colour step's matrix-shaper tables "
                       "are off (they follow version ${CORVALE_LCMS_TABLES_VERSION}); lcms's own "
                       "transforms convert every picture")
    endif()
endfunction()
