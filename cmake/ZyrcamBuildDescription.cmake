# Writes what CMake builds of each of the project's targets to a JSON file, for the test that keeps
# the Android.bp modules in step with it:
#
#   zyrcam_describe_targets(OUTPUT <file> TARGETS <target>...)
#
# Written at generate time, once every target of the project is defined. For each target: its type,
# its sources and those of the object libraries it links (paths relative to the source tree), its
# compile options with those of the libraries it links, the flags that its visibility and language
# properties add, the include folders it exports (with those of the libraries it exports in turn),
# its linker version script, and the settings that decide conditional flags (ZYRCAM_WERROR). Every
# target of the project is listed by name as well, so that one missing from the comparison is seen.

# The entries of a path list property that name a folder or file of the build: $<BUILD_INTERFACE:...>
# unwrapped, $<INSTALL_INTERFACE:...> and other generator expressions left out, relative paths taken
# from base_dir, all of them made relative to the source tree.
function(_zyrcam_project_paths out base_dir)
    set(paths)
    foreach(entry IN LISTS ARGN)
        if(entry MATCHES "^\\$<BUILD_INTERFACE:(.*)>$")
            set(entry "${CMAKE_MATCH_1}")
        endif()
        if(entry STREQUAL "" OR entry MATCHES "^\\$<")
            continue()
        endif()
        get_filename_component(entry "${entry}" ABSOLUTE BASE_DIR "${base_dir}")
        file(RELATIVE_PATH entry "${PROJECT_SOURCE_DIR}" "${entry}")
        list(APPEND paths "${entry}")
    endforeach()
    set(${out} "${paths}" PARENT_SCOPE)
endfunction()

# A JSON array of strings (the values hold no quote or backslash: paths and compiler flags).
function(_zyrcam_json_array out)
    set(items)
    foreach(item IN LISTS ARGN)
        list(APPEND items "\"${item}\"")
    endforeach()
    list(JOIN items ", " joined)
    set(${out} "[${joined}]" PARENT_SCOPE)
endfunction()

function(_zyrcam_target_property out target property)
    get_target_property(value ${target} ${property})
    if(NOT value)
        set(value "")
    endif()
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

# The JSON object of one target.
function(_zyrcam_describe_target out target)
    _zyrcam_target_property(type ${target} TYPE)
    _zyrcam_target_property(source_dir ${target} SOURCE_DIR)
    set(entries "\"type\": \"${type}\"")

    if(NOT type STREQUAL "INTERFACE_LIBRARY")
        _zyrcam_target_property(sources ${target} SOURCES)
        _zyrcam_project_paths(sources "${source_dir}" ${sources})
        # An object library linked in is built into the target.
        _zyrcam_target_property(linked ${target} LINK_LIBRARIES)
        foreach(library IN LISTS linked)
            if(library MATCHES "^\\$<BUILD_INTERFACE:(.*)>$")
                set(library "${CMAKE_MATCH_1}")
            endif()
            if(TARGET "${library}")
                get_target_property(library_type ${library} TYPE)
                if(library_type STREQUAL "OBJECT_LIBRARY")
                    _zyrcam_target_property(object_sources ${library} SOURCES)
                    _zyrcam_target_property(object_dir ${library} SOURCE_DIR)
                    _zyrcam_project_paths(object_sources "${object_dir}" ${object_sources})
                    list(APPEND sources ${object_sources})
                    list(APPEND object_libraries ${library})
                endif()
            endif()
        endforeach()
        _zyrcam_json_array(json ${sources})
        string(APPEND entries ",\n    \"sources\": ${json}")
        _zyrcam_json_array(json ${object_libraries})
        string(APPEND entries ",\n    \"object_libraries\": ${json}")

        # Evaluated at generate time: the target's compile options with those of every library it
        # links (the shared build flags among them).
        set(options "$<TARGET_PROPERTY:${target},COMPILE_OPTIONS>")
        string(APPEND entries ",\n    \"compile_options\": "
                "[\"$<JOIN:${options},\"$<COMMA> \">\"]")
        set(flags)
        _zyrcam_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
        if(visibility)
            list(APPEND flags "-fvisibility=${visibility}")
        endif()
        _zyrcam_target_property(inlines_hidden ${target} VISIBILITY_INLINES_HIDDEN)
        if(inlines_hidden)
            list(APPEND flags "-fvisibility-inlines-hidden")
        endif()
        _zyrcam_json_array(json ${flags})
        string(APPEND entries ",\n    \"property_flags\": ${json}")
        string(APPEND entries ",\n    \"compile_features\": "
                "[\"$<JOIN:$<TARGET_PROPERTY:${target},COMPILE_FEATURES>,\"$<COMMA> \">\"]")
        get_target_property(extensions ${target} CXX_EXTENSIONS)
        if(extensions OR extensions STREQUAL "extensions-NOTFOUND")  # CMake's default is ON
            string(APPEND entries ",\n    \"cxx_extensions\": true")
        else()
            string(APPEND entries ",\n    \"cxx_extensions\": false")
        endif()

        _zyrcam_target_property(link_depends ${target} LINK_DEPENDS)
        _zyrcam_project_paths(link_depends "${source_dir}" ${link_depends})
        list(FILTER link_depends INCLUDE REGEX "\\.map$")
        _zyrcam_json_array(json ${link_depends})
        string(APPEND entries ",\n    \"version_scripts\": ${json}")
    endif()

    # Evaluated at generate time: absolute, with the folders of every library the target exports
    # in turn (outside the source tree too, which the comparison leaves out).
    set(interface_dirs "$<TARGET_PROPERTY:${target},INTERFACE_INCLUDE_DIRECTORIES>")
    string(APPEND entries ",\n    \"interface_include_directories\": "
            "[\"$<JOIN:${interface_dirs},\"$<COMMA> \">\"]")
    set(${out} "{\n    ${entries}\n  }" PARENT_SCOPE)
