# Each library exports only its own folder of the source tree, so that a target finds
# "model/scene.h" only when it links the model: an include without its link fails the build.
# The folder is offered through a symbolic link in an include folder of its own in the build
# tree, since every include names its folder ("model/scene.h") from the top of the tree.
function(vandro_export_folder target folder)
    string(REPLACE "/" "_" flat ${folder})
    set(root ${PROJECT_BINARY_DIR}/include/${flat})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT EXISTS ${root}/${folder})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
endfunction()
