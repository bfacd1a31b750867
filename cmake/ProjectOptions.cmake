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
  # One unwinder in every process: MinGW's DWARF unwinder is libgcc, and a program with a static
  # copy of it cannot unwind its own frames once any DLL has brought libgcc's DLL into the
  # process (the program's frames are then registered with the DLL's copy). The host's
  # libraries, the library and every program therefore use libgcc as a DLL, found beside them;
  # the C++ runtime stays inside each program.
  target_link_options(zelt_options INTERFACE -static-libstdc++ -shared-libgcc)
endif()
