# How ZeltInfodriver.dll is put together. Exceptions must cross between the DLL and the
# application (a conversion error, or a handler's exception travelling back through the
# library), and with MinGW's DWARF unwinder that works only when both use libgcc as a DLL: with
# a static copy each, an exception thrown on one side of the boundary ends the process. The C++
# runtime is a DLL too, libstdc++-6.dll, which an application built with the same compiler uses
# by default: one runtime in the process, and a program linked the plain way runs beside the
# package's DLLs. The project's static libraries are linked with a fully static runtime, which
# their link dependencies would impose on the DLL, so the DLL is made from their object files
# instead.

# The static libraries the given targets link, all the way down; the other items they link
# (system libraries, and the import libraries of DLLs such as the host's interface library);
# and those DLL targets. The project's interface libraries bring only compile flags, taken
# separately.
function(zelt_static_closure libraries_out others_out shared_out)
  set(libraries)
  set(others)
  set(shared)
  set(queue ${ARGN})
  while(queue)
    list(POP_FRONT queue item)
    if(item MATCHES "^\\$<LINK_ONLY:(.+)>$")
      set(item ${CMAKE_MATCH_1})
    endif()
    if(item IN_LIST libraries OR item IN_LIST others OR item IN_LIST shared)
      continue()
    endif()
    if(TARGET ${item})
      get_target_property(type ${item} TYPE)
      if(type STREQUAL "STATIC_LIBRARY")
        list(APPEND libraries ${item})
        get_target_property(dependencies ${item} LINK_LIBRARIES)
        if(dependencies)
          list(APPEND queue ${dependencies})
        endif()
      elseif(type STREQUAL "SHARED_LIBRARY")
        # By its import library: the DLL is not part of the package's exported targets.
        list(APPEND others $<TARGET_LINKER_FILE:${item}>)
        list(APPEND shared ${item})
      endif()
    else()
      list(APPEND others ${item})
    endif()
  endwhile()
  set(${libraries_out} ${libraries} PARENT_SCOPE)
  set(${others_out} ${others} PARENT_SCOPE)
  set(${shared_out} ${shared} PARENT_SCOPE)
endfunction()

# The DLL target, from its own sources and the objects of everything it needs.
function(zelt_assemble_windows_dll target)
  zelt_static_closure(inside system shared ${ARGN})
  if(shared)
    add_dependencies(${target} ${shared})
  endif()
  foreach(library IN LISTS inside)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${library}>)
    target_include_directories(${target} PRIVATE
      $<TARGET_PROPERTY:${library},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  target_compile_options(${target} PRIVATE
    $<TARGET_PROPERTY:zelt_options,INTERFACE_COMPILE_OPTIONS>)
  target_link_libraries(${target} PRIVATE ${system})
  # libgcc and libstdc++ are shared, by the DLL and by every application.
  target_link_options(${target} PRIVATE -shared-libgcc)
  target_link_options(${target} INTERFACE -shared-libgcc)
endfunction()

# The MinGW runtime DLLs the library needs beside it, and so does every application built with
# the same compiler: libgcc, the C++ runtime and the threads library they use.
function(zelt_windows_runtime_files files_out)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(libgcc libgcc_s_dw2-1.dll)
  else()
    set(libgcc libgcc_s_seh-1.dll)
  endif()
  set(files)
  foreach(dll ${libgcc} libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT EXISTS "${path}")
      message(FATAL_ERROR "the compiler has no ${dll}")
    endif()
    list(APPEND files ${path})
  endforeach()
  set(${files_out} ${files} PARENT_SCOPE)
endfunction()

function(zelt_install_windows_runtime destination)
  zelt_windows_runtime_files(files)
  install(FILES ${files} DESTINATION ${destination})
endfunction()
