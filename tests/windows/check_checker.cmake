# corvantide-check.exe under Wine. Run with no argument in a folder holding Corvantide.ini, it
# prints the report the Linux build prints for the same file (the golden reports, LF line ends)
# with CR LF line ends: the README's session, and a letter key answered by Wine's keyboard
# layout (which the Windows report calls "your keyboard layout", the Linux one "a US layout").
# Then a file named on the command line (as when dropped onto the .exe), and files it
# cannot read, each with its exit code at once.
# Run as: cmake -DCHECK=... -DWINE_RUN=... -DGOLDEN=... -DCATALOGUE=... -DWORK_DIR=...
#         -P check_checker.cmake   (WINEPREFIX set in the environment)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(READ "${CATALOGUE}" catalogue)

function(expect_report fixture arguments)
  file(READ "${GOLDEN}/${fixture}.ini" sections)
  file(WRITE "${WORK_DIR}/Corvantide.ini" "${sections}${catalogue}")
  execute_process(COMMAND "${WINE_RUN}" "${CHECK}" ${arguments} WORKING_DIRECTORY "${WORK_DIR}"
                  RESULT_VARIABLE status OUTPUT_FILE "${WORK_DIR}/${fixture}.out"
                  ERROR_VARIABLE errors)
  if(NOT status EQUAL 2)
    message(FATAL_ERROR "${fixture}: exit ${status}, want 2: ${errors}")
  endif()
  # Byte by byte: every line ends in CR LF, and without the CRs the report is the Linux one.
  file(READ "${WORK_DIR}/${fixture}.out" bytes HEX)
  string(REGEX MATCHALL "[0-9a-f][0-9a-f]" bytes "${bytes}")
  set(previous "")
  set(stripped "")
  foreach(byte IN LISTS bytes)
    if(byte STREQUAL "0a" AND NOT previous STREQUAL "0d")
      message(FATAL_ERROR "${fixture}: the checker's output must have CR LF line ends")
    endif()
    if(NOT byte STREQUAL "0d")
      string(APPEND stripped "${byte}")
    endif()
    set(previous ${byte})
  endforeach()
  # On Windows the real keyboard layout answers a letter key, and the report says so.
  file(READ "${GOLDEN}/${fixture}.txt" linux_report)
  string(REPLACE "a US layout" "your keyboard layout" windows_report "${linux_report}")
  file(WRITE "${WORK_DIR}/${fixture}.want" "${windows_report}")
  file(READ "${WORK_DIR}/${fixture}.want" want HEX)
  if(NOT stripped STREQUAL want)
    file(READ "${WORK_DIR}/${fixture}.out" got)
    message(FATAL_ERROR "${fixture}: the report differs from the Linux one:\n${got}\nwant:\n"
                        "${windows_report}")
  endif()
endfunction()

expect_report(checker_session "")
expect_report(checker_letter_key "")

# Files it cannot read: (name, arguments, exit code, start of the report).
file(MAKE_DIRECTORY "${WORK_DIR}/folder.ini")
file(WRITE "${WORK_DIR}/good.ini" "${catalogue}")
set(cases
  "named file|good.ini|0|good.ini: 0 errors, 0 warnings, 0 notes"
  "missing|missing.ini|2|missing.ini: error: cannot read \"missing.ini\": there is no such file"
  "folder|folder.ini|2|folder.ini: error: cannot read \"folder.ini\": it is a folder")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 argument)
  list(GET case 2 want_status)
  list(GET case 3 want_report)
  execute_process(COMMAND "${WINE_RUN}" "${CHECK}" "${argument}" WORKING_DIRECTORY "${WORK_DIR}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE errors)
  string(FIND "${report}" "${want_report}" at)
  if(NOT status EQUAL want_status OR NOT at EQUAL 0)
    message(FATAL_ERROR "${name}: exit ${status} (want ${want_status}), report:\n${report}"
                        "${errors}\nwant one starting with:\n${want_report}")
  endif()
endforeach()
# Standard input is read as bytes, as a file is: the report on "-" is the report on the file's
# path (but for the name), for a file with CR LF line ends and a 0x1A byte (which the C
# runtime's text mode takes for the end of the input) before its catalogue.
string(ASCII 13 cr)
string(ASCII 26 sub)
file(READ "${GOLDEN}/checker_session.ini" sections)
string(REPLACE "\n" "${cr}\n" crlf_file "${sections}; a remark ${sub} before the catalogue\n${catalogue}")
file(WRITE "${WORK_DIR}/crlf.ini" "${crlf_file}")
execute_process(COMMAND "${WINE_RUN}" "${CHECK}" crlf.ini WORKING_DIRECTORY "${WORK_DIR}"
                RESULT_VARIABLE by_path_status OUTPUT_FILE "${WORK_DIR}/by_path.out")
execute_process(COMMAND "${WINE_RUN}" "${CHECK}" - WORKING_DIRECTORY "${WORK_DIR}"
                INPUT_FILE "${WORK_DIR}/crlf.ini" RESULT_VARIABLE by_stdin_status
                OUTPUT_FILE "${WORK_DIR}/by_stdin.out")
file(READ "${WORK_DIR}/by_path.out" by_path)
file(READ "${WORK_DIR}/by_stdin.out" by_stdin)
string(REPLACE "crlf.ini" "<stdin>" by_path "${by_path}")
if(NOT by_stdin STREQUAL by_path OR NOT by_stdin_status EQUAL by_path_status
   OR NOT by_path MATCHES "6673 natives")
  message(FATAL_ERROR "the report from standard input (exit ${by_stdin_status}):\n${by_stdin}\n"
                      "differs from the report by path (exit ${by_path_status}):\n${by_path}")
endif()

message(STATUS "corvantide-check.exe: the Linux reports with CR LF, letter key included; "
               "unreadable files answered; standard input read as the file")
