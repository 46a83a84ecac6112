include(GoogleTest)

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
            gtest_discover_tests(${target}_tests DISCOVERY_MODE PRE_TEST
                WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
        endif()
    endif()
endfunction()
