# salvorin_module(name [DIR path] [DEPENDS modules...] [LIBS libs...] [PCH headers...])
# Builds src/<path>/**/*.cpp (path defaults to the name) as an OBJECT library
# named <name>. Sub-folders that are modules of their own (a later
# salvorin_module whose DIR lies below) are left out of the parent. DEPENDS
# names the engine modules below this one; a program that links a module gets
# the objects of all of them (salvorin_link_modules).
function(salvorin_module name)
  cmake_parse_arguments(M "" "DIR" "DEPENDS;LIBS;PCH" ${ARGN})
  if(NOT M_DIR)
    set(M_DIR ${name})
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${M_DIR}/*.cpp)
  get_property(nested GLOBAL PROPERTY SALVORIN_NESTED_${M_DIR})
  foreach(sub IN LISTS nested)
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/src/${sub}/")
  endforeach()
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} OBJECT ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${M_DEPENDS} ${M_LIBS})
  # Precompiled headers: the module's most-included headers (its own or lower).
  if(M_PCH)
    target_precompile_headers(${name} PRIVATE ${M_PCH})
  endif()
  set_property(GLOBAL PROPERTY SALVORIN_PCH_${name} ${M_PCH})
  # SALVORIN_MODULE_UNITY_BATCH above 0 (the ci preset): the module's files
  # are compiled that many to a unity file, as the test programs' are.
  if(SALVORIN_MODULE_UNITY_BATCH GREATER 0 AND NOT srcs STREQUAL "${CMAKE_SOURCE_DIR}/cmake/empty.cpp")
    salvorin_unity_files(${name} ${SALVORIN_MODULE_UNITY_BATCH} module-unity)
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  # Transitive closure of the engine modules this one stands on.
  set(closure ${name})
  foreach(dep IN LISTS M_DEPENDS)
    get_property(dep_closure GLOBAL PROPERTY SALVORIN_CLOSURE_${dep})
    list(APPEND closure ${dep_closure})
  endforeach()
  list(REMOVE_DUPLICATES closure)
  set_property(GLOBAL PROPERTY SALVORIN_CLOSURE_${name} ${closure})
  set_property(GLOBAL PROPERTY SALVORIN_DIR_${name} ${M_DIR})
endfunction()

# Declares, before the parent module is made, that src/<dir> is a module of
# its own inside src/<parent-dir>.
function(salvorin_nested_dir parent_dir dir)
  set_property(GLOBAL APPEND PROPERTY SALVORIN_NESTED_${parent_dir} ${dir})
endfunction()

# Links a program with the objects of the given modules and of every module
# they stand on.
function(salvorin_link_modules target)
  set(all)
  foreach(mod IN LISTS ARGN)
    get_property(c GLOBAL PROPERTY SALVORIN_CLOSURE_${mod})
    list(APPEND all ${c})
  endforeach()
  list(REMOVE_DUPLICATES all)
  target_link_libraries(${target} PRIVATE ${all})
endfunction()

# Test programs of the ci preset: SALVORIN_TEST_FLAGS are added to their
# compilations (e.g. -O0: the code under test keeps the preset's optimisation,
# the tests themselves compile several times faster) and, with a
# SALVORIN_TEST_UNITY_BATCH above 0, their files are compiled that many to a
# unity file, which spares each file the precompiled header's load and the
# instantiation of the same templates. Names a test file keeps to itself go
# in its anonymous namespace and must differ from its batch neighbours'.
# gcc's -Wsubobject-linkage is meant for headers and fires on every fixture
# of an anonymous namespace once the file is included in a unity file.
#
# The unity files are written here rather than by CMake's UNITY_BUILD, whose
# files include each source by its absolute path: a clone in another folder
# (CI's) would hash every unity file differently and find nothing in the
# compiler cache. Ours name each source relative to the unity file's own
# folder, so that with the build folder inside the checkout the same commit
# gives the same files everywhere. A file is rewritten only when its content
# changes, so running cmake again recompiles nothing.
function(salvorin_test_build_options target)
  if(SALVORIN_TEST_FLAGS)
    target_compile_options(${target} PRIVATE ${SALVORIN_TEST_FLAGS})
  endif()
  if(SALVORIN_TEST_UNITY_BATCH GREATER 0)
    salvorin_unity_files(${target} ${SALVORIN_TEST_UNITY_BATCH} unity)
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# Replaces the C++ sources of a module or a test program by unity files of
# `batch` sources each, in the order of the target's sources, written in
# <build>/<folder>/<target>/ (the include check reads the test programs' in
# <build>/unity/); the sources stay in the target as headers (shown by IDEs,
# not compiled on their own).
function(salvorin_unity_files target batch folder)
  get_target_property(srcs ${target} SOURCES)
  set(unity_dir ${CMAKE_CURRENT_BINARY_DIR}/${folder}/${target})
  set(unity_srcs)
  set(content)
  set(count 0)
  set(index 0)
  foreach(src IN LISTS srcs)
    get_filename_component(path ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH rel ${unity_dir} ${path})
    string(APPEND content "#include \"${rel}\"\n")
    math(EXPR count "${count} + 1")
    if(count EQUAL batch)
      salvorin_write_unity_file(${unity_dir}/unity_${index}.cpp "${content}")
      list(APPEND unity_srcs ${unity_dir}/unity_${index}.cpp)
      math(EXPR index "${index} + 1")
      set(content)
      set(count 0)
    endif()
  endforeach()
  if(count GREATER 0)
    salvorin_write_unity_file(${unity_dir}/unity_${index}.cpp "${content}")
    list(APPEND unity_srcs ${unity_dir}/unity_${index}.cpp)
  endif()
  set_source_files_properties(${srcs} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${unity_srcs})
endfunction()

function(salvorin_write_unity_file file content)
  file(CONFIGURE OUTPUT ${file} CONTENT "// Made by CMake: a unity file.\n${content}" @ONLY)
endfunction()

# salvorin_module_tests(name): one GoogleTest program per module from
# tests/<module dir>/**/*.cpp, linked with the module and what it stands on.
function(salvorin_module_tests name)
  get_property(dir GLOBAL PROPERTY SALVORIN_DIR_${name})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  get_property(nested GLOBAL PROPERTY SALVORIN_NESTED_${dir})
  get_property(separate GLOBAL PROPERTY SALVORIN_SEPARATE_TEST_DIRS)
  foreach(sub IN LISTS nested separate)
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/tests/${sub}/")
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name}_tests ${srcs})
  salvorin_link_modules(${name}_tests ${name})
  salvorin_test_program(${name}_tests ${name})
