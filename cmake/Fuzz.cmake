# Fuzz targets: fuzz/<target>.cpp defines LLVMFuzzerTestOneInput; its seeds lie
# in fuzz/corpus/<target>/ (saved crash cases too).
#  - SALVORIN_FUZZ (clang, `fuzz` preset): real libFuzzer programs.
#  - SALVORIN_FUZZ_REPLAY (`ci` preset): every entry linked into one program,
#    `fuzz_replay`, with our own driver that reads each file of a corpus;
#    ctest replays every corpus (`fuzz_replay_<target>`).
file(GLOB FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
list(FILTER FUZZ_SOURCES EXCLUDE REGEX ".*/replay_driver\\.cpp$")
foreach(src IN LISTS FUZZ_SOURCES)
  get_filename_component(name ${src} NAME_WE)
  if(SALVORIN_FUZZ)
    add_executable(fuzz_${name} ${src})
    salvorin_link_modules(fuzz_${name} ${SALVORIN_MODULES})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  elseif(SALVORIN_FUZZ_REPLAY)
    # One program replays every target (one link, not one a target): each
    # target's entry is renamed after the target, and the driver calls it by
    # name (`fuzz_replay <target> <files or folders>...`).
    set_source_files_properties(${src} PROPERTIES
      COMPILE_DEFINITIONS LLVMFuzzerTestOneInput=SalvorinFuzz_${name})
    list(APPEND FUZZ_REPLAY_NAMES ${name})
    if(SALVORIN_TESTS)
      add_test(NAME fuzz_replay_${name}
               COMMAND ${SALVORIN_TEST_FOLDER} $<TARGET_FILE:fuzz_replay> ${name}
                       ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
      # No modal message box may wait for a click while a corpus replays.
      set_tests_properties(fuzz_replay_${name} PROPERTIES ENVIRONMENT "SALVORIN_HEADLESS=1")
    endif()
  endif()
endforeach()
if(FUZZ_REPLAY_NAMES)
  set(table "// Made by CMake: the fuzz targets of fuzz/, by name.\n#include \"replay_driver.h\"\n\n")
  set(entries)
  foreach(name IN LISTS FUZZ_REPLAY_NAMES)
    string(APPEND table "extern \"C\" int SalvorinFuzz_${name}(const uint8_t* data, size_t size);\n")
    string(APPEND entries "    {\"${name}\", &SalvorinFuzz_${name}},\n")
  endforeach()
  string(APPEND table "\nconst SFuzzReplayTarget g_FuzzReplayTargets[] = {\n${entries}};\n"
    "const size_t g_FuzzReplayTargetCount = sizeof(g_FuzzReplayTargets) / sizeof(g_FuzzReplayTargets[0]);\n")
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/fuzz/replay_targets.cpp CONTENT "${table}" @ONLY)
  add_executable(fuzz_replay ${FUZZ_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/replay_driver.cpp
    ${CMAKE_BINARY_DIR}/fuzz/replay_targets.cpp)
  target_include_directories(fuzz_replay PRIVATE ${CMAKE_SOURCE_DIR}/fuzz)
  salvorin_link_modules(fuzz_replay ${SALVORIN_MODULES})
endif()
