# Installs into ~/.local of a home of the test's own, follows the README's recipe for a list of
# one's own (a copy of the shipped list, found where folkforge --help says, into the user's
# folder), installs again, and checks that the user's list is as it was and is the one used.
set(home "${PREFIX}/home")
set(user_lists "${home}/.local/share/folkforge")
file(REMOVE_RECURSE "${PREFIX}")
file(MAKE_DIRECTORY "${home}" "${PREFIX}/empty" "${PREFIX}/no-system-lists")

include("${CMAKE_CURRENT_LIST_DIR}/install_build.cmake")

# The user's environment: no data home of its own, so ~/.local/share/folkforge is the user's
# folder; no system folders with lists.
function(play out)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env --unset=XDG_DATA_HOME "HOME=${home}" "XDG_DATA_DIRS=${PREFIX}/no-system-lists"
            "${home}/.local/bin/folkforge" ${ARGN}
    WORKING_DIRECTORY "${PREFIX}/empty"
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "folkforge ${ARGN} gave status ${result}:\n${errors}\n${output}")
  endif()
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

install_build("${home}/.local")

# The shipped lists' folder is the last one --help names.
play(help --help)
string(REGEX MATCH "holds it:\n(  [^\n]*\n)+" folders "${help}")
string(REGEX MATCHALL "  /[^\n]*" folders "${folders}")
list(GET folders -1 shipped)
string(STRIP "${shipped}" shipped)
if(NOT EXISTS "${shipped}/lastname.lst")
  message(FATAL_ERROR "the last folder --help names holds no lastname.lst:\n${help}")
endif()
if(shipped STREQUAL user_lists)
  message(FATAL_ERROR "the shipped lists are in the user's folder ${user_lists}")
endif()

file(MAKE_DIRECTORY "${user_lists}")
file(COPY_FILE "${shipped}/lastname.lst" "${user_lists}/lastname.lst")
set(mine "1\r\nMyownname\r\n")
file(WRITE "${user_lists}/lastname.lst" "${mine}")

install_build("${home}/.local")

# By hash: file(READ) would drop the CRs.
file(SHA256 "${user_lists}/lastname.lst" after)
string(SHA256 before "${mine}")
if(NOT after STREQUAL before)
  file(READ "${user_lists}/lastname.lst" changed)
  message(FATAL_ERROR "the second install changed the user's list:\n${changed}")
endif()
play(sheet -s 1 1)
if(NOT sheet MATCHES "^NAME: Myownname, [^\n]+\nRACE: Human\n")
  message(FATAL_ERROR "the user's list is not the one used:\n${sheet}")
endif()
