# The player package: a zip with Corvantide.asi, the player's tools (corvantide_player_tools, set
# in tools/CMakeLists.txt) and the player's readme (CR LF, for Notepad).
# Made by `cpack` in the build tree of the mingw preset, or `cmake --build --preset mingw
# --target package`.
configure_file(${PROJECT_SOURCE_DIR}/packaging/README.txt ${PROJECT_BINARY_DIR}/package/README.txt
  @ONLY NEWLINE_STYLE WIN32)
install(TARGETS Corvantide LIBRARY DESTINATION . COMPONENT plugin)
foreach(tool IN LISTS corvantide_player_tools)
  install(TARGETS ${tool} RUNTIME DESTINATION . COMPONENT plugin)
endforeach()
install(FILES ${PROJECT_BINARY_DIR}/package/README.txt DESTINATION . COMPONENT plugin)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Corvantide)
set(CPACK_PACKAGE_VENDOR Corvantide)
set(CPACK_PACKAGE_FILE_NAME Corvantide-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_COMPONENTS_ALL plugin)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
