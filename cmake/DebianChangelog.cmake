# The Debian changelog of this version, one entry, from the project's version
# and the date of the last commit, so that the changelog, the metainfo and the
# packages all tell the same version and date. Included by the build
# (cmake/DebianPackage.cmake) and run by scripts/debian-changelog:
#
#   cmake -DEBSIM_SOURCE_DIR=DIR -DEBSIM_CHANGELOG=FILE -P cmake/DebianChangelog.cmake
#
# The date is SOURCE_DATE_EPOCH when it is set, else the commit date of the
# last commit of the source tree (git), else the time of the build.

# The Debian revision of the packages: VERSION-REVISION.
set(EBSIM_DEBIAN_REVISION 1)
set(EBSIM_DEBIAN_DISTRIBUTION bookworm)
set(EBSIM_DEBIAN_MAINTAINER "The ebsim developers <ebsim@ebsim.org>")

# The seconds since 1970 of the release into `out` (and into SOURCE_DATE_EPOCH
# of this CMake run, so that string(TIMESTAMP) gives its date).
function(ebsim_source_date_epoch source_dir out)
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  else()
    find_program(EBSIM_GIT git)
    set(epoch "")
    if(EBSIM_GIT)
      execute_process(COMMAND "${EBSIM_GIT}" -C "${source_dir}" log -1 --format=%ct
        OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
      if(failed)
        set(epoch "")
      endif()
    endif()
    if(epoch STREQUAL "")
      string(TIMESTAMP epoch "%s" UTC)
    endif()
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  endif()
  set(${out} "${epoch}" PARENT_SCOPE)
endfunction()

# Writes the changelog of `version` dated `epoch` to `file`.
function(ebsim_write_debian_changelog file version epoch)
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  file(WRITE "${file}" "\
ebsim (${version}-${EBSIM_DEBIAN_REVISION}) ${EBSIM_DEBIAN_DISTRIBUTION}; urgency=medium

  * ebsim ${version}: the program, the data of every language, the manual
    page, the desktop entry, the icons and the software centre's metainfo.

 -- ${EBSIM_DEBIAN_MAINTAINER}  ${date}
")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT EBSIM_SOURCE_DIR OR NOT EBSIM_CHANGELOG)
    message(FATAL_ERROR "give -DEBSIM_SOURCE_DIR=DIR -DEBSIM_CHANGELOG=FILE")
  endif()
  # The project's version, as project() in CMakeLists.txt names it.
  file(STRINGS "${EBSIM_SOURCE_DIR}/CMakeLists.txt" project_line REGEX "^project\\(ebsim VERSION ")
  string(REGEX MATCH "VERSION ([0-9]+\\.[0-9]+\\.[0-9]+)" ignored "${project_line}")
  if(NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "no project(ebsim VERSION ...) in ${EBSIM_SOURCE_DIR}/CMakeLists.txt")
  endif()
  ebsim_source_date_epoch("${EBSIM_SOURCE_DIR}" epoch)
  ebsim_write_debian_changelog("${EBSIM_CHANGELOG}" "${CMAKE_MATCH_1}" "${epoch}")
endif()
