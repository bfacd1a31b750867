# GoogleTest is always built from the sources Debian's googletest package ships, so that every
# preset, the cross builds and the sanitizer builds included, compiles it with its own flags.
set(ZELT_GOOGLETEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest source tree")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${ZELT_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
if(ZELT_SANITIZE)
  string(REPLACE "," ";" _sanitizers "${ZELT_SANITIZE}")
  foreach(_sanitizer IN LISTS _sanitizers)
    target_compile_options(gtest PRIVATE -fsanitize=${_sanitizer})
  endforeach()
endif()

# What every test of a test binary has: its label, a time limit, and on Windows its turn.
function(zelt_test_properties test label)
  set_tests_properties(${test} PROPERTIES LABELS "${label}" TIMEOUT 300)
  if(WIN32)
    # On Windows the top-level windows, broadcasts and c:\ settings files of one test process
    # are every other process's too: host emulators of two tests would answer each other's
    # clients. One at a time, as on a machine that runs one control system.
    set_tests_properties(${test} PROPERTIES RESOURCE_LOCK windows_session)
  endif()
endfunction()

# One CTest entry per test executable: under Wine each start costs about a second, so the
# cases of an executable run in one go and a failure still names its case in the output. The
# entry point is the test support's (tests/support), which fails a run in which no case ran.
# The executable runs with the variables of ZELT_TEST_ENVIRONMENT, where that is set.
function(zelt_add_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} zelt_test_support zelt_options)
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  zelt_test_properties(${name} "${ARG_LABEL}")
  if(ZELT_TEST_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ZELT_TEST_ENVIRONMENT}")
  endif()
endfunction()

# A program that CTest runs itself, outside a test binary, keeps to a session of processes of
# its own (on Linux), never the user's default one, which other runs may share.
function(zelt_own_session test)
  string(MD5 _tree "${PROJECT_BINARY_DIR}")
  string(SUBSTRING "${_tree}" 0 12 _tree)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "ZELT_SESSION=ctest-${test}-${_tree}")
endfunction()
