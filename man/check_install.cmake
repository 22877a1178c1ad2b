# Installs the build into a fresh prefix, checks the layout, then plays from it the way the
# manual page tells the user to.
# The shipped lists, which a unit test holds to the program's own names.
file(GLOB lists RELATIVE "${SOURCE_DIR}/lists" "${SOURCE_DIR}/lists/*.lst")

include("${CMAKE_CURRENT_LIST_DIR}/install_build.cmake")

file(REMOVE_RECURSE "${PREFIX}")
install_build("${PREFIX}")

foreach(file IN ITEMS bin/folkforge share/man/man6/folkforge.6 share/bash-completion/completions/folkforge
                      share/zsh/vendor-completions/_folkforge share/fish/vendor_completions.d/folkforge.fish
                      share/doc/folkforge/LICENSE share/doc/folkforge/README.md)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "${file} was not installed")
  endif()
endforeach()
# zsh and fish, on the installed files, offer what the installed program names.
execute_process(COMMAND bash "${SOURCE_DIR}/completion/test_shells.sh" "${PREFIX}/bin/folkforge"
                        "${PREFIX}/share/zsh/vendor-completions" "${PREFIX}/share/fish/vendor_completions.d/folkforge.fish"
                RESULT_VARIABLE shells_failed OUTPUT_VARIABLE shells_said ERROR_VARIABLE shells_said)
if(shells_failed)
  message(FATAL_ERROR "the zsh and fish completions:\n${shells_said}")
endif()
message(STATUS "${shells_said}")
# The shipped lists are in a folder of their own, never in a data folder the user's lists are in.
if(EXISTS "${PREFIX}/share/folkforge")
  message(FATAL_ERROR "the install made share/folkforge, the user's folder of an install to ~/.local")
endif()
file(GLOB shipped RELATIVE "${PREFIX}/${LISTS_DIR}" "${PREFIX}/${LISTS_DIR}/*")
set(expected ${lists} readme.txt)
list(SORT shipped)
list(SORT expected)
if(NOT shipped STREQUAL expected)
  message(FATAL_ERROR "${LISTS_DIR} holds\n  ${shipped}\ninstead of\n  ${expected}")
endif()

# One sheet from each place the manual page sends the user to: started in an empty folder the
# installed program plays on its own lists, found beside it (this prefix is not the one it was
# built for); started in a folder with a list of one's own, it takes that list first. The data
# folders point at empty ones so that no lists of this machine's user take part.
file(WRITE "${PREFIX}/${LISTS_DIR}/lastname.lst" "1\r\nInstalledname\r\n")
file(MAKE_DIRECTORY "${PREFIX}/empty" "${PREFIX}/data" "${PREFIX}/campaign")
file(WRITE "${PREFIX}/campaign/lastname.lst" "1\r\nCampaignname\r\n")
file(WRITE "${PREFIX}/input" "x1\nx0\n")
foreach(run IN ITEMS "empty|Installedname" "campaign|Campaignname")
  string(REPLACE "|" ";" run "${run}")
  list(GET run 0 folder)
  list(GET run 1 last_name)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env TERM=dumb "XDG_DATA_HOME=${PREFIX}/data" "XDG_DATA_DIRS=${PREFIX}/data"
            "${PREFIX}/bin/folkforge"
    WORKING_DIRECTORY "${PREFIX}/${folder}"
    INPUT_FILE "${PREFIX}/input"
    OUTPUT_VARIABLE transcript
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT transcript MATCHES "NAME: ${last_name}, [^\r\n]+[\r\n]+RACE: Human")
    message(FATAL_ERROR "the installed program, started in ${folder}, gave status ${result} and no sheet "
                        "with the last name ${last_name}:\n${errors}\n${transcript}")
  endif()
endforeach()
