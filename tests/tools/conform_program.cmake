# zelt-console.exe conform and the demo's driver, each in a process of its own, as a developer
# runs them on Windows: the console judges, the driver is judged, and every case must pass.
# Arguments: -DCONSOLE=... -DDRIVER=... -DEMULATOR=... -DREPORT=<JUnit file>
set(ENV{CC_ROOT} "c:\\zelt")
set(ENV{CC_SYSTEM} "conform")
set(ENV{CC_WORKSTATION} "7")
file(REMOVE "${REPORT}")
# A pipeline runs its commands side by side; the driver does not read what the console writes,
# which stays far below what the pipe holds.
execute_process(
  COMMAND ${EMULATOR} "${CONSOLE}" conform --device 33 --wait 60 --junit "${REPORT}"
  COMMAND ${EMULATOR} "${DRIVER}" demo 33
  RESULTS_VARIABLE results
  TIMEOUT 240)
message(STATUS "exit codes (console, driver): ${results}")
file(READ "${REPORT}" junit)
message(STATUS "${junit}")
if(NOT results STREQUAL "0;0")
  message(FATAL_ERROR "the console or the driver did not end well: ${results}")
endif()
if(NOT junit MATCHES "failures=\"0\" skipped=\"0\"")
  message(FATAL_ERROR "a case did not pass")
endif()
