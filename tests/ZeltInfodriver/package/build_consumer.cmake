# Installs the build tree into a scratch prefix, as `scripts/package` does, then builds two
# programs against it alone, each with the CMake package and with pkg-config: the consumer
# here (C++20, which the package must not hold back) and the getting-started page's example
# driver; on Linux also a consumer of the stand-in's own header, and one that runs against the
# installed zelt-host in another process. They run as a user runs them: on Linux with no
# LD_LIBRARY_PATH; on Windows from a fresh folder that holds only the package's bin/ and the
# programs, where the session test then runs the example driver against the installed
# zelt-console.exe.
# Usage: cmake -DBUILD_DIR=... -DWORK_DIR=... -DSOURCE_DIR=...
#   -DCXX_COMPILER=... [-DTOOLCHAIN_FILE=...] [-DEMULATOR=...] [-DCXX_FLAGS=...]
#   [-DBUILD_TYPE=...] [-DSUFFIX=.exe] -P build_consumer.cmake
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${result}): ${command}")
  endif()
endfunction()

set(prefix ${WORK_DIR}/prefix)
set(programs ${WORK_DIR}/programs)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# The pages as installed, with the README beside them, link nothing that is not there.
run(${CMAKE_COMMAND} -DDOCS=${prefix}/share/doc/ZeltInfodriver/docs
  -DREADME=${prefix}/share/doc/ZeltInfodriver/README.md -P ${SOURCE_DIR}/../docs_links.cmake)

# With the CMake package.
set(configure_options -G Ninja -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
  "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" -DCMAKE_BUILD_TYPE=${BUILD_TYPE})
# A Windows application uses the toolchain file the package installs, as the pages say.
if(TOOLCHAIN_FILE)
  get_filename_component(toolchain_name ${TOOLCHAIN_FILE} NAME)
  set(installed_toolchain ${prefix}/lib/cmake/ZeltInfodriver/${toolchain_name})
  if(NOT EXISTS ${installed_toolchain})
    message(FATAL_ERROR "the package holds no ${installed_toolchain}")
  endif()
  list(APPEND configure_options -DCMAKE_TOOLCHAIN_FILE=${installed_toolchain})
endif()
foreach(project consumer example)
  if(project STREQUAL "consumer")
    set(source ${SOURCE_DIR}/consumer)
  else()
    set(source ${prefix}/share/doc/ZeltInfodriver/examples)
  endif()
  run(${CMAKE_COMMAND} -S ${source} -B ${WORK_DIR}/${project}-build ${configure_options})
  run(${CMAKE_COMMAND} --build ${WORK_DIR}/${project}-build)
endforeach()
file(COPY ${WORK_DIR}/consumer-build/consumer${SUFFIX}
  ${WORK_DIR}/example-build/zelt-example-driver${SUFFIX} DESTINATION ${programs})
set(consumers consumer pkg-config-consumer)
if(NOT EMULATOR)
  file(COPY ${WORK_DIR}/consumer-build/stand_in_consumer DESTINATION ${programs})
  list(APPEND consumers stand_in_consumer pkg-config-stand-in-consumer)
endif()

# With pkg-config, as a build without CMake uses it, the flags after the caller's own.
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_LIBDIR} ${prefix}/lib/pkgconfig)
execute_process(COMMAND pkg-config --cflags --libs ZeltInfodriver
  OUTPUT_VARIABLE pkg_flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "pkg-config finds no ZeltInfodriver in ${prefix}/lib/pkgconfig")
endif()
if(pkg_flags MATCHES "-std=")
  message(FATAL_ERROR "pkg-config's flags choose a language standard: ${pkg_flags}")
endif()
separate_arguments(pkg_flags UNIX_COMMAND "${pkg_flags}")
separate_arguments(extra_flags UNIX_COMMAND "${CXX_FLAGS}")
run(${CXX_COMPILER} -std=c++20 ${extra_flags} ${SOURCE_DIR}/consumer/consumer.cpp ${pkg_flags}
  -o ${programs}/pkg-config-consumer${SUFFIX})
if(NOT EMULATOR)
  run(${CXX_COMPILER} -std=c++20 ${extra_flags} ${SOURCE_DIR}/consumer/stand_in_consumer.cpp
    ${pkg_flags} -o ${programs}/pkg-config-stand-in-consumer)
