# The layers: each is a static library of its own that links only the layers below it. The table
# they make is also what tools/check-layers/check_layers.py reads, so code against the layering
# fails the build twice over: its include lines before anything compiles, then what the compiler
# actually read and the symbols each object leaves undefined, before anything links.
#
#   velk_layer(NAME DIRS <folders under src/> [DEPS <layers it may use directly>]
#              [PACKAGES <link targets>] [USES <outside libraries it may talk to: SDL, curl>]
#              [EXCLUDE <files under src/ that are not in the library>])
#       The library velk_NAME, of every .cpp under its folders except those under a folder of
#       another layer (the engine's top folder is one layer, its subfolders others).
#   velk_layer_checks(<target> [PROGRAMS <executables>])
#       Once every layer is declared: writes the table and wires the checks. Whatever links
#       <target> links only after the pass over the compiled layers; PROGRAMS are executables
#       whose own objects (a main.cpp under src/) it checks too. Sets
#       VELK_CHECK_LAYERS_TEXT_COMMAND and VELK_CHECK_LAYERS_COMPILED_COMMAND for the tests.

find_program(VELK_PYTHON3 python3 REQUIRED)
set(VELK_CHECK_LAYERS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/check_layers.py)
set(VELK_LAYER_TABLE_FILE ${CMAKE_BINARY_DIR}/layers.txt)
set(VELK_LAYER_OBJECTS_FILE ${CMAKE_BINARY_DIR}/layer_objects.txt)
set(VELK_CHECK_LAYERS_TEXT_COMMAND ${VELK_PYTHON3} ${VELK_CHECK_LAYERS_SCRIPT}
    --table ${VELK_LAYER_TABLE_FILE} --src ${CMAKE_SOURCE_DIR}/src)

# The include check runs before any layer compiles. (Its own tests turn it off to see that the
# pass over the compiled code catches everything by itself.)
if(NOT DEFINED VELK_CHECK_LAYER_INCLUDES)
    set(VELK_CHECK_LAYER_INCLUDES ON)
endif()
if(VELK_CHECK_LAYER_INCLUDES)
    add_custom_target(velk_check_layers
        COMMAND ${VELK_CHECK_LAYERS_TEXT_COMMAND}
        COMMENT "Checking the includes against the layers"
        VERBATIM)
else()
    add_custom_target(velk_check_layers)
endif()

# Removes from `srcs_var` the files under src/<dir>/.
function(_velk_drop_folder srcs_var dir)
    string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" _escaped "${CMAKE_SOURCE_DIR}/src/${dir}/")
    list(FILTER ${srcs_var} EXCLUDE REGEX "^${_escaped}")
    set(${srcs_var} ${${srcs_var}} PARENT_SCOPE)
endfunction()

