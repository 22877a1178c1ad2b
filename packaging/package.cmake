# The Debian package and the tarball: `cmake --workflow --preset package`. Only such a build
# installs what a distribution package holds beyond the plain install: the manual page
# compressed, the copyright file and the changelog.
option(FOLKFORGE_PACKAGE "Install as a distribution package and configure CPack" OFF)
if(NOT FOLKFORGE_PACKAGE)
  return()
endif()

# The package's version is the project's; a release that forgets its changelog entry stops here.
file(READ "${PROJECT_SOURCE_DIR}/packaging/changelog" changelog_head LIMIT 200)
string(REGEX MATCH "^[^\n]*" changelog_head "${changelog_head}")
string(REPLACE "." "\\." version_pattern "${PROJECT_VERSION}")
if(NOT changelog_head MATCHES "^folkforge \\(${version_pattern}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with\n  ${changelog_head}\n"
                      "but the project's version is ${PROJECT_VERSION}")
endif()

find_program(GZIP gzip REQUIRED)
set(packaging_out "${PROJECT_BINARY_DIR}/packaging")
# -n leaves out the name and time of the source, so the same sources give the same package.
add_custom_command(
  OUTPUT "${packaging_out}/folkforge.6.gz" "${packaging_out}/changelog.gz"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${packaging_out}"
  COMMAND "${CMAKE_COMMAND}" -E copy "${PROJECT_SOURCE_DIR}/man/folkforge.6" "${PROJECT_SOURCE_DIR}/packaging/changelog" "${packaging_out}"
  COMMAND "${GZIP}" -9nf "${packaging_out}/folkforge.6" "${packaging_out}/changelog"
  DEPENDS "${PROJECT_SOURCE_DIR}/man/folkforge.6" "${PROJECT_SOURCE_DIR}/packaging/changelog"
  COMMENT "Compressing the manual page and the changelog"
  VERBATIM
)
add_custom_target(package_files ALL DEPENDS "${packaging_out}/folkforge.6.gz" "${packaging_out}/changelog.gz")

# The plain install puts the page there uncompressed; a package holds only the .gz.
if(IS_ABSOLUTE "${CMAKE_INSTALL_MANDIR}")
  set(plain_page "${CMAKE_INSTALL_MANDIR}/man6/folkforge.6")
else()
  set(plain_page "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man6/folkforge.6")
endif()
install(CODE "file(REMOVE \"\$ENV{DESTDIR}${plain_page}\")")
# A stripped install also loses the compilers' notes, as a Debian package's binaries do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:folkforge>\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES "${packaging_out}/folkforge.6.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright" "${packaging_out}/changelog.gz"
  DESTINATION "${CMAKE_INSTALL_DOCDIR}")

set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_NAME folkforge)
set(CPACK_PACKAGE_VENDOR "The Folkforge authors")
set(CPACK_PACKAGE_CONTACT "The Folkforge authors <folkforge@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "minor non-player characters for the game master")
set(CPACK_PACKAGE_DESCRIPTION "Folkforge makes the people the players meet in passing, such as the gate
guard, the fishmonger or the stranger at the next table, in the time it takes
to type one number. Pick a race and gender from the menu and a character sheet
appears at once: dice-rolled attributes, height, weight, hit points, a name and
a personality trait drawn from plain-text lists the game master can edit.

Prep mode writes any number of sheets for choices given on the command line,
as text, JSON Lines, CSV, one line a sheet or Markdown, and a fixed seed makes
them again.")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
