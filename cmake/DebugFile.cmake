# The shipped Windows binaries keep their debug information in a file of their own: the binary is
# stripped and carries a debug link (a .gnu_debuglink section: the debug file's name and CRC), the
# debug file (<binary>.debug, beside it in the build tree) holds the symbols and the debug
# sections. A player gets the small binary; a crash report from a player's game is symbolised with
# the debug file. Release compiles with -g for it, which does not change the code generated.
if(WIN32)
  string(APPEND CMAKE_CXX_FLAGS_RELEASE " -g")
endif()

function(corvantide_separate_debug target)
  set(zero_time_stamp sh ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/zero-pe-stamp.sh)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}>
            $<TARGET_FILE:${target}>.debug
    COMMAND ${zero_time_stamp} $<TARGET_FILE:${target}>.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug
            $<TARGET_FILE:${target}>
    COMMAND ${zero_time_stamp} $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()
