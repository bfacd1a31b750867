# Installs the build tree into a scratch prefix, then builds the consumers against it twice, with
# the CMake package and with pkg-config, and runs them: on Linux also the one that uses the
# stand-in's own header.
# Usage: cmake -DBUILD_DIR=... -DWORK_DIR=... -DSOURCE_DIR=... -DCXX_COMPILER=...
#   [-DTOOLCHAIN_FILE=...] [-DEMULATOR=...] [-DCXX_FLAGS=...] [-DBUILD_TYPE=...]
#   -P build_consumer.cmake
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${result}): ${command}")
  endif()
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

set(configure_options -G Ninja -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
  "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" -DCMAKE_BUILD_TYPE=${BUILD_TYPE})
if(TOOLCHAIN_FILE)
  list(APPEND configure_options -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
endif()
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/consumer -B ${WORK_DIR}/cmake-build ${configure_options})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-build)

# pkg-config, as a build without CMake uses it.
set(ENV{PKG_CONFIG_PATH} "")
file(GLOB_RECURSE pc_file ${prefix}/*/ZeltInfodriver.pc)
get_filename_component(pc_dir "${pc_file}" DIRECTORY)
set(ENV{PKG_CONFIG_LIBDIR} ${pc_dir})
execute_process(COMMAND pkg-config --cflags --libs ZeltInfodriver
  OUTPUT_VARIABLE pkg_flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "pkg-config finds no ZeltInfodriver in ${pc_dir}")
endif()
separate_arguments(pkg_flags UNIX_COMMAND "${pkg_flags}")
separate_arguments(extra_flags UNIX_COMMAND "${CXX_FLAGS}")
# On Windows libstdc++ goes inside the program; pkg-config's flags ask for libgcc as a DLL.
if(EMULATOR)
  list(APPEND pkg_flags -static-libstdc++)
endif()
run(${CXX_COMPILER} ${extra_flags} ${SOURCE_DIR}/consumer/consumer.cpp ${pkg_flags}
  -o ${WORK_DIR}/pkg-config-consumer${SUFFIX})
set(programs ${WORK_DIR}/cmake-build/consumer${SUFFIX} ${WORK_DIR}/pkg-config-consumer${SUFFIX})
if(NOT EMULATOR)
  run(${CXX_COMPILER} ${extra_flags} ${SOURCE_DIR}/consumer/stand_in_consumer.cpp ${pkg_flags}
    -o ${WORK_DIR}/pkg-config-stand-in-consumer)
  list(APPEND programs ${WORK_DIR}/cmake-build/stand_in_consumer
    ${WORK_DIR}/pkg-config-stand-in-consumer)
endif()

# The library beside the programs on Windows, on the library path elsewhere.
file(GLOB dlls ${prefix}/bin/*.dll)
foreach(program ${programs})
  get_filename_component(program_dir ${program} DIRECTORY)
  if(dlls)
    file(COPY ${dlls} DESTINATION ${program_dir})
  endif()
  file(GLOB_RECURSE so_files ${prefix}/*/libZeltInfodriver.so)
  if(so_files)
    list(GET so_files 0 so_file)
    get_filename_component(so_dir ${so_file} DIRECTORY)
    set(ENV{LD_LIBRARY_PATH} ${so_dir})
  endif()
  run(${EMULATOR} ${program})
endforeach()
