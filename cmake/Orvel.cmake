# Helpers shared by every directory of the tree.

# orvel_add_subdirectories()
#   Adds every immediate child directory of the current source directory that
#   holds a CMakeLists.txt, in name order. Lets an area add a folder without
#   touching its parent's list.
function(orvel_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# orvel_add_gtest(NAME SOURCES files... [LIBS libs...] [LABELS labels...]
#                 [WORKING_DIRECTORY dir] [ENVIRONMENT VAR=value...])
#   A GoogleTest executable whose tests are registered with CTest one by one
#   (Suite.Test names), with the given labels (default: unit).
function(orvel_add_gtest name)
  cmake_parse_arguments(A "" "WORKING_DIRECTORY" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  if(NOT A_LABELS)
    set(A_LABELS unit)
  endif()
  if(NOT A_WORKING_DIRECTORY)
    set(A_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gmock GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
      ORVEL_SOURCE_DIR="${ORVEL_ROOT}"
      ORVEL_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
      ORVEL_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  # Only the first label survives the discovery's property list; a file
  # included after the discovered tests sets the whole list.
  list(GET A_LABELS 0 first_label)
  set(props LABELS "${first_label}")
  if(A_ENVIRONMENT)
    list(APPEND props ENVIRONMENT "${A_ENVIRONMENT}")
  endif()
  # Tests labelled tsan also run in the ThreadSanitizer tree, which builds
  # only them (target orvel_tsan_tests).
  if("tsan" IN_LIST A_LABELS)
    set_property(GLOBAL APPEND PROPERTY ORVEL_TSAN_TARGETS ${name})
  endif()
  gtest_discover_tests(${name}
      WORKING_DIRECTORY ${A_WORKING_DIRECTORY}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 120
      TEST_LIST ${name}_TESTS
      PROPERTIES ${props})
  list(LENGTH A_LABELS label_count)
  if(label_count GREATER 1)
    set(label_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${label_file}
        "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${A_LABELS}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
  endif()
endfunction()

# orvel_add_script_test(NAME COMMAND cmd args... [LABELS labels...] [ENVIRONMENT ...])
#   A test that runs a command (a fixture check script, a host patch, ...).
function(orvel_add_script_test name)
  cmake_parse_arguments(A "" "WORKING_DIRECTORY" "COMMAND;LABELS;ENVIRONMENT" ${ARGN})
  if(NOT A_LABELS)
    set(A_LABELS unit)
  endif()
  if(NOT A_WORKING_DIRECTORY)
    set(A_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  add_test(NAME ${name} COMMAND ${A_COMMAND} WORKING_DIRECTORY ${A_WORKING_DIRECTORY})
  set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}")
  if(A_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${A_ENVIRONMENT}")
  endif()
endfunction()

# orvel_add_bench(NAME SOURCES files... [LIBS libs...])
#   A Google Benchmark executable (Release builds; not run by the tests).
function(orvel_add_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# orvel_add_fuzzer(NAME SOURCES files... [LIBS libs...] CORPUS dir)
#   A fuzz target defining LLVMFuzzerTestOneInput. With ORVEL_FUZZ (clang) it
#   links libFuzzer; otherwise it links a replay driver, and in the sanitizer
#   tree a test replays every file of the corpus through it.
function(orvel_add_fuzzer name)
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  if(ORVEL_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${name} PRIVATE ${ORVEL_ROOT}/fuzz/common/ReplayMain.cpp)
    if(ORVEL_SANITIZE AND A_CORPUS AND ORVEL_BUILD_TESTS)
      add_test(NAME Fuzz.${name}.corpus COMMAND ${name} ${A_CORPUS})
      set_tests_properties(Fuzz.${name}.corpus PROPERTIES LABELS "unit;fuzz")
    endif()
  endif()
endfunction()

# orvel_add_cdl_fixtures(TARGET name DIR folder)
#   Compiles every .cdl of the folder with ncgen -4 into fixtures/<stem>.sofa
#   of the current build folder; the target builds them all.
function(orvel_add_cdl_fixtures)
  cmake_parse_arguments(A "" "TARGET;DIR" "" ${ARGN})
  find_program(ORVEL_NCGEN ncgen REQUIRED)
  file(GLOB cdls CONFIGURE_DEPENDS ${A_DIR}/*.cdl)
  set(outputs)
  foreach(cdl ${cdls})
    get_filename_component(stem ${cdl} NAME_WE)
    set(nc ${CMAKE_CURRENT_BINARY_DIR}/fixtures/${stem}.sofa)
    add_custom_command(OUTPUT ${nc}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/fixtures
        COMMAND ${ORVEL_NCGEN} -4 -o ${nc} ${cdl}
        DEPENDS ${cdl} VERBATIM)
    list(APPEND outputs ${nc})
  endforeach()
  add_custom_target(${A_TARGET} DEPENDS ${outputs})
endfunction()
