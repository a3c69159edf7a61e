# Test helpers shared by every folder.
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

# The CTest label of a test is the top folder it lives in, so that
# `ctest -L platform` runs one area.
function(celvane_area_of out_var)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" ";" parts "${rel}")
    list(GET parts 0 area)
    set(${out_var} ${area} PARENT_SCOPE)
endfunction()

# Every test program fails a test that asked for a text id no string table
# holds, in its own process or in a program it started.
add_library(celvane_missing_texts_check OBJECT ${CMAKE_SOURCE_DIR}/core/tests/missing_texts_check.cpp)
target_link_libraries(celvane_missing_texts_check PRIVATE GTest::gtest)

# Every test program fails a test after which a file of the build's device
# image changed: the program tests' roots share its files by hard links.
add_library(celvane_device_image_check OBJECT ${CMAKE_SOURCE_DIR}/core/tests/device_image_check.cpp)
target_link_libraries(celvane_device_image_check PRIVATE GTest::gtest)
target_compile_definitions(celvane_device_image_check PRIVATE
    CELVANE_DEVICE_IMAGE_DIR="${CMAKE_BINARY_DIR}/device-image")

# Every test file parses the test framework's and the standard library's
# headers once per build, not once per batch: they are precompiled by one
# program of the tests' own flags, whose header every test program reuses (a
# header file a test includes itself then costs nothing).
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/celvane_test_headers.cpp CONTENT "int main() { return 0; }\n")
add_executable(celvane_test_headers ${CMAKE_BINARY_DIR}/celvane_test_headers.cpp)
set_target_properties(celvane_test_headers PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_libraries(celvane_test_headers PRIVATE GTest::gtest)
target_compile_options(celvane_test_headers PRIVATE -O0)
target_compile_definitions(celvane_test_headers PRIVATE
    CELVANE_DEVICE_IMAGE_DIR="${CMAKE_BINARY_DIR}/device-image")
target_precompile_headers(celvane_test_headers PRIVATE
    <gtest/gtest.h> <algorithm> <atomic> <chrono> <cmath> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
    <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string> <thread> <vector>)

# celvane_add_test(<name> SOURCES <files...> [LIBS <targets...>])
function(celvane_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    celvane_area_of(area)
    add_executable(${name} ${T_SOURCES})
    # The test programs, for the checks that look at every one of them.
    set_property(GLOBAL APPEND PROPERTY CELVANE_TEST_PROGRAMS ${name})
    target_link_libraries(${name} PRIVATE ${T_LIBS} celvane_missing_texts_check
                                          celvane_device_image_check GTest::gtest GTest::gmock
                                          GTest::gtest_main)
    # The program tests lay out their device roots as copies of the build's
    # device image (its programs, libraries and fonts linked, not copied).
    target_compile_definitions(${name} PRIVATE
        CELVANE_DEVICE_IMAGE_DIR="${CMAKE_BINARY_DIR}/device-image")
    # A test's own code is compiled without optimisation: the product code it
    # drives keeps the build's optimisation (the sanitizer builds' included,
    # which run the programs at twice the speed), and a test file's many small
    # macro-made functions compile in two thirds of the time.
    target_compile_options(${name} PRIVATE -O0)
    target_precompile_headers(${name} REUSE_FROM celvane_test_headers)
    if(area STREQUAL "app" OR area STREQUAL "language" OR area STREQUAL "tools")
        add_dependencies(${name} device-image)
    endif()
    # Each program lists its tests when ctest first starts after a build; on
    # a loaded machine (a sanitizer build on two busy cores) the listing may
    # take far longer than CMake's five seconds, which would fail the run.
    # The limit only ends a listing that hangs.
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 600
        PROPERTIES LABELS ${area} ENVIRONMENT "CELVANE_BUILD_BIN=${CMAKE_BINARY_DIR}/bin")
endfunction()

# Visits every direct subfolder that has its own CMakeLists.txt.
macro(celvane_add_subfolders)
    file(GLOB _children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT _children)
    foreach(_child ${_children})
        if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt)
            add_subdirectory(${_child})
        endif()
    endforeach()
endmacro()

# A libFuzzer program `name` from `source`, over `library`, which is built with
# the fuzzer's coverage. Only with -DCELVANE_FUZZ=ON and clang.
function(celvane_add_fuzz_target name source library)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "CELVANE_FUZZ needs clang (libFuzzer)")
    endif()
    target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link)
    add_executable(${name} ${source})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${library})
endfunction()
