# The web page: build-web/ebsim.html, one file holding the program, the data
# files of every language and the console font. Included by the top-level
# CMakeLists.txt when em++ builds; the core libraries are defined there.

# Exceptions are the program's own way to end (errors, the exit key): on.
# Asyncify lets the blocking loops of the core wait for the browser.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# The console font, taken uncompressed from the installed font file (the page
# need not unpack it); the same font the window's console uses.
set(EBSIM_WEB_FONT_SOURCE "/usr/share/consolefonts/Uni2-VGA16.psf.gz" CACHE FILEPATH
    "The PC Screen Font (gzip-compressed) the page carries as its console font")
set(web_font "${CMAKE_CURRENT_BINARY_DIR}/console.psf")
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(OUTPUT "${web_font}"
  COMMAND "${GZIP_PROGRAM}" -dc "${EBSIM_WEB_FONT_SOURCE}" > "${web_font}"
  DEPENDS "${EBSIM_WEB_FONT_SOURCE}"
  COMMENT "Unpacking the console font for the page")
add_custom_target(ebsim_web_font DEPENDS "${web_font}")

# Eigen's headers (Debian's libeigen3-dev, the same for every architecture)
# for the core's least-squares fit.
set(EBSIM_WEB_EIGEN_DIR "/usr/include/eigen3" CACHE PATH
    "The folder holding Eigen's headers (Eigen/Dense)")
if(NOT EXISTS "${EBSIM_WEB_EIGEN_DIR}/Eigen/Dense")
  message(FATAL_ERROR "No Eigen/Dense in EBSIM_WEB_EIGEN_DIR (${EBSIM_WEB_EIGEN_DIR}): "
                      "scripts/install-deps installs libeigen3-dev")
endif()
target_include_directories(ebsim_core SYSTEM PRIVATE "${EBSIM_WEB_EIGEN_DIR}")

# The page's front end, on the shared layer (the start-up, the presets, the
# data folder, the observations) as every front end has it.
ebsim_library(ebsim_web frontends/web EXCLUDE main.cpp LINK ebsim_app)

# The data files of every language and the shipped tables of observations,
# as the installation has them.
file(GLOB_RECURSE web_data CONFIGURE_DEPENDS
  "${CMAKE_CURRENT_SOURCE_DIR}/data/*.txt" "${CMAKE_CURRENT_SOURCE_DIR}/data/*Config.ecl"
  "${CMAKE_CURRENT_SOURCE_DIR}/data/observations/*.csv")
set(web_embed)
foreach(file ${web_data})
  file(RELATIVE_PATH relative "${CMAKE_CURRENT_SOURCE_DIR}/data" "${file}")
  list(APPEND web_embed "SHELL:--embed-file \"${file}@/ebsim/data/${relative}\"")
endforeach()
list(APPEND web_embed "SHELL:--embed-file \"${web_font}@/ebsim/console.psf\"")

set(web_dir "${CMAKE_CURRENT_SOURCE_DIR}/src/frontends/web")

