# orl_library(<name> [NO_PCH] [DEPS <targets>...] [SUBDIRS <dirs>...])
# Builds the static library orl_<name> from every source of the calling folder
# (and of the listed sub-folders). New files are picked up without editing CMake.
function(orl_library name)
  cmake_parse_arguments(ARG "NO_PCH" "" "DEPS;SUBDIRS" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
            ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  foreach(d ${ARG_SUBDIRS})
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.h)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  set(target orl_${name})
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC orl_common ${ARG_DEPS})
    if(NOT ARG_NO_PCH)
      target_precompile_headers(${target} REUSE_FROM orl_pch)
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE orl_common ${ARG_DEPS})
  endif()
endfunction()

# orl_test(<folder> DEPS <targets>...): one test executable per folder.
# The test is named after the folder; NAME overrides (test_<NAME>).
function(orl_test folder)
  cmake_parse_arguments(ARG "" "NAME" "DEPS;PATHS" ${ARGN})
  if(ARG_NAME)
    set(folder ${ARG_NAME})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  set(target test_${folder})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE orl_testsupport ${ARG_DEPS})
  target_precompile_headers(${target} REUSE_FROM orl_testpch)
  orl_test_paths(${target} ${folder} ${ARG_PATHS})
  orl_sanitizer_defaults(${target})
  add_test(NAME ${folder} COMMAND ${target} --gtest_color=no)
  set_tests_properties(${folder} PROPERTIES TIMEOUT ${ORL_TEST_TIMEOUT} SKIP_RETURN_CODE ${ORL_TEST_SKIPPED})
endfunction()

# A test program ends with this code when tests were skipped and none failed (tests/support/TestMain.cpp):
# ctest shows it as skipped.
set(ORL_TEST_SKIPPED 77)

# orl_test_paths(<target> <folder> [<key>=<path>...]): the folders and files a test program reads
# and writes, in a file beside it (tests/support/TestSupport.h). Not compiled in: an absolute path
# in a define would make every test file of a second clone miss the compiler cache.
function(orl_test_paths target folder)
  set(extra "")
  foreach(line ${ARGN})
    string(APPEND extra "${line}\n")
  endforeach()
  file(GENERATE OUTPUT $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_NAME:${target}>.paths CONTENT
"source=${CMAKE_CURRENT_SOURCE_DIR}
output=${CMAKE_BINARY_DIR}/test-output/${folder}
outputroot=${CMAKE_BINARY_DIR}/test-output
icons=${CMAKE_BINARY_DIR}/Depot/Icons/
${extra}")
endfunction()

# Seconds a test program may take. Under ThreadSanitizer, which records a stack and clears shadow
# memory for every allocation, the programs take five to ten times the processor time of a release
# build (importing 50,000 captions: about 60 s instead of 5 to 15 s), and scripts/tsan runs them side
# by side: the model tests went past 900 s on a busy machine without any of them hanging. Under
# AddressSanitizer the same program went past 900 s too (importing many captions alone: 390 s).
if(ORL_TSAN OR ORL_SANITIZE)
  set(ORL_TEST_TIMEOUT 3600)
else()
  set(ORL_TEST_TIMEOUT 900)
endif()

# orl_test_uses_icon_set(<target>): the folder's tests draw with the icon set the build bundles into
# the depot.
function(orl_test_uses_icon_set target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/IconSetEnvironment.cpp)
endfunction()

# Adds every listed sub-folder that has a CMakeLists.txt.
macro(orl_add_existing_subdirectories)
  foreach(d ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/CMakeLists.txt)
      add_subdirectory(${d})
    endif()
  endforeach()
endmacro()

# orl_sanitizer_defaults(<target>): a program built with a sanitizer gets its default options and
# the suppression files of scripts/ (cmake/SanitizerOptions.cpp); nothing otherwise.
# A fuzz target (FUZZ) leaves the check for leaks to the fuzzer, after each input.
function(orl_sanitizer_defaults target)
  cmake_parse_arguments(ARG "FUZZ" "" "" ${ARGN})
  if(ORL_SANITIZE OR ORL_TSAN OR ORL_BUILD_FUZZ)
    set(source ${PROJECT_SOURCE_DIR}/cmake/SanitizerOptions.cpp)
    set(definitions ORL_SUPPRESSIONS_DIR="${PROJECT_SOURCE_DIR}/scripts")
    if(ARG_FUZZ)
      # Source properties hold per folder: the fuzz targets' folder has no other program.
      list(APPEND definitions ORL_FUZZ_TARGET)
    endif()
    target_sources(${target} PRIVATE ${source})
    set_source_files_properties(${source} TARGET_DIRECTORY ${target}
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON COMPILE_DEFINITIONS "${definitions}")
  endif()
endfunction()