endfunction()

# Every target that a folder of the project and its subfolders define.
function(_zyrcam_project_targets out dir)
    get_directory_property(targets DIRECTORY "${dir}" BUILDSYSTEM_TARGETS)
    get_directory_property(subdirs DIRECTORY "${dir}" SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        _zyrcam_project_targets(sub_targets "${subdir}")
        list(APPEND targets ${sub_targets})
    endforeach()
    set(${out} "${targets}" PARENT_SCOPE)
endfunction()

# The project's targets that `target` links directly (its own and its interface's link libraries,
# $<BUILD_INTERFACE:...> and $<LINK_ONLY:...> unwrapped), for the check that the targets depend on
# each other one way only.
function(_zyrcam_project_links out target project_targets)
    set(links)
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
        _zyrcam_target_property(libraries ${target} ${property})
        foreach(library IN LISTS libraries)
            while(library MATCHES "^\\$<(BUILD_INTERFACE|LINK_ONLY):(.*)>$")
                set(library "${CMAKE_MATCH_2}")
            endwhile()
            if(library IN_LIST project_targets AND NOT library IN_LIST links)
                list(APPEND links ${library})
            endif()
        endforeach()
    endforeach()
    set(${out} "${links}" PARENT_SCOPE)
endfunction()

function(_zyrcam_write_target_description output)
    set(objects)
    foreach(target IN LISTS ARGN)
        if(TARGET ${target})
            _zyrcam_describe_target(object ${target})
            list(APPEND objects "\"${target}\": ${object}")
        endif()
    endforeach()
    list(JOIN objects ",\n  " described)
    _zyrcam_project_targets(all_targets "${PROJECT_SOURCE_DIR}")
    list(SORT all_targets)
    _zyrcam_json_array(all_targets_json ${all_targets})
    set(link_entries)
    foreach(target IN LISTS all_targets)
        _zyrcam_project_links(links ${target} "${all_targets}")
        _zyrcam_json_array(json ${links})
        list(APPEND link_entries "\"${target}\": ${json}")
    endforeach()
    list(JOIN link_entries ",\n  " links_json)
    if(ZYRCAM_WERROR)
        set(werror true)
    else()
        set(werror false)
    endif()
    file(GENERATE OUTPUT "${output}" CONTENT "{
\"source_dir\": \"${PROJECT_SOURCE_DIR}\",
\"binary_dir\": \"${PROJECT_BINARY_DIR}\",
\"werror\": ${werror},
\"all_targets\": ${all_targets_json},
\"links\": {
  ${links_json}
},
\"targets\": {
  ${described}
}
}
")
endfunction()

function(zyrcam_describe_targets)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "OUTPUT" "TARGETS")
    if(NOT arg_OUTPUT OR NOT arg_TARGETS OR arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "zyrcam_describe_targets(OUTPUT <file> TARGETS <target>...)")
    endif()
    # Once the whole project is configured, so every target named exists. A deferred call reads
    # variables when it runs, so the arguments are written into it now.
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]]
            CALL _zyrcam_write_target_description [[${arg_OUTPUT}]] ${arg_TARGETS})")
endfunction()
