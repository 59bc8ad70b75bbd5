# Max externals: shared libraries named after their class, loaded by the
# headless host (platform/maxhost) with dlopen(RTLD_LOCAL).

# Every external lands here unless told otherwise; maxhost searches it by default.
set(ORVEL_EXTERNALS_DIR ${CMAKE_BINARY_DIR}/externals-bin CACHE INTERNAL
    "Folder of the built Max externals")

# orvel_add_external(TARGET CLASS name SOURCES files... [LIBS libs...]
#                    [OUTPUT_DIRECTORY dir])
#   Builds CLASS.so (e.g. "orvelverb~.so") from the sources: hidden visibility,
#   static libraries' symbols kept inside (--exclude-libs,ALL), only `main` and
#   `ext_main` exported (define them with MAXHOST_EXT_MAIN), linked against
#   libmaxapi.so. TARGET is the CMake target name (no '~' allowed there).
function(orvel_add_external target)
  cmake_parse_arguments(A "" "CLASS;OUTPUT_DIRECTORY" "SOURCES;LIBS" ${ARGN})
  if(NOT A_CLASS)
    set(A_CLASS ${target})
  endif()
  if(NOT A_OUTPUT_DIRECTORY)
    set(A_OUTPUT_DIRECTORY ${ORVEL_EXTERNALS_DIR})
  endif()
  add_library(${target} MODULE ${A_SOURCES})
  target_link_libraries(${target} PRIVATE maxapi ${A_LIBS})
  set_target_properties(${target} PROPERTIES
      PREFIX ""
      OUTPUT_NAME "${A_CLASS}"
      SUFFIX ".so"
      LIBRARY_OUTPUT_DIRECTORY ${A_OUTPUT_DIRECTORY}
      C_VISIBILITY_PRESET hidden
      CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL)
endfunction()
