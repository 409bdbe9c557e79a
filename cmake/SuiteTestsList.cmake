# Run by salvorin_discover_suites after a test program links: lists its
# GoogleTest suites and writes ctest tests that run them, a few suites to a
# process: each process costs its start-up (the sanitizers' shadow memory,
# the libraries' loading, the registry pass) and its leak check at exit, a
# second or so under the sanitizers, which some 800 processes of one suite
# each made the better part of a CI run's ctest. A test is named
# <program>.<first suite>..<last suite> (<program>.<suite> when it runs one)
# and carries its suites' names as labels: `ctest -L <suite>` picks the test
# that runs a suite, and the program itself runs one test with
# --gtest_filter. A suite that needs a process of its own (SDL's virtual
# devices keep process-wide state) is listed in ISOLATED_SUITES. Each test
# runs through TEST_FOLDER_SCRIPT (TestFolder.sh: a temporary folder of its
# own), headless, and with OpenAL Soft's `null` driver alone: the tests play
# on its loopback device, and its probe of the other drivers would reach
# the PulseAudio server, whose client library makes a runtime folder in the
# temporary folder and a link to it in the user's ~/.config/pulse.
cmake_policy(SET CMP0057 NEW)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env SALVORIN_HEADLESS=1 ASAN_OPTIONS=detect_leaks=0
          ${TEST_EXECUTABLE} --gtest_list_tests
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE result
  TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${listing}")
endif()
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
if(NOT SUITES_PER_TEST)
  set(SUITES_PER_TEST 1)
endif()
string(REPLACE "," ";" isolated "${ISOLATED_SUITES}")

set(content "")
set(count 0)
set(batch "")
# Writes the ctest test of the suites in `batch` and empties it.
macro(flush_batch)
  list(LENGTH batch batch_size)
  if(batch_size GREATER 0)
    list(GET batch 0 first)
    list(GET batch -1 last)
    if(batch_size EQUAL 1)
      set(name "${TEST_TARGET}.${first}")
    else()
      set(name "${TEST_TARGET}.${first}..${last}")
    endif()
    list(TRANSFORM batch APPEND ".*" OUTPUT_VARIABLE patterns)
    list(JOIN patterns ":" filter)
    string(REPLACE "/" "_" labels "${batch}")
    string(APPEND content
      "add_test([==[${name}]==] /bin/sh [==[${TEST_FOLDER_SCRIPT}]==] [==[${TEST_EXECUTABLE}]==]"
      " [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES"
      " ENVIRONMENT [==[SALVORIN_HEADLESS=1;ALSOFT_DRIVERS=null]==] LABELS [==[${labels}]==])\n")
    math(EXPR count "${count} + 1")
    set(batch "")
  endif()
endmacro()

foreach(line IN LISTS lines)
  # Suite lines start in the first column and end their name with '.'
  # (a typed or parameterised suite adds a comment after it).
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "^DISABLED_")
      continue()
    endif()
    if(suite IN_LIST isolated)
      flush_batch()
      list(APPEND batch "${suite}")
      flush_batch()
      continue()
    endif()
    list(APPEND batch "${suite}")
    list(LENGTH batch batch_size)
    if(batch_size GREATER_EQUAL SUITES_PER_TEST)
      flush_batch()
    endif()
  endif()
endforeach()
flush_batch()
if(count EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no test suite")
endif()
file(WRITE "${CTEST_FILE}" "${content}")