# The page's shell, with the terms of CFITSIO and zlib at its top when it
# carries them.
set(EBSIM_WEB_NOTICES "")
if(EBSIM_FITS)
  set(cfitsio_license "${EBSIM_WEB_CFITSIO}/cfitsio-license.txt")
  file(READ "${cfitsio_license}" cfitsio_terms)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${cfitsio_license}")
  set(EBSIM_WEB_NOTICES "
The page reads FITS files with CFITSIO, built from the sources of Debian's
cfitsio package, which is under these terms:

${cfitsio_terms}
CFITSIO reads compressed files with zlib (C) 1995-2022 Jean-loup Gailly and
Mark Adler, built from the sources of Debian's zlib package.
")
endif()
set(web_shell "${CMAKE_CURRENT_BINARY_DIR}/shell.html")
configure_file("${web_dir}/shell.html" "${web_shell}" @ONLY)

# The program: its script and its WebAssembly, which one_file.py then puts
# into the shell as the one file of the page.
add_executable(ebsim_program "${web_dir}/main.cpp")
target_compile_options(ebsim_program PRIVATE ${ebsim_warnings})
set_target_properties(ebsim_program PROPERTIES OUTPUT_NAME ebsim-program SUFFIX ".js")
add_dependencies(ebsim_program ebsim_web_font)
target_link_libraries(ebsim_program PRIVATE ebsim_web)
# The browser first runs a function in baseline code and uses the optimized
# code from its next call on: a loop inside a function that runs for long
# (the program's start, which runs every command) never gets it. The
# optimizer would fold every function with only one caller into it, the sweep
# of a run and the formulas of each step among them; larger ones stay
# functions of their own, called at every run or step.
target_link_options(ebsim_program PRIVATE
  -sBINARYEN_EXTRA_PASSES=--one-caller-inline-max-function-size=100
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web -sEXIT_RUNTIME=0 "--pre-js=${web_dir}/page.js" ${web_embed})
set_property(TARGET ebsim_program APPEND PROPERTY LINK_DEPENDS
  "${web_dir}/page.js" ${web_data} "${web_font}")

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(web_page "${CMAKE_CURRENT_BINARY_DIR}/ebsim.html")
add_custom_command(OUTPUT "${web_page}"
  COMMAND Python3::Interpreter "${web_dir}/one_file.py" "${web_shell}" "${web_dir}/unpack.js"
    "$<TARGET_FILE_DIR:ebsim_program>/ebsim-program.js"
    "$<TARGET_FILE_DIR:ebsim_program>/ebsim-program.wasm" "${web_page}"
  DEPENDS ebsim_program "${web_dir}/one_file.py" "${web_dir}/unpack.js" "${web_shell}"
  COMMENT "Putting the page together as one file")
add_custom_target(ebsim_page ALL DEPENDS "${web_page}")

# The core's unit tests, built with em++ and run under node: the same tests as
# the native ones, so that the page's arithmetic is checked where it runs
# (long double is IEEE quad in WebAssembly). GoogleTest is built from the
# sources Debian's libgtest-dev ships.
if(EBSIM_TESTS AND EXISTS /usr/src/googletest/CMakeLists.txt)
  enable_testing()
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_CURRENT_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  # Debian's emscripten wants node without its own fetch when node is newer.
  find_program(EBSIM_NODE NAMES node nodejs REQUIRED)
  execute_process(COMMAND "${EBSIM_NODE}" --no-experimental-fetch -e 0
    RESULT_VARIABLE node_takes_flag OUTPUT_QUIET ERROR_QUIET)
  set(node_command "${EBSIM_NODE}")
  if(node_takes_flag EQUAL 0)
    list(APPEND node_command --no-experimental-fetch)
  endif()

  add_library(ebsim_web_test_support STATIC
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/support/file_bytes.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/support/golden.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/support/same_frame.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/support/scratch_folder.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/tests/frontends/web/png_file_node.cpp")
  target_include_directories(ebsim_web_test_support PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/tests")
  target_link_libraries(ebsim_web_test_support PUBLIC ebsim_services gtest)
  target_compile_definitions(ebsim_web_test_support PUBLIC
    EBSIM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    EBSIM_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden"
    EBSIM_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    EBSIM_TEST_OUTPUT_DIR="${CMAKE_CURRENT_BINARY_DIR}/tests/output")
  # Every test of the core's folders; of tests/core, tests/app and
  # tests/services only those of plain code (the tone is played through the
  # headless platform, the start-up runs the native program, PNG and FITS
  # files need libpng and CFITSIO).
  set(web_tests_core assertion_test.cpp)
  set(web_tests_app key_script_test.cpp run_pacer_test.cpp step_pacing_test.cpp text_pager_test.cpp
      typed_key_test.cpp)
  set(web_tests_services indexed_png_test.cpp text_file_test.cpp)
  foreach(folder core core/raster core/numbers core/text core/toolkit core/simulation core/analysis
                 core/panel app services)
    string(REPLACE "/" "_" name ${folder})
    if(DEFINED web_tests_${name})
      list(TRANSFORM web_tests_${name} PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/tests/${folder}/"
        OUTPUT_VARIABLE sources)
    else()
      file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/${folder}/*.cpp")
    endif()
    set(target ebsim_web_${name}_tests)
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE ebsim_app ebsim_web_test_support gmock gtest_main)
    target_compile_options(${target} PRIVATE ${ebsim_warnings})
    # clang's -Wconversion also warns of sign changes, which g++'s does not;
    # the tests are written to g++'s set.
    target_compile_options(${target} PRIVATE -Wno-sign-conversion)
    target_link_options(${target} PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1
      -sENVIRONMENT=node -sEXIT_RUNTIME=1)
    add_test(NAME web_${name}_tests COMMAND ${node_command} "$<TARGET_FILE:${target}>"
      WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    set_tests_properties(web_${name}_tests PROPERTIES LABELS web)
  endforeach()
endif()
