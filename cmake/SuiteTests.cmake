# One ctest test per GoogleTest suite of a test program. Each test process
# costs its start-up (the sanitizers' shadow memory, the registry pass, the
# leak check at exit) whatever it runs, so a process a suite instead of a
# process a test keeps ctest's share of a CI run small. After each link the
# program's suites are listed into a ctest file that the folder's test file
# includes; ctest -R still picks a suite, and the program itself runs one
# test with --gtest_filter.
set(SALVORIN_SUITE_LIST_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/SuiteTestsList.cmake)

function(salvorin_discover_suites target)
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D "TEST_TARGET=${target}" -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
            -D "CTEST_FILE=${list_file}" -P ${SALVORIN_SUITE_LIST_SCRIPT}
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
