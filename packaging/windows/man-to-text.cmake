# cmake -DGROFF=<groff> -DINPUT=<page.1> -DOUTPUT=<page.txt> -P man-to-text.cmake
# A manual page as plain text (no bold or underline, no hyphenation), with
# Windows line ends, in its Windows form (register ZW: the registry key and
# the line that sets it, in place of the registry file and the Linux
# variables). groff's complaints about the page stop the build.
execute_process(
  COMMAND ${GROFF} -man -Tutf8 -P-cbu -rHY=0 -rZW=1 -ww ${INPUT}
  OUTPUT_VARIABLE text
  ERROR_VARIABLE complaints
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT complaints STREQUAL "")
  message(FATAL_ERROR "groff could not format ${INPUT} (${status}):\n${complaints}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
