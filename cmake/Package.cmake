# What the package holds beside the library (whose own install rules live with it): the
# documentation, with the getting-started page's example driver as files to build, and the
# host emulator (tools/). `zelt_package` builds everything installed, so that
# `cmake --install` can follow it at once.
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/DocCodeBlocks.cmake)

set(ZELT_EXAMPLE_DRIVER_DIR ${PROJECT_BINARY_DIR}/docs/examples)
set(_getting_started ${PROJECT_SOURCE_DIR}/docs/getting-started.md)
zelt_doc_code_block(${_getting_started} cpp "## 2. Write the driver"
  ${ZELT_EXAMPLE_DRIVER_DIR}/example_driver.cpp)
zelt_doc_code_block(${_getting_started} cmake "## 3. Build it"
  ${ZELT_EXAMPLE_DRIVER_DIR}/CMakeLists.txt)

# As in the source tree, the README beside the pages' folder, so that every link between them
# holds (and the two README.md files do not land on one path).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${ZELT_EXAMPLE_DRIVER_DIR}/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${PROJECT_SOURCE_DIR}/tools/console/example.txt
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples RENAME console-example.txt)

# A Windows package carries the toolchain file it was built with, so that an application is
# cross-compiled with the same compiler and threads model from the package alone.
if(WIN32 AND CMAKE_TOOLCHAIN_FILE)
  install(FILES ${CMAKE_TOOLCHAIN_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ZeltInfodriver)
endif()

add_custom_target(zelt_package)
add_dependencies(zelt_package ZeltInfodriver zelt-console zelt-host tramlox ZELTIF32)
