# Fuzz targets: fuzz/<target>.cpp defines LLVMFuzzerTestOneInput; its seeds lie
# in fuzz/corpus/<target>/ (saved crash cases too).
#  - SALVORIN_FUZZ (clang, `fuzz` preset): real libFuzzer programs.
#  - SALVORIN_FUZZ_REPLAY (`ci` preset): the same entry linked with our own
#    driver that reads each file of the corpus; ctest replays every corpus.
file(GLOB FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
list(FILTER FUZZ_SOURCES EXCLUDE REGEX ".*/replay_driver\\.cpp$")
foreach(src IN LISTS FUZZ_SOURCES)
  get_filename_component(name ${src} NAME_WE)
  if(SALVORIN_FUZZ)
    add_executable(fuzz_${name} ${src})
    salvorin_link_modules(fuzz_${name} ${SALVORIN_MODULES})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  elseif(SALVORIN_FUZZ_REPLAY)
    add_executable(fuzz_${name} ${src} ${CMAKE_SOURCE_DIR}/fuzz/replay_driver.cpp)
    salvorin_link_modules(fuzz_${name} ${SALVORIN_MODULES})
    if(SALVORIN_TESTS)
      add_test(NAME fuzz_replay_${name}
               COMMAND fuzz_${name} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
      # No modal message box may wait for a click while a corpus replays.
      set_tests_properties(fuzz_replay_${name} PROPERTIES ENVIRONMENT "SALVORIN_HEADLESS=1")
    endif()
  endif()
endforeach()
