# Build-time savings for the test command's one big build (scripts/test.sh),
# off by default so that everyday builds stay plain for ccache.
#
# KQ_PRECOMPILED_HEADERS: every library and test program of the project
#   parses the standard headers (and the tests GoogleTest) once per target
#   instead of once per source file.
# KQ_UNOPTIMIZED_TEST_CODE: the test programs' own sources compile at -O0;
#   the libraries they exercise keep the build's optimisation. Test code is
#   thin, and its optimisation under the sanitizers costs more to compile
#   than it saves in running.
option(KQ_PRECOMPILED_HEADERS "Precompile the standard and test headers per target" OFF)
option(KQ_UNOPTIMIZED_TEST_CODE "Compile the test programs' own sources at -O0" OFF)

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

# Applies the options to every target defined so far; called once, last.
function(kq_apply_build_speedups)
    if(NOT KQ_PRECOMPILED_HEADERS AND NOT KQ_UNOPTIMIZED_TEST_CODE)
        return()
    endif()
    kq_collect_targets(${PROJECT_SOURCE_DIR} targets)
    # C++ sources only: a C file of a library must not take these headers.
    set(library_headers)
    foreach(h IN LISTS KQ_STANDARD_PCH)
        list(APPEND library_headers "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
    endforeach()
    set(test_headers "$<$<COMPILE_LANGUAGE:CXX>:<gtest/gtest.h>>" ${library_headers})
    foreach(t IN LISTS targets)
        get_target_property(type ${t} TYPE)
        get_target_property(sources ${t} SOURCES)
        list(FILTER sources INCLUDE REGEX "\\.cpp$")
        list(LENGTH sources count)
        set(test_program FALSE)
        if(type STREQUAL "EXECUTABLE" AND t MATCHES "_tests$")
            set(test_program TRUE)
        endif()
        if(KQ_PRECOMPILED_HEADERS AND count GREATER 2)
            if(test_program)
                target_precompile_headers(${t} PRIVATE ${test_headers})
            elseif(type STREQUAL "STATIC_LIBRARY")
                target_precompile_headers(${t} PRIVATE ${library_headers})
            endif()
        endif()
        if(KQ_UNOPTIMIZED_TEST_CODE AND test_program)
            target_compile_options(${t} PRIVATE -O0)
        endif()
    endforeach()
endfunction()
