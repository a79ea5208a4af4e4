# Refuses, at every build, a Qt include in any source of `target`: the layers that run without
# a window (the model, the editing rules) must stay free of the window library, so that the
# runner, the tests and the fuzz build use them without one.
function(vandro_refuse_qt target)
    get_target_property(sources ${target} SOURCES)
    list(TRANSFORM sources PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/" OUTPUT_VARIABLE paths)
    list(JOIN paths "|" paths_arg)
    add_custom_target(${target}_no_qt
        COMMAND ${CMAKE_COMMAND} "-DSOURCES=${paths_arg}" "-DLAYER=${target}"
                -P ${PROJECT_SOURCE_DIR}/cmake/check_no_qt.cmake
        COMMENT "Checking that ${target} includes no Qt header"
        VERBATIM)
    add_dependencies(${target} ${target}_no_qt)
endfunction()
