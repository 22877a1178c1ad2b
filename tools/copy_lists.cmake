# Copies the shipped lists beside the build-tree program, but never over a list changed there
# by hand: RECORD holds what the last build copied, and a file that is neither that nor the
# source is the user's and is kept.
# cmake -DSOURCES=a;b -DDESTINATION=dir -DRECORD=dir -P copy_lists.cmake
file(MAKE_DIRECTORY "${DESTINATION}" "${RECORD}")
foreach(source IN LISTS SOURCES)
  cmake_path(GET source FILENAME name)
  set(copy "${DESTINATION}/${name}")
  set(record "${RECORD}/${name}")
  if(EXISTS "${copy}")
    file(SHA256 "${copy}" have)
    file(SHA256 "${source}" want)
    set(copied "")
    if(EXISTS "${record}")
      file(SHA256 "${record}" copied)
    endif()
    if(NOT have STREQUAL want AND NOT have STREQUAL copied)
      message(WARNING "${copy} was changed by hand and is kept as it is; the build no longer updates it "
                      "(remove it to have it copied again). "
                      "Lists of your own belong in $XDG_DATA_HOME/folkforge, by default ~/.local/share/folkforge.")
      continue()
    endif()
  endif()
  file(COPY_FILE "${source}" "${copy}" ONLY_IF_DIFFERENT)
  file(COPY_FILE "${source}" "${record}" ONLY_IF_DIFFERENT)
endforeach()
