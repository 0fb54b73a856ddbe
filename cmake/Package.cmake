# The player package: a zip with Corvantide.asi, the player's tools (corvantide_player_tools, set
# in tools/CMakeLists.txt), the page Corvantide.html and the player's readme (CR LF, for Notepad).
# Made by `cpack` in the build tree of the mingw preset, or `cmake --build --preset mingw
# --target package`.
configure_file(${PROJECT_SOURCE_DIR}/packaging/README.txt ${PROJECT_BINARY_DIR}/package/README.txt
  @ONLY NEWLINE_STYLE WIN32)
install(TARGETS Corvantide LIBRARY DESTINATION . COMPONENT plugin)
foreach(tool IN LISTS corvantide_player_tools)
  install(TARGETS ${tool} RUNTIME DESTINATION . COMPONENT plugin)
endforeach()
install(FILES ${PROJECT_BINARY_DIR}/package/README.txt DESTINATION . COMPONENT plugin)
# The page that checks a file in the browser, Corvantide.html, is made by the wasm preset (its
# module is WebAssembly, built by another toolchain): the mingw preset names where that build puts
# it, and the build stops with a message when it is not there.
set(CORVANTIDE_PAGE_HTML "" CACHE FILEPATH
  "Corvantide.html for the player's zip, made by the wasm preset (empty: a zip without it)")
if(CORVANTIDE_PAGE_HTML)
  add_custom_target(corvantide_page_present ALL
    COMMAND ${CMAKE_COMMAND} -E sha256sum ${CORVANTIDE_PAGE_HTML}
    COMMENT "Corvantide.html for the zip (made first by: cmake --preset wasm && cmake --build --preset wasm)"
    VERBATIM)
  install(FILES ${CORVANTIDE_PAGE_HTML} DESTINATION . COMPONENT plugin)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Corvantide)
set(CPACK_PACKAGE_VENDOR Corvantide)
set(CPACK_PACKAGE_FILE_NAME Corvantide-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_COMPONENTS_ALL plugin)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)

# The debug files of the shipped binaries, not in the player's zip but in an archive of their own
# beside it (Corvantide-<version>-win64-debug.zip), made with every build.
set(corvantide_debug_files $<TARGET_FILE:Corvantide>.debug)
set(corvantide_debug_names $<TARGET_FILE_NAME:Corvantide>.debug)
foreach(tool IN LISTS corvantide_player_tools)
  list(APPEND corvantide_debug_files $<TARGET_FILE:${tool}>.debug)
  list(APPEND corvantide_debug_names $<TARGET_FILE_NAME:${tool}>.debug)
endforeach()
set(corvantide_debug_archive
  ${PROJECT_BINARY_DIR}/package/Corvantide-${PROJECT_VERSION}-win64-debug.zip)
add_custom_target(debug_archive ALL
  COMMAND ${CMAKE_COMMAND} -E rm -rf debug-files
  COMMAND ${CMAKE_COMMAND} -E make_directory debug-files package
  COMMAND ${CMAKE_COMMAND} -E copy ${corvantide_debug_files} debug-files
  COMMAND ${CMAKE_COMMAND} -E chdir debug-files
          ${CMAKE_COMMAND} -E tar cf ${corvantide_debug_archive} --format=zip ${corvantide_debug_names}
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  DEPENDS Corvantide ${corvantide_player_tools}
  VERBATIM)
