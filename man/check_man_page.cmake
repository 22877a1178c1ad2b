# Formats the page with every warning on; anything on standard error fails the check.
find_program(MAN man)
if(NOT MAN)
  message("man is not installed: the manual page was not checked")
  return()
endif()
execute_process(
  COMMAND "${MAN}" --warnings -l "${PAGE}"
  OUTPUT_FILE /dev/null
  ERROR_VARIABLE warnings
  RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "man --warnings -l ${PAGE} gave status ${result}:\n${warnings}")
endif()
