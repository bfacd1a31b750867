# zelt-console.exe conform and the demo's driver, each in a process of its own, as a developer
# runs them on Windows: the console judges, the driver is judged, and every case must pass.
# Arguments: -DCONSOLE=... -DDRIVER=... -DEMULATOR=... -DREPORT=<JUnit file>
set(ENV{CC_ROOT} "c:\\zelt")
set(ENV{CC_SYSTEM} "conform")
set(ENV{CC_WORKSTATION} "7")
file(REMOVE "${REPORT}")
# A pipeline runs its commands side by side. The driver writes nothing, and the console, which
# reads nothing in this mode, writes its report to the end of the pipeline.
execute_process(
  COMMAND ${EMULATOR} "${DRIVER}" demo 33
  COMMAND ${EMULATOR} "${CONSOLE}" conform --device 33 --wait 60 --junit "${REPORT}"
  RESULTS_VARIABLE results
  OUTPUT_VARIABLE report
  TIMEOUT 240)
message(STATUS "${report}")
message(STATUS "exit codes (driver, console): ${results}")
file(READ "${REPORT}" junit)
if(NOT results STREQUAL "0;0")
  message(FATAL_ERROR "the driver or the console did not end well: ${results}")
endif()
if(NOT junit MATCHES "failures=\"0\" skipped=\"0\"")
  message(FATAL_ERROR "a case did not pass")
endif()
