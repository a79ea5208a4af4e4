# Fails the build when a source of a layer without Qt includes a Qt header (vandro_refuse_qt in
# VandroNoQt.cmake). Called with -DSOURCES=<list separated by |> and -DLAYER=<the layer's name>.
string(REPLACE "|" ";" files "${SOURCES}")
foreach(f IN LISTS files)
    file(STRINGS "${f}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Q|qt)")
    if(hits)
        message(FATAL_ERROR "${f} includes Qt, which ${LAYER} must not: ${hits}")
    endif()
endforeach()
