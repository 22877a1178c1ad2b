# Installs the build into a fresh prefix, checks the layout, then plays one sheet from a copy
# of the installed lists, the way the manual page tells the user to.
set(lists
  lastname.lst guyname.lst girlname.lst elflast.lst elfguy.lst elfgirl.lst dwrflast.lst
  dwrfguy.lst dwrfgirl.lst wolflast.lst wolfguy.lst wolfgirl.lst dbnames.lst persnlty.lst)

file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  OUTPUT_QUIET
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install gave status ${result}:\n${errors}")
endif()

foreach(file IN ITEMS bin/folkforge share/man/man6/folkforge.6)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "${file} was not installed")
  endif()
endforeach()
file(GLOB shipped RELATIVE "${PREFIX}/share/folkforge" "${PREFIX}/share/folkforge/*")
set(expected ${lists} readme.txt)
list(SORT shipped)
list(SORT expected)
if(NOT shipped STREQUAL expected)
  message(FATAL_ERROR "share/folkforge holds\n  ${shipped}\ninstead of\n  ${expected}")
endif()

set(play "${PREFIX}/play")
file(COPY "${PREFIX}/share/folkforge/" DESTINATION "${play}")
file(WRITE "${PREFIX}/input" "x1\nx0\n")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env TERM=dumb "${PREFIX}/bin/folkforge"
  WORKING_DIRECTORY "${play}"
  INPUT_FILE "${PREFIX}/input"
  OUTPUT_VARIABLE transcript
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT transcript MATCHES "NAME: [^\r\n]+, [^\r\n]+[\r\n]+RACE: Human")
  message(FATAL_ERROR "the installed program gave status ${result}:\n${errors}\n${transcript}")
endif()
