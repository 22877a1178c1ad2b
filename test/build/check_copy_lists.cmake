# The copy of the lists beside the build-tree program: a list changed there by hand survives a
# later build whose source changed, while the lists left alone follow their sources.
# cmake -DCOPY_LISTS=tools/copy_lists.cmake -DWORK=dir -P check_copy_lists.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/source")
file(WRITE "${WORK}/source/a.lst" "1\r\nshipped a\r\n")
file(WRITE "${WORK}/source/b.lst" "1\r\nshipped b\r\n")

function(build)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" "-DSOURCES=${WORK}/source/a.lst;${WORK}/source/b.lst" "-DDESTINATION=${WORK}/copy"
            "-DRECORD=${WORK}/record" -P "${COPY_LISTS}"
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "copy_lists.cmake gave status ${result}:\n${errors}")
  endif()
  set(errors "${errors}" PARENT_SCOPE)
endfunction()

function(expect file text)
  file(SHA256 "${WORK}/copy/${file}" have)
  string(SHA256 want "${text}")
  if(NOT have STREQUAL want)
    file(READ "${WORK}/copy/${file}" content)
    message(FATAL_ERROR "${file} holds\n${content}\ninstead of\n${text}")
  endif()
endfunction()

build()
expect(a.lst "1\r\nshipped a\r\n")
file(WRITE "${WORK}/copy/a.lst" "1\r\nmine\r\n")
file(WRITE "${WORK}/source/a.lst" "1\r\nnewer a\r\n")
file(WRITE "${WORK}/source/b.lst" "1\r\nnewer b\r\n")
build()
expect(a.lst "1\r\nmine\r\n")
expect(b.lst "1\r\nnewer b\r\n")
# The warning is wrapped wherever the path's length puts it.
string(REGEX REPLACE "[ \n]+" " " errors "${errors}")
if(NOT errors MATCHES "a.lst was changed by hand")
  message(FATAL_ERROR "no warning for the list kept:\n${errors}")
endif()
# Removed, it is copied again, and followed from then on.
file(REMOVE "${WORK}/copy/a.lst")
build()
expect(a.lst "1\r\nnewer a\r\n")
file(WRITE "${WORK}/source/a.lst" "1\r\nnewest a\r\n")
build()
expect(a.lst "1\r\nnewest a\r\n")
