# Checks that a fixture or table generator reproduces the committed files, in
# a scratch folder of its own (mktemp -d), removed afterwards.
#   -DSCRIPT=gen.py -DDIR=folder [-DPATTERN=glob]
#       copies the script into the scratch folder, runs it there, and compares
#       every file it makes (matching PATTERN) with the same name in DIR;
#   -DSCRIPT=gen.py -DEXPECTED=file
#       runs the script with a path in the scratch folder as its argument and
#       compares what it writes there with EXPECTED.
# The files are compared as numbers (tools/compare_regenerated.py): text,
# line and number counts and integers exactly, other numbers within
#   -DTOLERANCE=spec                   for every file (default: exact)
#   -DTOLERANCE_FOR="name=spec ..."    for the files called name, or with
#                                      name:K-L for numbers K to L of a line
# where spec is as compare_regenerated.py reads it (rel=R,abs=A,sig=N).
#   -DCOMPARE="cmd args"  compares with this command instead; the MADE and
#                         COMMITTED paths are appended.
set(python /usr/bin/python3)
if(COMPARE)
  separate_arguments(COMPARE UNIX_COMMAND "${COMPARE}")
else()
  set(COMPARE ${python} ${CMAKE_CURRENT_LIST_DIR}/../tools/compare_regenerated.py)
  if(TOLERANCE)
    list(APPEND COMPARE --tolerance ${TOLERANCE})
  endif()
  separate_arguments(entries UNIX_COMMAND "${TOLERANCE_FOR}")
  foreach(entry ${entries})
    string(FIND "${entry}" "=" at)
    string(SUBSTRING "${entry}" 0 ${at} name)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${entry}" ${at} -1 spec)
    list(APPEND COMPARE --tolerance-for ${name} ${spec})
  endforeach()
endif()

execute_process(COMMAND mktemp -d OUTPUT_VARIABLE scratch OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT IS_DIRECTORY "${scratch}")
  message(FATAL_ERROR "could not make a scratch folder")
endif()
get_filename_component(name ${SCRIPT} NAME)

if(EXPECTED)
  get_filename_component(made ${EXPECTED} NAME)
  execute_process(COMMAND ${python} ${SCRIPT} ${scratch}/${made} RESULT_VARIABLE rc)
  set(pairs ${scratch}/${made} ${EXPECTED})
else()
  if(NOT PATTERN)
    set(PATTERN *)
  endif()
  file(COPY ${SCRIPT} DESTINATION ${scratch})
  execute_process(COMMAND ${python} ${scratch}/${name} WORKING_DIRECTORY ${scratch}
                  RESULT_VARIABLE rc)
  file(GLOB made RELATIVE ${scratch} ${scratch}/${PATTERN})
  list(REMOVE_ITEM made ${name})
  set(pairs)
  foreach(f ${made})
    list(APPEND pairs ${scratch}/${f} ${DIR}/${f})
  endforeach()
endif()
if(NOT rc EQUAL 0)
  file(REMOVE_RECURSE ${scratch})
  message(FATAL_ERROR "${SCRIPT} failed")
endif()
if(NOT pairs)
  file(REMOVE_RECURSE ${scratch})
  message(FATAL_ERROR "${SCRIPT} made no file to compare")
endif()
execute_process(COMMAND ${COMPARE} ${pairs} RESULT_VARIABLE rc)
file(REMOVE_RECURSE ${scratch})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "what ${name} makes differs from the committed files")
endif()
