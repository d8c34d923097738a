cmake_minimum_required(VERSION 3.25)
# Runs prunexctl with ARGS and checks its exit code. Its output must equal the
# file EXPECT when that is a .json or .txt file (with "%DATA%" standing for the
# fixture folder), whatever the exit code; otherwise, on success its output
# and on failure its messages must contain the text EXPECT.
#
# "%EMPTY%" in ARGS stands for an empty argument, which a CMake list cannot
# carry. FIFO names a FIFO made before the run (and removed after); OUTFILE
# takes the tool's standard output instead of the check (e.g. /dev/full).
set(line "exec '${TOOL}'")
foreach(arg IN LISTS ARGS)
  if(arg STREQUAL "%EMPTY%")
    set(arg "")
  endif()
  string(APPEND line " '${arg}'")
endforeach()
if(OUTFILE)
  string(APPEND line " >'${OUTFILE}'")
endif()
if(FIFO)
  get_filename_component(folder ${FIFO} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(REMOVE ${FIFO})
  execute_process(COMMAND mkfifo ${FIFO} RESULT_VARIABLE made)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "cannot make the FIFO ${FIFO}")
  endif()
endif()
# A tool that waits for ever (on a FIFO, say) fails here rather than holding
# up the whole test run.
execute_process(COMMAND sh -c "${line}" RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err
                TIMEOUT 60)
if(FIFO)
  file(REMOVE ${FIFO})
endif()
if(NOT code EQUAL EXIT)
  message(FATAL_ERROR "exit code ${code}, expected ${EXIT}\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(EXPECT MATCHES "\\.(json|txt)$")
  file(READ ${EXPECT} expected)
  string(REPLACE "%DATA%" "${DATA}" expected "${expected}")
  if(NOT out STREQUAL expected)
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/prunexctl-actual.json "${out}")
    message(FATAL_ERROR "output differs from ${EXPECT}; actual output in ${CMAKE_CURRENT_BINARY_DIR}/prunexctl-actual.json")
  endif()
else()
  # A text: in the output on success, in the messages on failure.
  if(EXIT EQUAL 0)
    set(seen "${out}")
  else()
    set(seen "${err}")
  endif()
  string(FIND "${seen}" "${EXPECT}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "exit code ${code}; no \"${EXPECT}\" in:\n${seen}")
  endif()
endif()