endfunction()

# salvorin_separate_tests(program DIR folder MODULES modules... [SOURCES files...]):
# the tests of tests/<folder>/ (a folder inside a module's tests) form a
# program of their own, linked with the modules (and what they stand on) and
# the extra test sources (a global test environment), and are left out of
# the module's program. For tests that change the whole program they run in:
# the allocation counter replaces the global operator new and delete, which
# would hide a mismatched new[] and delete from the sanitizer in every other
# test of the module. Called before the module's salvorin_module_tests.
function(salvorin_separate_tests program)
  cmake_parse_arguments(S "" "DIR" "MODULES;SOURCES" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY SALVORIN_SEPARATE_TEST_DIRS ${S_DIR})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${S_DIR}/*.cpp)
  list(TRANSFORM S_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
  add_executable(${program} ${srcs} ${S_SOURCES})
  salvorin_link_modules(${program} ${S_MODULES})
  list(GET S_MODULES 0 first)
  salvorin_test_program(${program} ${first})
endfunction()

# What every test program gets: GoogleTest and its main, the tests' include
# folder, the build's paths, the precompiled headers of GoogleTest and of the
# module tested, the ci preset's options and its ctest tests.
function(salvorin_test_program target module)
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gtest_main)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  # SALVORIN_TEST_DATA: SalvorinPaths.h of the build folder.
  target_include_directories(${target} PRIVATE ${SALVORIN_GENERATED_DIR})
  target_link_libraries(${target} PRIVATE salvorin_paths)
  get_property(pch GLOBAL PROPERTY SALVORIN_PCH_${module})
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h> ${pch})
  salvorin_test_build_options(${target})
  salvorin_discover_suites(${target})
endfunction()