endif()
# An older standard is told first what the header needs.
execute_process(COMMAND ${CXX_COMPILER} -std=c++14 -fsyntax-only ${extra_flags}
    ${SOURCE_DIR}/consumer/consumer.cpp ${pkg_flags}
  RESULT_VARIABLE result ERROR_VARIABLE said)
string(REGEX MATCH "error:[^\n]*" first_error "${said}")
if(result EQUAL 0 OR NOT first_error MATCHES "needs C\\+\\+17 or later")
  message(FATAL_ERROR "the header in C++14 (${result}), expected a first error naming C++17:\n${said}")
endif()
run(${CXX_COMPILER} -std=c++17 ${extra_flags}
  ${prefix}/share/doc/ZeltInfodriver/examples/example_driver.cpp ${pkg_flags}
  -o ${programs}/pkg-config-example-driver${SUFFIX})

if(EMULATOR)
  file(GLOB package_bin ${prefix}/bin/*)
  file(COPY ${package_bin} DESTINATION ${programs})
else()
  unset(ENV{LD_LIBRARY_PATH})
endif()
foreach(consumer IN LISTS consumers)
  run(${EMULATOR} ${programs}/${consumer}${SUFFIX})
endforeach()
# Alone, with no host to serve it, the example driver says so and ends with 1.
foreach(driver zelt-example-driver pkg-config-example-driver)
  execute_process(COMMAND ${EMULATOR} ${programs}/${driver}${SUFFIX} 12
    RESULT_VARIABLE result ERROR_VARIABLE said)
  if(NOT result EQUAL 1 OR NOT said MATCHES "no host serves device 12")
    message(FATAL_ERROR "${driver} without a host: ${result}, ${said}")
  endif()
endforeach()

# The installed host tools refuse a wrong command line with its reason and exit code 2.
function(expect_refused program arguments reason)
  execute_process(COMMAND ${EMULATOR} ${programs_dir}/${program}${SUFFIX} ${arguments}
    INPUT_FILE /dev/null RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE said)
  if(NOT result EQUAL 2 OR NOT said MATCHES "${reason}")
    message(FATAL_ERROR "${program} ${arguments}: ${result}, expected 2 and \"${reason}\": ${said}")
  endif()
endfunction()
if(EMULATOR)
  set(programs_dir ${programs})
else()
  set(programs_dir ${prefix}/bin)
endif()
expect_refused(zelt-host "" "give at least one device number")
expect_refused(zelt-host "12;abc" "abc: not a device number")
expect_refused(zelt-host "0" "0: not a device number")
expect_refused(zelt-host "2147483648" "2147483648: not a device number")
expect_refused(zelt-host "--verbose;12" "--verbose: not a device number")
expect_refused(zelt-console "" "give at least one device number")
expect_refused(zelt-console "--bogus;12" "--bogus")
expect_refused(zelt-console "conform" "--device is required")
# The installed suite with no driver to judge skips every case, and ends 1 saying so.
execute_process(COMMAND ${EMULATOR} ${programs_dir}/zelt-console${SUFFIX} conform --device 12
    --wait 1
  INPUT_FILE /dev/null RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT result EQUAL 1 OR NOT said MATCHES "nothing was judged: no infodriver of device 12 registered")
  message(FATAL_ERROR "zelt-console conform without a driver: ${result}, expected 1: ${said}")
endif()
# The pages' script for the demo's driver, as the installed console runs it.
execute_process(COMMAND ${EMULATOR} ${programs_dir}/zelt-console${SUFFIX} --demo-driver
    --script console-example.txt --workstation 7 12
  WORKING_DIRECTORY ${prefix}/share/doc/ZeltInfodriver/examples
  RESULT_VARIABLE result OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "zelt-console --script console-example.txt: ${result}\n${said}")
endif()
execute_process(COMMAND ${EMULATOR} ${programs_dir}/zelt-host${SUFFIX} --help
  RESULT_VARIABLE result OUTPUT_VARIABLE usage)
if(NOT result EQUAL 0 OR NOT usage MATCHES "usage: zelt-host")
  message(FATAL_ERROR "zelt-host --help: ${result}, ${usage}")
endif()

# On Linux a consumer also talks to the installed zelt-host in another process.
if(NOT EMULATOR)
  run(${WORK_DIR}/consumer-build/consumer_with_host ${prefix}/bin/zelt-host)
endif()
