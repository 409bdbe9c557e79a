# ctest tests of a test program, SALVORIN_SUITES_PER_TEST of its GoogleTest
# suites to a process (SuiteTestsList.cmake says why). After each link the
# program's suites are listed into a ctest file that the folder's test file
# includes; `ctest -L <suite>` picks the test that runs a suite, and the
# program itself runs one test with --gtest_filter.
set(SALVORIN_SUITE_LIST_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/SuiteTestsList.cmake)
# Every ctest test runs in a temporary folder of its own, removed after it
# (TestFolder.sh says how): an add_test command starts with
# ${SALVORIN_TEST_FOLDER}, then the program and its arguments.
set(SALVORIN_TEST_FOLDER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/TestFolder.sh)
set(SALVORIN_TEST_FOLDER /bin/sh ${SALVORIN_TEST_FOLDER_SCRIPT})
set(SALVORIN_SUITES_PER_TEST 8 CACHE STRING "GoogleTest suites run by one ctest test")
# Suites that need a process of their own.
set(SALVORIN_ISOLATED_SUITES "InputDevicesSdlTest" CACHE STRING "Suites run alone (comma-separated)")

function(salvorin_discover_suites target)
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D "TEST_TARGET=${target}" -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
            -D "CTEST_FILE=${list_file}" -D "SUITES_PER_TEST=${SALVORIN_SUITES_PER_TEST}"
            -D "TEST_FOLDER_SCRIPT=${SALVORIN_TEST_FOLDER_SCRIPT}"
            -D "ISOLATED_SUITES=${SALVORIN_ISOLATED_SUITES}" -P ${SALVORIN_SUITE_LIST_SCRIPT}
    BYPRODUCTS ${list_file}
    VERBATIM)
  file(WRITE ${include_file}
    "if(EXISTS \"${list_file}\")\n"
    "  include(\"${list_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
