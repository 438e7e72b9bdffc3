# Writes the C++ header that holds the bridge scripts' text, run at build time:
#   cmake -DSOURCE_DIR=<folder of the .js files> -DNAMES=core,autostart,... -DOUTPUT=<header>
#         -P embed_bridge_scripts.cmake
# Each file becomes one raw string literal, in the order NAMES gives, without its leading
# `//` lines (notes for the file's reader). The text is otherwise taken byte for byte.
string(REPLACE "," ";" names "${NAMES}")
set(delimiter "WEMPO_JS")
set(header "// Written by native/cmake/embed_bridge_scripts.cmake from native/src/shell/bridge/: edit those.\n")
string(APPEND header "#pragma once\n\nnamespace wempo {\n\n")
string(APPEND header "// In the order they run.\ninline constexpr const char* kBridgeScriptSources[] = {\n")
foreach(name IN LISTS names)
  set(file "${SOURCE_DIR}/${name}.js")
  file(READ "${file}" text)
  string(REGEX REPLACE "^(//[^\n]*\n)+" "" text "${text}")
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${file} contains )${delimiter}\", which would end its C++ literal")
  endif()
  string(APPEND header "    // ${name}.js\n    R\"${delimiter}(${text})${delimiter}\",\n")
endforeach()
string(APPEND header "};\n\n}  // namespace wempo\n")
file(WRITE "${OUTPUT}" "${header}")
