# Flags every target of the project takes; third-party code (GoogleTest) is left alone.
add_library(zelt_options INTERFACE)
target_compile_options(zelt_options INTERFACE -Wall -Wextra -Werror)

if(ZELT_SANITIZE)
  string(REPLACE "," ";" _sanitizers "${ZELT_SANITIZE}")
  foreach(_sanitizer IN LISTS _sanitizers)
    target_compile_options(zelt_options INTERFACE -fsanitize=${_sanitizer})
    target_link_options(zelt_options INTERFACE -fsanitize=${_sanitizer})
  endforeach()
  target_compile_options(zelt_options INTERFACE -fno-omit-frame-pointer -fno-sanitize-recover=all)
endif()

if(WIN32)
  # One copy of the MinGW runtime in every process: the host's libraries and the library take
  # libgcc and the C++ runtime as DLLs, and a program that linked its own static copy beside
  # them would have its exceptions unwound by the other copy, which knows none of its frames.
  # The runtime DLLs lie beside every program the build makes.
  target_link_options(zelt_options INTERFACE -shared-libgcc)
endif()
