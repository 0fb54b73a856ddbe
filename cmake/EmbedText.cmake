# Turns the default configuration text into a C++ constant, so the plugin carries it with no file
# beside it. Run as a script: cmake -DOUTPUT=... -DINPUTS="a;b" -P EmbedText.cmake
set(text "")
foreach(input IN LISTS INPUTS)
  file(READ "${input}" part)
  string(APPEND text "${part}")
endforeach()
string(FIND "${text}" ")cvt\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "default text contains the raw-string delimiter")
endif()
string(FIND "${text}" "\r" carriage)
if(NOT carriage EQUAL -1)
  message(FATAL_ERROR "default text must have bare LF line ends (check the checkout's line-end conversion)")
endif()
file(WRITE "${OUTPUT}.new" "// Generated at build time from config/default_sections.ini and config/catalogue.txt.\n"
  "#include \"config/default_file.h\"\n\nnamespace corvantide {\n"
  "const std::string_view defaultConfigurationText = R\"cvt(${text})cvt\";\n}\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
