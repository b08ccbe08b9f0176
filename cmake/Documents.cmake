# The documents a user reads, in share/doc/ebsim: the README, the pages of
# docs/ with their pictures (in docs/, so that the README's links keep their
# shape), and CHANGELOG.md as the upstream changelog, `changelog`.
#
# The source package's debhelper installs the same CHANGELOG.md as
# `changelog` (dh_installchangelogs finds it) and compresses, in share/doc,
# every changelog and every other text of more than 4096 bytes (dh_compress,
# gzip -9n). The layout of the Debian package (EBSIM_DEBIAN_PACKAGE, the CPack
# package) compresses the same files the same way here, so that the two
# packages hold the same bytes; a document's size is read when the build is
# configured, and a change of a document configures it again.

set(ebsim_doc_dir "${CMAKE_INSTALL_DOCDIR}")
file(GLOB ebsim_doc_pages CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
  "${CMAKE_CURRENT_SOURCE_DIR}/docs/*.md")
file(GLOB ebsim_doc_pictures CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/docs/images/*.png")
install(FILES ${ebsim_doc_pictures} DESTINATION "${ebsim_doc_dir}/docs/images")

# Each text as SOURCE (relative to the tree) installed as NAME in FOLDER.
#   ebsim_document(SOURCE FOLDER NAME ALWAYS_COMPRESSED)
function(ebsim_document source folder name always_compressed)
  set(path "${CMAKE_CURRENT_SOURCE_DIR}/${source}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
  file(SIZE "${path}" size)
  if(NOT EBSIM_DEBIAN_PACKAGE OR (NOT always_compressed AND size LESS_EQUAL 4096))
    install(FILES "${path}" DESTINATION "${folder}" RENAME "${name}")
    return()
  endif()
  # Compressed without a name or time stamp, as dh_compress does.
  set(compressed "${CMAKE_CURRENT_BINARY_DIR}/deb/doc/${source}.gz")
  get_filename_component(compressed_dir "${compressed}" DIRECTORY)
  add_custom_command(OUTPUT "${compressed}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${compressed_dir}"
    COMMAND ${EBSIM_GZIP} -9nc "${path}" > "${compressed}"
    DEPENDS "${path}"
    COMMENT "Compressing ${source}")
  string(MAKE_C_IDENTIFIER "ebsim_doc_${source}" target)
  add_custom_target(${target} ALL DEPENDS "${compressed}")
  install(FILES "${compressed}" DESTINATION "${folder}" RENAME "${name}.gz")
endfunction()

if(EBSIM_DEBIAN_PACKAGE)
  find_program(EBSIM_GZIP gzip REQUIRED)
endif()
ebsim_document(README.md "${ebsim_doc_dir}" README.md FALSE)
ebsim_document(CHANGELOG.md "${ebsim_doc_dir}" changelog TRUE)
foreach(page ${ebsim_doc_pages})
  get_filename_component(name "${page}" NAME)
  ebsim_document("${page}" "${ebsim_doc_dir}/docs" "${name}" FALSE)
endforeach()