function(velk_layer name)
    cmake_parse_arguments(L "" "" "DIRS;DEPS;PACKAGES;USES;EXCLUDE" ${ARGN})
    get_property(_claimed GLOBAL PROPERTY VELK_LAYER_FOLDERS)  # layer=dir, in declaration order
    set(_srcs)
    foreach(dir ${L_DIRS})
        file(GLOB_RECURSE _found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp)
        list(APPEND _srcs ${_found})
    endforeach()
    foreach(entry ${_claimed})
        string(REPLACE "=" ";" entry "${entry}")
        list(GET entry 0 _other)
        list(GET entry 1 _other_dir)
        foreach(dir ${L_DIRS})
            string(FIND "${_other_dir}" "${dir}/" _theirs_in_mine)
            string(FIND "${dir}" "${_other_dir}/" _mine_in_theirs)
            if(_theirs_in_mine EQUAL 0)
                # A deeper folder is the other layer's.
                _velk_drop_folder(_srcs ${_other_dir})
            elseif(_mine_in_theirs EQUAL 0 AND TARGET velk_${_other})
                # This layer's folder lies inside the other's: its files leave the other library.
                get_target_property(_type velk_${_other} TYPE)
                if(NOT _type STREQUAL "INTERFACE_LIBRARY")
                    get_target_property(_theirs velk_${_other} SOURCES)
                    _velk_drop_folder(_theirs ${dir})
                    set_property(TARGET velk_${_other} PROPERTY SOURCES ${_theirs})
                endif()
            endif()
        endforeach()
    endforeach()
    foreach(file ${L_EXCLUDE})
        list(REMOVE_ITEM _srcs ${CMAKE_SOURCE_DIR}/src/${file})
    endforeach()
    set(_deps)
    foreach(d ${L_DEPS})
        list(APPEND _deps velk_${d})
    endforeach()
    if(_srcs)
        add_library(velk_${name} STATIC ${_srcs})
        target_link_libraries(velk_${name} PUBLIC ${_deps} PRIVATE ${L_PACKAGES})
        target_compile_options(velk_${name} PRIVATE ${VELK_WARNINGS})
        add_dependencies(velk_${name} velk_check_layers)
    else()
        # A layer still to be written: nothing to compile yet.
        add_library(velk_${name} INTERFACE)
        target_link_libraries(velk_${name} INTERFACE ${_deps})
    endif()
    foreach(dir ${L_DIRS})
        set_property(GLOBAL APPEND PROPERTY VELK_LAYER_FOLDERS "${name}=${dir}")
    endforeach()
    set_property(GLOBAL APPEND PROPERTY VELK_LAYERS ${name})
    set_property(GLOBAL PROPERTY VELK_LAYER_PACKAGES_${name} ${L_PACKAGES})
    string(REPLACE ";" "," _dirs "${L_DIRS}")
    string(REPLACE ";" "," _ldeps "${L_DEPS}")
    string(REPLACE ";" "," _uses "${L_USES}")
    set_property(GLOBAL APPEND_STRING PROPERTY VELK_LAYER_TABLE "${name}|${_dirs}|${_ldeps}|${_uses}\n")
endfunction()

