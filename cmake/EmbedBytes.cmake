# Turns a file into a C++ header holding its bytes as an array, so that a
# text shipped beside the program can also be compiled into it unchanged.
#
#   cmake -DINPUT=file -DOUTPUT=header -DNAMESPACE=ns -DNAME=array -P EmbedBytes.cmake
#
# The array ends with one extra zero byte (an empty file still gives a valid
# array); the file's size is sizeof(array) - 1.
foreach(var INPUT OUTPUT NAMESPACE NAME)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "EmbedBytes.cmake: ${var} is not set")
  endif()
endforeach()

file(READ "${INPUT}" hex HEX)
# Sixteen bytes to a line keeps the header readable in a diff or a debugger.
string(REPEAT "[0-9a-f]" 32 line)
string(REGEX REPLACE "(${line})" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")

get_filename_component(source "${INPUT}" NAME)
file(WRITE "${OUTPUT}"
  "// Generated from ${source} by EmbedBytes.cmake at build time; do not edit.\n"
  "#pragma once\n\n"
  "namespace ${NAMESPACE} {\n\n"
  "inline constexpr unsigned char ${NAME}[] = {\n"
  "${bytes}0x00};\n\n"
  "} // namespace ${NAMESPACE}\n")
