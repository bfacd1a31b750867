# Runs a test binary in each way that leaves every case out, and fails unless the binary fails
# each time and says why. Listing the cases, which runs none by design, must still succeed.
# -DBINARY=<test binary> [-DEMULATOR=<what runs it, as CMAKE_CROSSCOMPILING_EMULATOR>]
function(run_binary result output)
  cmake_parse_arguments(ARG "" "" "ENVIRONMENT;ARGUMENTS" ${ARGN})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${ARG_ENVIRONMENT} ${EMULATOR} ${BINARY} ${ARG_ARGUMENTS}
    RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
  set(${result} "${_result}" PARENT_SCOPE)
  set(${output} "${_output}" PARENT_SCOPE)
endfunction()

function(expect_no_case_ran)
  run_binary(_result _output ${ARGN})
  if(_result EQUAL 0 OR NOT _output MATCHES "No test case ran")
    message(FATAL_ERROR "${ARGN} gave ${_result}:\n${_output}")
  endif()
endfunction()

expect_no_case_ran(ARGUMENTS --gtest_filter=-*)
expect_no_case_ran(ARGUMENTS --gtest_filter=NoSuchCase.*)
expect_no_case_ran(ENVIRONMENT GTEST_FILTER=-*)
# More shards than cases: the last shard holds none.
expect_no_case_ran(ENVIRONMENT GTEST_TOTAL_SHARDS=100000 GTEST_SHARD_INDEX=99999)

run_binary(_result _output ARGUMENTS --gtest_list_tests)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "--gtest_list_tests gave ${_result}:\n${_output}")
endif()