function(velk_layer_checks consumer)
    cmake_parse_arguments(C "" "" "PROGRAMS" ${ARGN})
    get_property(_table GLOBAL PROPERTY VELK_LAYER_TABLE)
    file(WRITE ${VELK_LAYER_TABLE_FILE} "${_table}")

    # The objects to check, one a line, known once the build is generated.
    set(_compiled)
    get_property(_layers GLOBAL PROPERTY VELK_LAYERS)
    foreach(layer ${_layers})
        get_target_property(_type velk_${layer} TYPE)
        if(NOT _type STREQUAL "INTERFACE_LIBRARY")
            list(APPEND _compiled velk_${layer})
        endif()
    endforeach()
    set(_ninja FALSE)
    if(CMAKE_GENERATOR MATCHES "Ninja")
        # Ninja runs the pass inside the build, and a program's objects can be read before it
        # links; other generators only know the order of whole targets.
        set(_ninja TRUE)
        list(APPEND _compiled ${C_PROGRAMS})
    endif()
    set(_content "")
    set(_objects)
    foreach(t ${_compiled})
        string(APPEND _content "$<JOIN:$<TARGET_OBJECTS:${t}>,\n>\n")
        list(APPEND _objects $<TARGET_OBJECTS:${t}>)
    endforeach()
    file(GENERATE OUTPUT ${VELK_LAYER_OBJECTS_FILE} CONTENT "${_content}")

    # Each layer's headers compiled alone, as an object of that layer, so that a header is
    # judged by its own folder whoever includes it: what it reads (a header of a layer above
    # reached through a macro) and, its inline functions kept, what they call.
    get_property(_claimed GLOBAL PROPERTY VELK_LAYER_FOLDERS)
    set(_header_content "")
    set(_header_targets)
    foreach(layer ${_layers})
        set(_dirs)
        foreach(entry ${_claimed})
            string(REPLACE "=" ";" entry "${entry}")
            list(GET entry 0 _owner)
            if(_owner STREQUAL layer)
                list(GET entry 1 _dir)
                list(APPEND _dirs ${_dir})
            endif()
        endforeach()
        set(_headers)
        foreach(dir ${_dirs})
            file(GLOB_RECURSE _found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.h
                 ${CMAKE_SOURCE_DIR}/src/${dir}/*.hh ${CMAKE_SOURCE_DIR}/src/${dir}/*.hpp
                 ${CMAKE_SOURCE_DIR}/src/${dir}/*.hxx)
            list(APPEND _headers ${_found})
            # A deeper folder is another layer's.
            foreach(entry ${_claimed})
                string(REPLACE "=" ";" entry "${entry}")
                list(GET entry 0 _owner)
                list(GET entry 1 _other_dir)
                string(FIND "${_other_dir}" "${dir}/" _theirs_in_mine)
                if(NOT _owner STREQUAL layer AND _theirs_in_mine EQUAL 0)
                    _velk_drop_folder(_headers ${_other_dir})
                endif()
            endforeach()
        endforeach()
        if(NOT _headers)
            continue()
        endif()
        list(SORT _headers)
        set(_tu "// Generated: the ${layer} layer's headers, for the layer check.\n")
        foreach(h ${_headers})
            # From src/, so that a compiler cache shares the object between checkouts.
            file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR}/src ${h})
            string(APPEND _tu "#include \"${_rel}\"\n")
        endforeach()
        set(_tu_file ${CMAKE_BINARY_DIR}/layer_headers/${layer}.cpp)
        file(CONFIGURE OUTPUT ${_tu_file} CONTENT "${_tu}" @ONLY)
        add_library(velk_${layer}_headers OBJECT ${_tu_file})
        get_property(_packages GLOBAL PROPERTY VELK_LAYER_PACKAGES_${layer})
        target_link_libraries(velk_${layer}_headers PRIVATE velk_${layer} ${_packages})
        # Never linked nor run: compiled plainly (no sanitizers, no debug information), and
        # with every inline function emitted, called or not, so that what it calls is left
        # undefined in the object.
        set_property(TARGET velk_${layer}_headers PROPERTY COMPILE_OPTIONS -O0 -g0)
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            target_compile_options(velk_${layer}_headers PRIVATE -fkeep-inline-functions)
        endif()
        add_dependencies(velk_${layer}_headers velk_check_layers)
        string(APPEND _header_content "${layer}|$<TARGET_OBJECTS:velk_${layer}_headers>\n")
        list(APPEND _objects $<TARGET_OBJECTS:velk_${layer}_headers>)
        list(APPEND _header_targets velk_${layer}_headers)
    endforeach()
    set(_header_objects_file ${CMAKE_BINARY_DIR}/layer_header_objects.txt)
    file(GENERATE OUTPUT ${_header_objects_file} CONTENT "${_header_content}")

    set(_cmd ${VELK_PYTHON3} ${VELK_CHECK_LAYERS_SCRIPT}
        --table ${VELK_LAYER_TABLE_FILE} --src ${CMAKE_SOURCE_DIR}/src
        --objects ${VELK_LAYER_OBJECTS_FILE} --header-objects ${_header_objects_file}
        --build-dir ${CMAKE_BINARY_DIR})
    if(CMAKE_NM)
        list(APPEND _cmd --nm ${CMAKE_NM})
    endif()
    set(VELK_CHECK_LAYERS_COMPILED_COMMAND ${_cmd} PARENT_SCOPE)
    set(VELK_CHECK_LAYERS_TEXT_COMMAND ${VELK_CHECK_LAYERS_TEXT_COMMAND} PARENT_SCOPE)

    set(_what "Checking what the layers' code read and calls against the layers")
    if(_ninja)
        # Runs again only when an object changed; a refusal leaves no stamp, so it stays failed.
        set(_stamp ${CMAKE_BINARY_DIR}/layers_compiled.stamp)
        add_custom_command(OUTPUT ${_stamp}
            COMMAND ${_cmd}
            COMMAND ${CMAKE_COMMAND} -E touch ${_stamp}
            DEPENDS ${_objects} ${VELK_CHECK_LAYERS_SCRIPT} ${VELK_LAYER_TABLE_FILE}
                    ${VELK_LAYER_OBJECTS_FILE} ${_header_objects_file}
            COMMENT "${_what}"
            VERBATIM)
        add_custom_target(velk_check_compiled_layers ALL DEPENDS ${_stamp})
        # A dependency of the link alone, so that the consumers' own objects still compile
        # alongside the layers.
        set_property(TARGET ${consumer} APPEND PROPERTY INTERFACE_LINK_DEPENDS ${_stamp})
    else()
        add_custom_target(velk_check_compiled_layers ALL COMMAND ${_cmd} COMMENT "${_what}"
                          VERBATIM)
        foreach(t ${_compiled} ${_header_targets})
            add_dependencies(velk_check_compiled_layers ${t})
        endforeach()
        add_dependencies(${consumer} velk_check_compiled_layers)
    endif()
endfunction()
