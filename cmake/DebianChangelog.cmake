# debian/changelog, read by the build (cmake/DebianPackage.cmake). The
# changelog is the home of the packages' Debian revision and of the release
# date; the version its newest entry names is the project's (project() in
# CMakeLists.txt), and the test DebianChangelog.NamesTheProjectsVersionAndDate
# checks that the two agree. The CPack package installs this same changelog
# and its metainfo takes this same date, as dpkg-buildpackage does with the
# changelog's date, so that both packages tell one version and one date.
#
# Run by scripts/debian-changelog, it starts the entry of the project's
# version when the newest entry is of another version:
#
#   cmake -DEBSIM_SOURCE_DIR=DIR -P cmake/DebianChangelog.cmake

set(EBSIM_DEBIAN_DISTRIBUTION bookworm)
set(EBSIM_DEBIAN_MAINTAINER "The ebsim developers <ebsim@ebsim.org>")

# The seconds since 1970 of a changelog's date ("Tue, 14 Apr 2026 10:12:33
# +0000") into `out`: the days from the civil date, then the time of day less
# the offset of its zone.
function(ebsim_changelog_epoch date out)
  set(pattern "^[A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  string(APPEND pattern "([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([+-])([0-9][0-9])([0-9][0-9])$")
  if(NOT date MATCHES "${pattern}")
    message(FATAL_ERROR "debian/changelog: '${date}' is not a date of the form "
      "'Tue, 14 Apr 2026 10:12:33 +0000'")
  endif()
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(FIND months "${CMAKE_MATCH_2}" month)
  if(month EQUAL -1)
    message(FATAL_ERROR "debian/changelog: '${date}' names no month")
  endif()
  # The fields as numbers (math reads 08 as eight).
  set(day ${CMAKE_MATCH_1})
  set(year ${CMAKE_MATCH_3})
  math(EXPR seconds "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
  math(EXPR zone "${CMAKE_MATCH_7}(${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
  # A year that starts in March, so that the leap day ends it.
  math(EXPR month "${month} + 1")
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 9")
  else()
    math(EXPR month "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era
    "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR epoch "(${era} * 146097 + ${day_of_era} - 719468) * 86400 + ${seconds} - (${zone})")
  set(${out} "${epoch}" PARENT_SCOPE)
endfunction()

# The newest entry of the changelog `file`: its upstream version into
# EBSIM_CHANGELOG_VERSION, its Debian revision into EBSIM_DEBIAN_REVISION and
# its date, in seconds since 1970, into EBSIM_CHANGELOG_EPOCH.
function(ebsim_read_debian_changelog file)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file} is missing")
  endif()
  file(READ "${file}" text)
  if(NOT text MATCHES "^ebsim \\(([0-9]+\\.[0-9]+\\.[0-9]+)-([0-9A-Za-z.+~]+)\\) ")
    message(FATAL_ERROR "${file} does not start with 'ebsim (VERSION-REVISION) '")
  endif()
  set(EBSIM_CHANGELOG_VERSION "${CMAKE_MATCH_1}" PARENT_SCOPE)
  set(EBSIM_DEBIAN_REVISION "${CMAKE_MATCH_2}" PARENT_SCOPE)
  if(NOT text MATCHES "\n -- [^\n]*>  ([^\n]+)\n")
    message(FATAL_ERROR "${file}: the newest entry has no line ' -- NAME <ADDRESS>  DATE'")
  endif()
  ebsim_changelog_epoch("${CMAKE_MATCH_1}" epoch)
  set(EBSIM_CHANGELOG_EPOCH "${epoch}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT EBSIM_SOURCE_DIR)
    message(FATAL_ERROR "give -DEBSIM_SOURCE_DIR=DIR")
  endif()
  # The project's version, as project() in CMakeLists.txt names it.
  file(STRINGS "${EBSIM_SOURCE_DIR}/CMakeLists.txt" project_line REGEX "^project\\(ebsim VERSION ")
  string(REGEX MATCH "VERSION ([0-9]+\\.[0-9]+\\.[0-9]+)" ignored "${project_line}")
  if(NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "no project(ebsim VERSION ...) in ${EBSIM_SOURCE_DIR}/CMakeLists.txt")
  endif()
  set(version "${CMAKE_MATCH_1}")
  set(changelog "${EBSIM_SOURCE_DIR}/debian/changelog")
  ebsim_read_debian_changelog("${changelog}")
  if(EBSIM_CHANGELOG_VERSION STREQUAL version)
    message(STATUS "debian/changelog: the newest entry is already ebsim (${version}-${EBSIM_DEBIAN_REVISION})")
    return()
  endif()
  # The new entry, dated now (SOURCE_DATE_EPOCH when it is set), above the others.
  string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  file(READ "${changelog}" older)
  file(WRITE "${changelog}" "\
ebsim (${version}-1) ${EBSIM_DEBIAN_DISTRIBUTION}; urgency=medium

  * ebsim ${version}: the program, the data of every language, the manual
    page, the desktop entry, the icons and the software centre's metainfo.

 -- ${EBSIM_DEBIAN_MAINTAINER}  ${date}

${older}")
  message(STATUS "debian/changelog: ebsim (${version}-1), dated ${date}; say what changed in it")
endif()
