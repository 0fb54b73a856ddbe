# The tools under Wine with folders named in Latin with accents, in Cyrillic and in Japanese, in
# two locales whose ANSI code pages differ (Russian, 1251; Japanese, 932), so that in each some
# of the names lie outside the code page. Each folder holds a Corvantide.ini and a session: the
# checker gets the file named on its command line (as when dropped onto it), the simulator gets
# the folder with -C, the file dropped, and the session dropped while started in the system
# folder (where Windows starts a program a file is dropped onto), which must stay untouched.
# Run as: cmake -DCHECK=... -DSIM=... -DCODE_PAGE=... -DWINE_RUN=... -DWORK_DIR=... -P check_languages.cmake
#         (WINEPREFIX set in the environment; the locales come from scripts/install-deps.sh)
file(REMOVE_RECURSE "${WORK_DIR}")
set(system_folder "$ENV{WINEPREFIX}/drive_c/windows/system32")

function(windows_path unix_path out)
  string(REPLACE "/" "\\" path "Z:${unix_path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# Runs a tool in LOCALE from FOLDER; sets `status` and `output` (standard output and error).
function(run_tool locale folder)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=${locale} LANG=${locale}
                          "${WINE_RUN}" ${ARGN}
                  WORKING_DIRECTORY "${folder}" RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  string(REPLACE "\r" "" output "${output}")
  set(status "${status}" PARENT_SCOPE)
  set(output "${output}" PARENT_SCOPE)
endfunction()

function(expect what want_status)
  if(NOT status EQUAL want_status)
    message(FATAL_ERROR "${what}: exit ${status}, want ${want_status}:\n${output}")
  endif()
  foreach(needed IN LISTS ARGN)
    string(FIND "${output}" "${needed}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${what}: the output lacks\n  ${needed}\n${output}")
    endif()
  endforeach()
endfunction()

set(names "Zoë" "Игры" "ゲーム")
set(ini_text "[Settings]\r\nmodactivatekey=F6\r\n[HASH_LOOP]\r\nCLÉAR_PED_TASKS(ped)\r\n")
foreach(name IN LISTS names)
  file(MAKE_DIRECTORY "${WORK_DIR}/${name}")
  file(WRITE "${WORK_DIR}/${name}/Corvantide.ini" "${ini_text}")
  file(WRITE "${WORK_DIR}/${name}/session.txt" "frames 1\r\ntap F6\r\nframes 1\r\n")
endforeach()
file(MAKE_DIRECTORY "${WORK_DIR}/started")

foreach(locale ru_RU.UTF-8 ja_JP.UTF-8)
  # The locale must reach Wine as its code page, or the test proves nothing.
  run_tool(${locale} "${WORK_DIR}/started" "${CODE_PAGE}")
  if(locale MATCHES "^ru")
    expect("${locale} (installed by scripts/install-deps.sh windows?)" 0 "ANSI code page 1251")
  else()
    expect("${locale} (installed by scripts/install-deps.sh windows?)" 0 "ANSI code page 932")
  endif()
  foreach(name IN LISTS names)
    windows_path("${WORK_DIR}/${name}" folder)
    set(ini "${folder}\\Corvantide.ini")
    run_tool(${locale} "${WORK_DIR}/started" "${CHECK}" "${ini}")
    expect("${locale}: corvantide-check ${name}\\Corvantide.ini" 2
           "${ini}:4:1: error: the catalogue has no native \"CLÉAR_PED_TASKS\""
           "${ini}: 1 error, 1 warning, 0 notes (4 lines; 0 natives; calls that will run: none; set aside: loop 1; on/off key F6")
    run_tool(${locale} "${WORK_DIR}/started" "${SIM}" -C "${folder}")
    expect("${locale}: corvantide-sim -C ${name}" 0
           "corvantide-sim: (built-in scenario) in ${folder}\n"
           "load Corvantide.ini: on/off key F6, starts off, 0 natives")
    run_tool(${locale} "${system_folder}" "${SIM}" "${ini}")
    expect("${locale}: ${name}\\Corvantide.ini dropped on corvantide-sim" 0
           "corvantide-sim: (built-in scenario) in ${folder}\n"
           "load Corvantide.ini: on/off key F6, starts off, 0 natives" "> unload")
  endforeach()
endforeach()

# Once per folder (a Wine start costs seconds): a session dropped while started in the system
# folder plays in its own folder, and a missing file is the only one called missing.
foreach(name IN LISTS names)
  windows_path("${WORK_DIR}/${name}" folder)
  run_tool(ru_RU.UTF-8 "${system_folder}" "${SIM}" "${folder}\\session.txt")
  expect("${name}\\session.txt dropped on corvantide-sim" 0
         "corvantide-sim: ${folder}\\session.txt in ${folder}\n"
         "load Corvantide.ini: on/off key F6" "Mod Enabled")
endforeach()
windows_path("${WORK_DIR}/Игры/missing.ini" missing)
run_tool(ja_JP.UTF-8 "${WORK_DIR}/started" "${CHECK}" "${missing}")
expect("corvantide-check Игры\\missing.ini" 2 "cannot read \"${missing}\": there is no such file")

foreach(folder "${system_folder}" "${WORK_DIR}/started")
  if(EXISTS "${folder}/Corvantide.ini")
    message(FATAL_ERROR "a dropped file made the simulator write ${folder}/Corvantide.ini")
  endif()
endforeach()
string(SHA256 written "${ini_text}")
foreach(name IN LISTS names)
  file(SHA256 "${WORK_DIR}/${name}/Corvantide.ini" kept)
  if(NOT kept STREQUAL written)
    message(FATAL_ERROR "${name}/Corvantide.ini was changed")
  endif()
endforeach()
message(STATUS "Zoë, Игры, ゲーム: checked, played with -C and dropped, in ru_RU and ja_JP")
