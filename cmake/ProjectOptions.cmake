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
  # Self-contained executables and DLLs: Wine and the field find no MinGW runtime DLLs.
  target_link_options(zelt_options INTERFACE -static)
endif()
