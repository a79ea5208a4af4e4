# Fails the build when a model source includes a Qt header: the model must stay free of the
# window library so that the runner, the tests and the benchmarks use it without one.
# Called with -DSOURCES=<list separated by |>.
string(REPLACE "|" ";" files "${SOURCES}")
foreach(f IN LISTS files)
    file(STRINGS "${f}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Q|qt)")
    if(hits)
        message(FATAL_ERROR "${f} includes Qt, which the model must not: ${hits}")
    endif()
endforeach()
