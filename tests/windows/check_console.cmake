# The tools' own console window under Wine, read back through the console (console_readback:
# ReadConsoleOutputCharacterW), in an English locale (ANSI code page 1252), where Cyrillic and
# Japanese lie outside the code page: text that is not ASCII shows as written, and the
# checker's window holds the very lines it writes to a file.
# Wine gives a process a console only when it starts on a terminal (there is no display here), so
# Wine runs on a pseudo-terminal made by `script`; the window is Wine's console for that terminal.
# Run as: cmake -DCHECK=... -DSIM=... -DREADBACK=... -DWINE_RUN=... -DWORK_DIR=...
#         -P check_console.cmake   (WINEPREFIX set in the environment)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/Игры")
file(WRITE "${WORK_DIR}/Игры/Corvantide.ini"
     "[Settings]\r\nmodactivatekey=F6\r\n[HASH_LOOP]\r\nCLÉAR_PED_TASKS(ped)\r\nゲーム(1)\r\n")
string(REPLACE "/" "\\" folder "Z:${WORK_DIR}/Игры")
string(REPLACE "/" "\\" screen_dir "Z:${WORK_DIR}")

# Runs the tool in a console screen buffer; sets `screen` to what the buffer shows.
function(read_console name)
  list(JOIN ARGN " " words)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8
                          script -qec "'${WINE_RUN}' '${READBACK}' '${screen_dir}\\${name}.txt' ${words}"
                          /dev/null
                  INPUT_FILE /dev/null OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE status)
  if(NOT EXISTS "${WORK_DIR}/${name}.txt")
    message(FATAL_ERROR "${name}: no screen read back (exit ${status})")
  endif()
  file(READ "${WORK_DIR}/${name}.txt" text)
  set(screen "${text}" PARENT_SCOPE)
endfunction()

function(expect_on_screen what)
  foreach(needed IN LISTS ARGN)
    string(FIND "${screen}" "${needed}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${what}: the console window does not show\n  ${needed}\nit shows:\n"
                          "${screen}")
    endif()
  endforeach()
endfunction()

read_console(check "'${CHECK}'" "'${folder}\\Corvantide.ini'")
set(ini "${folder}\\Corvantide.ini")
expect_on_screen(corvantide-check "${ini}:4:1: error: the catalogue has no native \"CLÉAR_PED_TASKS\""
                 "${ini}:5:1: error: the catalogue has no native \"ゲーム\"")
# The same lines as the report written to a file.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8
                        "${WINE_RUN}" "${CHECK}" "${ini}"
                OUTPUT_VARIABLE report ERROR_QUIET)
string(REPLACE "\r" "" report "${report}")
string(REGEX REPLACE "\n+$" "" report "${report}")
string(REGEX REPLACE "\n+$" "" shown "${screen}")
if(NOT report STREQUAL shown)
  message(FATAL_ERROR "the console window shows other lines than the report in a file:\n"
                      "${shown}\nthe file:\n${report}")
endif()

read_console(sim "'${SIM}'" -C "'${folder}'")
expect_on_screen(corvantide-sim "corvantide-sim: (built-in scenario) in ${folder}\n"
                 "load Corvantide.ini: on/off key F6, starts off, 0 natives")
message(STATUS "console windows show Игры, CLÉAR_PED_TASKS and ゲーム as written")
