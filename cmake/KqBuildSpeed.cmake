# Build-time savings for the test command's one big build (scripts/test.sh),
# off by default so that everyday builds stay plain for ccache.
#
# KQ_PRECOMPILED_HEADERS: every library and test program of the project
#   parses the standard headers (and the tests GoogleTest) once instead of
#   once per source file. The precompiled header is made once for all the
#   targets built with the same flags (the test programs; the libraries
#   with the fuzzer's coverage; the other libraries), by a target of its own
#   that compiles nothing else; a target's own compile definitions come on
#   top of it. A flag that differs between the header and a source (the
#   optimisation level, the coverage) stops that source's compile.
# KQ_UNOPTIMIZED_TEST_CODE: the test programs' own sources compile at -O0;
#   the libraries they exercise keep the build's optimisation. Test code is
#   thin, and its optimisation under the sanitizers costs more to compile
#   than it saves in running.
# KQ_UNOPTIMIZED_LIBRARIES: the libraries and programs compile at -O0 too,
#   but those cmake/optimized-libraries.txt names, where the test programs
#   spend their time running (the platform layers, the language, the
#   scheduler, the server): under the sanitizers an optimised object costs
#   about twice as long to compile as an unoptimised one, and most of the
#   code is compiled far more often than it runs hot. Unoptimised frames
#   are larger: the processes' stacks are made larger with it
#   (KQ_UNOPTIMIZED_LIBRARIES in platform/native).
# KQ_UNITY_BUILD: the sources of the test programs and of the libraries
#   compile KQ_UNITY_BATCH_SIZE at a time as one translation unit, so that
#   their common headers are parsed and their inline code instantiated once
#   per batch. A library's batches are made by scripts/unity-groups.py,
#   which keeps apart the sources whose names would clash (file-local names,
#   names their headers declare, using-directives). The sources of the
#   client's libraries whose objects the client leaves out (the
#   "[object files]" of app/kqclient/unset-allowed.txt) compile on their
#   own: the client links the same code as with one object per source, and
#   the program's start-up test, which reads its link map, still sees each
#   of them left out. A batch the client takes counts as all its sources
#   taken: a source that no longer is shows only in a build without
#   batches, or as a whole batch left out. Test
#   sources whose file-local names would clash keep them in a namespace
#   named after the file (FooTest_local). A source whose file-local names
#   still clash with another's is listed in cmake/unity-skip.txt and
#   compiles on its own. A batch keeps its sources in file order, but
#   CMake links a target's batches last first; cmake/unity-batches.txt
#   names the test programs whose batches link in file order, so that their
#   tests register in the order they had with one object per source, and
#   the sources that must go in another batch than some of their target's
#   (a header each takes defines the same name, or a name the other's calls
#   would bind to instead).
# KQ_FUZZ (top CMakeLists.txt): libFuzzer's coverage instrumentation goes
#   only into the fuzz targets and the libraries they link; every other
#   target keeps the sanitizers alone.
option(KQ_PRECOMPILED_HEADERS "Precompile the standard and test headers per target" OFF)
option(KQ_UNOPTIMIZED_TEST_CODE "Compile the test programs' own sources at -O0" OFF)
option(KQ_UNITY_BUILD "Compile test programs and libraries in batches of sources" OFF)
option(KQ_UNOPTIMIZED_LIBRARIES "Compile at -O0 all but the libraries cmake/optimized-libraries.txt names" OFF)
set(KQ_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per translation unit of a unity build")

set(KQ_STANDARD_PCH
    <algorithm> <array> <cstdint> <cstring> <functional> <map> <memory> <optional> <string>
    <string_view> <unordered_map> <utility> <vector>)

function(kq_collect_targets dir out)
    get_property(here DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        kq_collect_targets(${sub} more)
        list(APPEND here ${more})
    endforeach()
    set(${out} ${here} PARENT_SCOPE)
endfunction()

# The project's static libraries a target links, directly or through others.
function(kq_link_closure target out)
    set(seen)
    set(pending ${target})
    while(pending)
        list(POP_FRONT pending t)
        foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
            get_target_property(libs ${t} ${property})
            if(NOT libs)
                continue()
            endif()
            foreach(lib IN LISTS libs)
                if(TARGET ${lib} AND NOT lib IN_LIST seen)
                    get_target_property(type ${lib} TYPE)
                    if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "OBJECT_LIBRARY")
                        list(APPEND seen ${lib})
                        list(APPEND pending ${lib})
                    endif()
                endif()
            endforeach()
        endforeach()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The entries of a list file under cmake/ (one a line, "#" to the end of a
# line a comment, blank lines skipped), stripped; a semicolon in an entry's
# reason becomes a comma, so that each entry stays one element of the list.
# The build is configured again when the file changes.
function(kq_read_list_file name out)
    set(list_file ${PROJECT_SOURCE_DIR}/cmake/${name})
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
    file(STRINGS ${list_file} lines)
    set(entries)
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "#.*" "" line "${line}")
        string(STRIP "${line}" line)
        string(REPLACE ";" "," line "${line}")
        if(line)
            list(APPEND entries "${line}")
        endif()
    endforeach()
    set(${out} "${entries}" PARENT_SCOPE)
endfunction()

# The targets cmake/optimized-libraries.txt names.
function(kq_optimized_library_list out)
    kq_read_list_file(optimized-libraries.txt names)
    set(${out} ${names} PARENT_SCOPE)
endfunction()

# The sources that compile on their own in a unity build, as absolute paths.
function(kq_unity_skip_list out)
    kq_read_list_file(unity-skip.txt entries)
    set(paths)
    foreach(line IN LISTS entries)
        string(REGEX REPLACE "[ \t].*" "" line "${line}")
        list(APPEND paths ${PROJECT_SOURCE_DIR}/${line})
    endforeach()
    set(${out} ${paths} PARENT_SCOPE)
endfunction()

# The sources the client program leaves out, as absolute paths: the
# "[object files]" section of app/kqclient/unset-allowed.txt (the program's
# start-up test reads and checks it).
function(kq_client_unused_sources out)
    set(list_file ${PROJECT_SOURCE_DIR}/app/kqclient/unset-allowed.txt)
    set(paths)
    if(EXISTS ${list_file})
        set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
        file(STRINGS ${list_file} lines)
        set(section "")
        foreach(line IN LISTS lines)
            string(STRIP "${line}" line)
            if(line MATCHES "^\\[(.*)\\]$")
                set(section "${CMAKE_MATCH_1}")
            elseif(section STREQUAL "object files" AND line MATCHES "^([^ \t#]+)")
                list(APPEND paths ${PROJECT_SOURCE_DIR}/${CMAKE_MATCH_1})
            endif()
        endforeach()
    endif()
    set(${out} ${paths} PARENT_SCOPE)
endfunction()

# The entries of cmake/unity-batches.txt: absolute paths (a folder's ends
# with a slash) and where each sends its sources ("in-order", "new-batch"
# or "batch=NAME"), in the same order.
function(kq_unity_batch_list out_paths out_places)
    kq_read_list_file(unity-batches.txt entries)
    set(paths)
    set(places)
    foreach(line IN LISTS entries)
        if(NOT line MATCHES "^([^ \t]+)[ \t]+(in-order|new-batch|batch=[A-Za-z0-9_]+)([ \t]|$)")
            message(FATAL_ERROR "cmake/unity-batches.txt: no in-order, new-batch or batch=NAME in: ${line}")
        endif()
        list(APPEND paths ${PROJECT_SOURCE_DIR}/${CMAKE_MATCH_1})
        list(APPEND places ${CMAKE_MATCH_2})
    endforeach()
    set(${out_paths} ${paths} PARENT_SCOPE)
    set(${out_places} ${places} PARENT_SCOPE)
endfunction()

# Makes a target's batches itself, as CMake's groups, where
# cmake/unity-batches.txt names any of its sources: in file order,
# KQ_UNITY_BATCH_SIZE sources at a time as CMake's own batches, a new one
# begun at a "new-batch" source, and the "batch=NAME" sources in a group of
# that name. The groups link in the order of their first sources (CMake's
# own batches link the last first), so that the tests register in file
# order except for those of a named batch.
function(kq_unity_groups target paths skipped batch_paths batch_places)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(places)
    set(placed FALSE)
    foreach(path IN LISTS paths)
        set(place "-")
        set(index 0)
        # Only the target's own sources: a test program that borrows a
        # source of another folder's tests takes none of that folder's
        # entries.
        string(FIND "${path}" "${source_dir}/" own)
        if(own EQUAL 0)
            foreach(entry IN LISTS batch_paths)
                # A source's own entry wins over its folder's.
                string(FIND "${path}" "${entry}" at)
                if(path STREQUAL entry OR (entry MATCHES "/$" AND at EQUAL 0))
                    list(GET batch_places ${index} place)
                    set(placed TRUE)
                    if(path STREQUAL entry)
                        break()
                    endif()
                endif()
                math(EXPR index "${index} + 1")
            endforeach()
        endif()
        list(APPEND places ${place})
    endforeach()
    if(NOT placed)
        return()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
    set(batch 0)
    set(filled ${KQ_UNITY_BATCH_SIZE})
    foreach(path place IN ZIP_LISTS paths places)
        if(path IN_LIST skipped)
            continue()
        endif()
        if(place MATCHES "^batch=(.+)")
            set(group ${CMAKE_MATCH_1})
        else()
            if(place STREQUAL "new-batch" OR filled GREATER_EQUAL KQ_UNITY_BATCH_SIZE)
                math(EXPR batch "${batch} + 1")
                set(filled 0)
            endif()
            math(EXPR filled "${filled} + 1")
            set(group batch${batch})
        endif()
        set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${group})
    endforeach()
