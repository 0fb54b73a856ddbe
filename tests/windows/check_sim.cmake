# corvantide-sim.exe under Wine. The default scenario, played in a fresh folder, prints the trace
# the Linux build prints (EXPECTED, LF line ends) with CR LF line ends; hostile scenarios get
# their exit code and message at once.
# Run as: cmake -DSIM=... -DWINE_RUN=... -DEXPECTED=... -DWORK_DIR=... -P check_sim.cmake
#         (WINEPREFIX set in the environment)
include(${CMAKE_CURRENT_LIST_DIR}/crlf_lines.cmake)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/default")
execute_process(COMMAND "${WINE_RUN}" "${SIM}" WORKING_DIRECTORY "${WORK_DIR}/default"
                RESULT_VARIABLE status OUTPUT_FILE "${WORK_DIR}/default.txt" ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the default scenario exited with ${status}: ${errors}")
endif()
crlf_lines("${WORK_DIR}/default.txt" "the simulator's output" line_ends)
if(line_ends LESS 10)
  message(FATAL_ERROR "the default scenario printed only ${line_ends} lines")
endif()
file(STRINGS "${WORK_DIR}/default.txt" lines)
list(POP_FRONT lines header)  # "corvantide-sim: (built-in scenario) in FOLDER"
if(NOT header MATCHES "^corvantide-sim: \\(built-in scenario\\) in ")
  message(FATAL_ERROR "unexpected first line: ${header}")
endif()
file(STRINGS "${EXPECTED}" expected)
list(LENGTH lines got_count)
list(LENGTH expected expected_count)
if(NOT got_count EQUAL expected_count)
  message(FATAL_ERROR "${got_count} trace lines, the Linux trace has ${expected_count}")
endif()
foreach(i RANGE 1 ${got_count})
  math(EXPR at "${i} - 1")
  list(GET lines ${at} got)
  list(GET expected ${at} want)
  string(REPLACE "\r" "" got "${got}")
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "trace line ${i} differs from the Linux trace:\n  ${got}\n  ${want}")
  endif()
endforeach()

# Hostile input: (name, scenario text or "", arguments, exit code, start of the message).
file(MAKE_DIRECTORY "${WORK_DIR}/hostile/Corvantide.ini")
file(WRITE "${WORK_DIR}/hostile/Corvantide.ini/keep" "")
file(WRITE "${WORK_DIR}/hostile/long-wait.txt" "wait 4294967295\n")
string(ASCII 27 escape)
file(WRITE "${WORK_DIR}/hostile/escape.txt" "jump${escape}c!\n")
file(WRITE "${WORK_DIR}/hostile/write.txt" "write-ini\n[Settings]\nend\n")
set(cases
  "folder|.|2|corvantide-sim: cannot read scenario .: it is a folder"
  "long wait|long-wait.txt|2|corvantide-sim: long-wait.txt:1: 'wait 4294967295' takes the scenario past"
  "escape|escape.txt|2|corvantide-sim: escape.txt:1: unknown command 'jump\\x1Bc!'"
  "write-ini|write.txt|1|corvantide-sim: line 1: write-ini: cannot replace Corvantide.ini")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 argument)
  list(GET case 2 want_status)
  list(GET case 3 want_message)
  execute_process(COMMAND "${WINE_RUN}" "${SIM}" "${argument}"
                  WORKING_DIRECTORY "${WORK_DIR}/hostile" RESULT_VARIABLE status
                  OUTPUT_QUIET ERROR_VARIABLE errors)
  string(FIND "${errors}" "${want_message}" at)
  if(NOT status EQUAL want_status OR NOT at EQUAL 0)
    message(FATAL_ERROR "${name}: exit ${status} (want ${want_status}), message:\n${errors}"
                        "want one starting with:\n${want_message}")
  endif()
endforeach()
# Standard input is read as bytes, as a file is: a session with CR LF line ends and a 0x1A byte
# in a remark (which the C runtime's text mode takes for the end of the input) plays every
# command from "-" as from its path, each in a fresh folder; only the first line (the session's
# name and folder) differs.
string(ASCII 13 cr)
string(ASCII 26 sub)
file(MAKE_DIRECTORY "${WORK_DIR}/by_path" "${WORK_DIR}/by_stdin")
file(WRITE "${WORK_DIR}/by_path/session.txt"
     "frames 2${cr}\n# a remark ${sub} in the middle${cr}\ntap F5${cr}\nwait 1000${cr}\n"
     "frames 3${cr}\nswitch off${cr}\nframes 2${cr}\n")
execute_process(COMMAND "${WINE_RUN}" "${SIM}" session.txt WORKING_DIRECTORY "${WORK_DIR}/by_path"
                RESULT_VARIABLE by_path_status OUTPUT_FILE "${WORK_DIR}/by_path.txt")
execute_process(COMMAND "${WINE_RUN}" "${SIM}" - WORKING_DIRECTORY "${WORK_DIR}/by_stdin"
                INPUT_FILE "${WORK_DIR}/by_path/session.txt" RESULT_VARIABLE by_stdin_status
                OUTPUT_FILE "${WORK_DIR}/by_stdin.txt")
file(STRINGS "${WORK_DIR}/by_path.txt" by_path)
file(STRINGS "${WORK_DIR}/by_stdin.txt" by_stdin)
list(POP_FRONT by_path)
list(POP_FRONT by_stdin)
list(TRANSFORM by_path REPLACE "\r$" "")
list(TRANSFORM by_stdin REPLACE "\r$" "")
list(FIND by_stdin "> switch off" switched_off)
if(NOT by_stdin STREQUAL by_path OR NOT by_stdin_status EQUAL by_path_status
   OR switched_off EQUAL -1)
  string(REPLACE ";" "\n" by_path "${by_path}")
  string(REPLACE ";" "\n" by_stdin "${by_stdin}")
  message(FATAL_ERROR "the session from standard input (exit ${by_stdin_status}) played:\n"
                      "${by_stdin}\nand from its path (exit ${by_path_status}):\n${by_path}")
endif()

message(STATUS "corvantide-sim.exe: default trace as on Linux (${got_count} lines, CR LF); "
               "hostile scenarios answered; a session from standard input played as from its "
               "path")
