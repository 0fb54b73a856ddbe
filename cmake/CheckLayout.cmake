# Holds the project's floors: every include of a project header goes down (or stays on its own
# floor), never up. Run as a test: cmake -DSOURCE_DIR=<top> -P cmake/CheckLayout.cmake
#
# From the bottom: the host seam; the file's text rules, path, settings and default file; the
# catalogue and call lists; argument conversion, preparation and the executor; the frame loop and
# the load; the platform bindings; the tools, tests, benchmarks and fuzzers.
set(floors host config natives exec runtime platform "tools|tests|bench|fuzz")

function(floor_of folder out)
  set(level 0)
  foreach(floor IN LISTS floors)
    if(folder MATCHES "^(${floor})$")
      set(${out} ${level} PARENT_SCOPE)
      return()
    endif()
    math(EXPR level "${level} + 1")
  endforeach()
  set(${out} -1 PARENT_SCOPE)
endfunction()

set(climbs "")
# Only the floors' own folders are walked, never the build trees: a Wine prefix there links its
# drive z: to the root of the file system, and a walk that followed it would not end.
cmake_policy(SET CMP0009 NEW)  # GLOB_RECURSE does not follow symbolic links
set(patterns)
foreach(floor IN LISTS floors)
  string(REPLACE "|" ";" folders "${floor}")
  foreach(folder IN LISTS folders)
    list(APPEND patterns ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  endforeach()
endforeach()
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${patterns})
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" folder "${source}")
  floor_of("${folder}" own)
  if(own LESS 0)
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"/]+)/.*$" "\\1" target "${line}")
    floor_of("${target}" theirs)
    if(theirs GREATER own)
      string(APPEND climbs "  ${source}: ${line}\n")
    endif()
  endforeach()
endforeach()

if(climbs)
  message(FATAL_ERROR "includes that climb to a floor above their own:\n${climbs}")
endif()
message(STATUS "every include goes down")
