# Holds the project's floors: every include of a project header goes down (or stays on its own
# floor), never up. Run as a test: cmake -DSOURCE_DIR=<top> -P cmake/CheckLayout.cmake
#
# From the bottom: the host seam; the file's text rules, path, settings and default file; the
# catalogue and call lists; argument conversion, preparation and the executor; what the plugin
# finds about the lines of a file, and its words; the frame loop and the load; the platform bindings; the tools, tests, benchmarks, fuzzers and the page.
set(floors host config natives exec findings runtime platform "tools|tests|bench|fuzz|page")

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

# Only the floors' own folders are searched, and links are not followed: a build tree may hold a
# Wine prefix, whose drive Z: links to the whole file system.
cmake_policy(SET CMP0009 NEW)
set(climbs "")
set(sources "")
foreach(folder host config natives exec findings runtime platform tools tests bench fuzz page)
  file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h
       ${SOURCE_DIR}/${folder}/*.cpp)
  list(APPEND sources ${found})
endforeach()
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
