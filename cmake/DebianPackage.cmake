# The software centre's entry, installed with the program, and the Debian
# package that CPack's DEB generator makes of the install rules
# (scripts/package-deb). With EBSIM_DEBIAN_PACKAGE the installation takes the
# layout of a Debian package: the manual page compressed, the copyright file
# and debian/changelog in share/doc/ebsim, and the folder of the school's presets.
# The source package (debian/, dpkg-buildpackage) installs the same files; its
# debhelper does there what this does here.
#
# The version of the metainfo and the packages is the project's, with the
# Debian revision of debian/changelog; their date is the changelog's
# (SOURCE_DATE_EPOCH when given, as dpkg-buildpackage gives the changelog's).

include(cmake/DebianChangelog.cmake)
set(EBSIM_DEBIAN_CHANGELOG "${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${EBSIM_DEBIAN_CHANGELOG}")
ebsim_read_debian_changelog("${EBSIM_DEBIAN_CHANGELOG}")
if(NOT EBSIM_CHANGELOG_VERSION STREQUAL PROJECT_VERSION)
  message(WARNING "debian/changelog is of ebsim ${EBSIM_CHANGELOG_VERSION}, the project of "
    "${PROJECT_VERSION}: scripts/debian-changelog starts the entry of ${PROJECT_VERSION}")
endif()
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(ENV{SOURCE_DATE_EPOCH} "${EBSIM_CHANGELOG_EPOCH}")
endif()
string(TIMESTAMP EBSIM_RELEASE_DATE "%Y-%m-%d" UTC)
set(EBSIM_DEBIAN_VERSION "${PROJECT_VERSION}-${EBSIM_DEBIAN_REVISION}")

set(EBSIM_APPSTREAM_ID "org.ebsim.ebsim")
set(EBSIM_METAINFO "${CMAKE_CURRENT_BINARY_DIR}/${EBSIM_APPSTREAM_ID}.metainfo.xml")
configure_file("${CMAKE_CURRENT_SOURCE_DIR}/data/${EBSIM_APPSTREAM_ID}.metainfo.xml.in"
  "${EBSIM_METAINFO}" @ONLY)
install(FILES "${EBSIM_METAINFO}" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

if(EBSIM_DEBIAN_PACKAGE)
  find_program(EBSIM_GZIP gzip REQUIRED)
  set(man_gz "${CMAKE_CURRENT_BINARY_DIR}/deb/ebsim.1.gz")
  set(changelog_gz "${CMAKE_CURRENT_BINARY_DIR}/deb/changelog.Debian.gz")
  # Compressed without a name or time stamp, so that the same sources give the
  # same package.
  add_custom_command(OUTPUT "${man_gz}" "${changelog_gz}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/deb"
    COMMAND ${EBSIM_GZIP} -9nc "${CMAKE_CURRENT_SOURCE_DIR}/data/ebsim.1" > "${man_gz}"
    COMMAND ${EBSIM_GZIP} -9nc "${EBSIM_DEBIAN_CHANGELOG}" > "${changelog_gz}"
    DEPENDS data/ebsim.1 "${EBSIM_DEBIAN_CHANGELOG}"
    COMMENT "Compressing the manual page and the changelog")
  add_custom_target(ebsim_deb_files ALL DEPENDS "${man_gz}" "${changelog_gz}")
  install(FILES "${man_gz}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES "${changelog_gz}" debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES debian/ebsim.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
    RENAME ebsim)
  # The school's presets: the package owns the folder, never the files in it.
  install(DIRECTORY DESTINATION "${EBSIM_SCHOOL_PRESETS_DIR}")

  # The Debian name of the architecture the compiler builds for (amd64, arm64).
  find_program(EBSIM_DPKG_ARCHITECTURE dpkg-architecture REQUIRED)
  execute_process(
    COMMAND ${EBSIM_DPKG_ARCHITECTURE} -t "${CMAKE_LIBRARY_ARCHITECTURE}" -qDEB_HOST_ARCH
    OUTPUT_VARIABLE deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
    COMMAND_ERROR_IS_FATAL ANY)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME ebsim)
  set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
  set(CPACK_PACKAGE_CONTACT "${EBSIM_DEBIAN_MAINTAINER}")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "teaching simulator of an eclipsing binary star")
  set(CPACK_PACKAGE_DESCRIPTION "\
Two stars, drawn as uniform discs, move on a Keplerian orbit about each
other. The user sets the orbit and the stars from the keyboard, picks a
colour, and the program sweeps one revolution and draws the separation of
the stars on the sky, the light curve, the orbit as seen on the sky and a
close-up of the two discs, where each eclipse can be watched as it happens.
Runs pile up in their colours, so that the curves of different orbits can be
compared on one screen.

The interface comes in English and German. Besides the window there is a
headless mode that runs scripted sessions and writes the screen as a PNG
picture.")
  set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_PACKAGE_RELEASE "${EBSIM_DEBIAN_REVISION}")
  set(CPACK_DEBIAN_FILE_NAME "ebsim_${EBSIM_DEBIAN_VERSION}_${deb_arch}.deb")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${deb_arch}")
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Besides the libraries: the console font the help is shown in, and the
  # pager that shows it (util-linux is essential, hence the version).
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "console-setup-linux, util-linux (>= 2.38)")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
  set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  include(CPack)
endif()
