# Fails unless the binary FILE carries the ZELT_SIG text of component NAME at VERSION with every
# field present.
# Usage: cmake -DFILE=<binary> -DNAME=<component> -DVERSION=<a.b.c.d> -P find_signature.cmake
string(REPLACE "." "\\." version_pattern "${VERSION}")
set(pattern "ZELT_SIG name=${NAME},type=LIB,version=${version_pattern},date=[^,]+,author=[^,]+,build=[^,]+$")
file(STRINGS "${FILE}" found REGEX "${pattern}")
if(NOT found)
  message(FATAL_ERROR "${FILE} carries no signature of ${NAME} ${VERSION}")
endif()
message(STATUS "${FILE}: ${found}")
