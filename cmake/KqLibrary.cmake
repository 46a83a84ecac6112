include(GoogleTest)

# Each test case is a CTest test of its own by default. With KQ_TEST_SHARDS
# set to N > 0, each test program runs instead as N CTest tests, GoogleTest's
# shards of its cases: a sanitized test program takes a good part of a second
# to start, and thousands of starts cost more than the tests themselves.
set(KQ_TEST_SHARDS 0 CACHE STRING "Run each test program as this many shards (0: one test per case)")

# kq_add_gtests(<target> [WORKING_DIRECTORY <dir>] [SHARD_FACTOR <f>])
#   SHARD_FACTOR: a program whose cases start other programs (kqclient,
#   kqserver) runs as f times as many shards, started before the others:
#   its shards are the longest, and the quick programs fill the processors
#   around them instead of leaving them idle at the end.
function(kq_add_gtests target)
    cmake_parse_arguments(ARG "" "WORKING_DIRECTORY;SHARD_FACTOR" "" ${ARGN})
    if(NOT ARG_WORKING_DIRECTORY)
        set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    endif()
    if(NOT ARG_SHARD_FACTOR)
        set(ARG_SHARD_FACTOR 1)
    endif()
    if(KQ_TEST_SHARDS GREATER 0)
        math(EXPR shards "${KQ_TEST_SHARDS} * ${ARG_SHARD_FACTOR}")
        math(EXPR last "${shards} - 1")
        foreach(i RANGE ${last})
            add_test(NAME ${target}/${i} COMMAND ${target} WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY})
            set_tests_properties(${target}/${i} PROPERTIES
                ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i}")
            if(ARG_SHARD_FACTOR GREATER 1)
                set_tests_properties(${target}/${i} PROPERTIES COST 1000)
            endif()
        endforeach()
    else()
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY})
    endif()
endfunction()

# kq_library(<target> DEPS <targets...> [TEST_MAIN <target>])
#   One static library per folder: every .cpp of the folder (not of its
#   subfolders) goes in. When the folder has a tests/ subfolder, its .cpp files
#   build into one test executable <target>_tests, registered with CTest.
function(kq_library target)
    cmake_parse_arguments(ARG "" "TEST_MAIN" "DEPS;TEST_DEPS" ${ARGN})
    if(NOT ARG_TEST_MAIN)
        set(ARG_TEST_MAIN kq_test_main)
    endif()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        set(sources ${PROJECT_SOURCE_DIR}/cmake/Empty.cpp)
    endif()
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    if(ARG_DEPS)
        target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    endif()
    if(KQ_BUILD_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
        file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
        if(test_sources)
            add_executable(${target}_tests ${test_sources})
            target_link_libraries(${target}_tests PRIVATE ${target} ${ARG_TEST_DEPS} ${ARG_TEST_MAIN} GTest::gtest)
            target_compile_definitions(${target}_tests PRIVATE
                KQ_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
            kq_add_gtests(${target}_tests)
        endif()
    endif()
endfunction()