endfunction()

# Applies the options to every target defined so far; called once, last.
function(kq_apply_build_speedups)
    kq_collect_targets(${PROJECT_SOURCE_DIR} targets)

    # libFuzzer's coverage, where a fuzz target takes it.
    set(covered)
    if(KQ_FUZZ)
        foreach(t IN LISTS targets)
            if(t MATCHES "^fuzz_")
                kq_link_closure(${t} closure)
                list(APPEND covered ${t} ${closure})
            endif()
        endforeach()
        list(REMOVE_DUPLICATES covered)
        foreach(t IN LISTS covered)
            target_compile_options(${t} PRIVATE -fsanitize=fuzzer-no-link)
        endforeach()
    endif()

    if(NOT KQ_PRECOMPILED_HEADERS AND NOT KQ_UNOPTIMIZED_TEST_CODE AND NOT KQ_UNITY_BUILD
            AND NOT KQ_UNOPTIMIZED_LIBRARIES)
        return()
    endif()
    set(optimized)
    if(KQ_UNOPTIMIZED_LIBRARIES)
        kq_optimized_library_list(optimized)
        foreach(name IN LISTS optimized)
            if(NOT TARGET ${name})
                message(FATAL_ERROR "cmake/optimized-libraries.txt: no target ${name}")
            endif()
        endforeach()
        target_compile_definitions(kq_platform_native PRIVATE KQ_UNOPTIMIZED_LIBRARIES=1)
    endif()
    set(client_libraries)
    set(client_unused)
    set(library_sources "")
    set(unity_skip)
    if(KQ_UNITY_BUILD)
        if(TARGET kqclient)
            kq_link_closure(kqclient client_libraries)
            kq_client_unused_sources(client_unused)
        endif()
        kq_unity_skip_list(unity_skip)
        kq_unity_batch_list(unity_batch_paths unity_batch_places)
    endif()
    # C++ sources only: a C file of a library must not take these headers.
    set(library_headers)
    foreach(h IN LISTS KQ_STANDARD_PCH)
        list(APPEND library_headers "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
    endforeach()
    set(test_headers "$<$<COMPILE_LANGUAGE:CXX>:<gtest/gtest.h>>" ${library_headers})
    if(KQ_PRECOMPILED_HEADERS)
        # The targets that make the shared headers, built with the flags of
        # the targets that take them.
        set(empty_source ${PROJECT_BINARY_DIR}/kq_pch_source.cpp)
        file(CONFIGURE OUTPUT ${empty_source} CONTENT "// The shared precompiled headers' own source.\n")
        add_library(kq_pch_tests OBJECT ${empty_source})
        target_link_libraries(kq_pch_tests PRIVATE GTest::gtest)
        if(KQ_UNOPTIMIZED_TEST_CODE)
            target_compile_options(kq_pch_tests PRIVATE -O0)
        endif()
        target_precompile_headers(kq_pch_tests PRIVATE ${test_headers})
        add_library(kq_pch_libraries OBJECT ${empty_source})
        target_precompile_headers(kq_pch_libraries PRIVATE ${library_headers})
        add_library(kq_pch_covered_libraries OBJECT ${empty_source})
        target_compile_options(kq_pch_covered_libraries PRIVATE -fsanitize=fuzzer-no-link)
        target_precompile_headers(kq_pch_covered_libraries PRIVATE ${library_headers})
        if(KQ_UNOPTIMIZED_LIBRARIES)
            add_library(kq_pch_libraries_O0 OBJECT ${empty_source})
            target_compile_options(kq_pch_libraries_O0 PRIVATE -O0)
            target_precompile_headers(kq_pch_libraries_O0 PRIVATE ${library_headers})
            add_library(kq_pch_covered_libraries_O0 OBJECT ${empty_source})
            target_compile_options(kq_pch_covered_libraries_O0 PRIVATE -O0 -fsanitize=fuzzer-no-link)
            target_precompile_headers(kq_pch_covered_libraries_O0 PRIVATE ${library_headers})
        endif()
    endif()
    foreach(t IN LISTS targets)
        get_target_property(type ${t} TYPE)
        get_target_property(sources ${t} SOURCES)
        list(FILTER sources INCLUDE REGEX "\\.cpp$")
        list(LENGTH sources count)
        set(test_program FALSE)
        if(type STREQUAL "EXECUTABLE" AND t MATCHES "_tests$")
            set(test_program TRUE)
        endif()
        # The libraries, fuzz targets and other programs that compile
        # unoptimised, and the headers precompiled with their flags.
        set(pch_suffix "")
        if(KQ_UNOPTIMIZED_LIBRARIES AND NOT test_program AND NOT t IN_LIST optimized
                AND NOT t MATCHES "^kq_pch_"
                AND type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
            target_compile_options(${t} PRIVATE -O0)
            set(pch_suffix "_O0")
        endif()
        if(KQ_PRECOMPILED_HEADERS AND count GREATER 2)
            if(test_program)
                target_precompile_headers(${t} REUSE_FROM kq_pch_tests)
            elseif(type STREQUAL "STATIC_LIBRARY" AND t IN_LIST covered)
                target_precompile_headers(${t} REUSE_FROM kq_pch_covered_libraries${pch_suffix})
            elseif(type STREQUAL "STATIC_LIBRARY")
                target_precompile_headers(${t} REUSE_FROM kq_pch_libraries${pch_suffix})
            endif()
        endif()
        # A fuzz target's one source, built with the covered libraries' flags.
        if(KQ_PRECOMPILED_HEADERS AND type STREQUAL "OBJECT_LIBRARY" AND t MATCHES "^fuzz_" AND t IN_LIST covered)
            target_precompile_headers(${t} REUSE_FROM kq_pch_covered_libraries${pch_suffix})
        endif()
        if(KQ_UNOPTIMIZED_TEST_CODE AND test_program)
            target_compile_options(${t} PRIVATE -O0)
        endif()
        if(KQ_UNITY_BUILD AND count GREATER 2 AND (test_program OR type STREQUAL "STATIC_LIBRARY"))
            set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KQ_UNITY_BATCH_SIZE})
            get_target_property(source_dir ${t} SOURCE_DIR)
            set(paths)
            set(skipped)
            foreach(source IN LISTS sources)
                cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
                list(APPEND paths ${path})
                if(t IN_LIST client_libraries AND path IN_LIST client_unused)
                    list(APPEND skipped ${path})
                    continue()
                endif()
                foreach(entry IN LISTS unity_skip)
                    # A folder's entry ends with a slash: all its sources.
                    string(FIND "${path}" "${entry}" at)
                    if(path STREQUAL entry OR (entry MATCHES "/$" AND at EQUAL 0))
                        list(APPEND skipped ${path})
                        break()
                    endif()
                endforeach()
            endforeach()
            if(skipped)
                set_source_files_properties(${skipped} TARGET_DIRECTORY ${t}
                    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
            endif()
            if(test_program)
                kq_unity_groups(${t} "${paths}" "${skipped}" "${unity_batch_paths}" "${unity_batch_places}")
            else()
                set_target_properties(${t} PROPERTIES UNITY_BUILD_MODE GROUP)
                foreach(path IN LISTS paths)
                    if(NOT path IN_LIST skipped)
                        string(APPEND library_sources "${t}\t${path}\n")
                    endif()
                endforeach()
            endif()
        endif()
    endforeach()
    if(library_sources)
        kq_library_unity_groups("${library_sources}")
    endif()
endfunction()

# Puts the libraries' sources in batches whose sources cannot clash
# (scripts/unity-groups.py): lines "TARGET<tab>SOURCE" in, each source's
# UNITY_GROUP out. The batches are made when the build is configured: a
# header changed since to declare a name that a source of another file's
# batch declares too needs the build configured again.
function(kq_library_unity_groups lines)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(input ${PROJECT_BINARY_DIR}/kq_unity_sources.txt)
    set(output ${PROJECT_BINARY_DIR}/kq_unity_groups.txt)
    file(WRITE ${input} "${lines}")
    execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/unity-groups.py
            ${PROJECT_SOURCE_DIR} ${input} ${output} ${KQ_UNITY_BATCH_SIZE}
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "scripts/unity-groups.py failed: ${result}")
    endif()
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/scripts/unity-groups.py)
    file(STRINGS ${output} groups)
    foreach(line IN LISTS groups)
        string(REPLACE "\t" ";" fields "${line}")
        list(GET fields 0 path)
        list(GET fields 1 target)
        list(GET fields 2 group)
        set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${group})
    endforeach()
endfunction()
