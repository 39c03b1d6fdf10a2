# Runs one GoogleTest program, passing its output through, and passes it only
# on GoogleTest's own evidence that the whole run ended normally:
# - it ended with code 0: not enough alone, as a program that crashed under
#   a debugger ends so too, but one that crashes after its last test (in a
#   static destructor, say) has written its report already;
# - it wrote its XML report, which GoogleTest writes once the last test has
#   ended: a program that ends early, even from a test that printed a passing
#   summary first, leaves none;
# - the report counts no failure, at least one test, and as many tests as the
#   program lists when asked; a list ignores sharding, so a run that some
#   setting narrowed to a share of the tests is caught.
# Printed lines are not evidence: any test can print them.
# Nothing of the caller's environment narrows the run: the variables
# GoogleTest reads its settings from (GTEST_*, TESTBRIDGE_*) are cleared in
# any letter case, as Windows looks names up so, and so is every name with a
# character outside ASCII: a program that reads its environment in the ANSI
# code page, as GoogleTest does, sees those through a best fit, where a
# dotted capital I or a fullwidth G turns into its ASCII letter.
# usage: cmake -P run_test_program.cmake -- COMMAND [ARG...]
# (arguments are CMake list items: none may hold a semicolon)
cmake_minimum_required(VERSION 3.20)
set(command)
set(seen_separator FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(seen_separator)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(seen_separator TRUE)
  endif()
endforeach()
if(NOT command)
  message(FATAL_ERROR "usage: cmake -P run_test_program.cmake -- COMMAND [ARG...]")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E environment OUTPUT_VARIABLE environment)
string(REGEX MATCHALL "(^|\n)[^=\n]+=" inherited "${environment}")
foreach(name IN LISTS inherited)
  string(REGEX REPLACE "^\n?(.*)=$" "\\1" name "${name}")
  string(TOUPPER "${name}" upper)
  if(upper MATCHES "^(GTEST_|TESTBRIDGE_)" OR NOT name MATCHES "^[ -~]*$")
    unset(ENV{${name}})
  endif()
endforeach()

# A name of its own for each run, as ctest runs several at once. The program
# is given it relative to the directory it starts in, which is this one, so
# the path needs no translation under Wine.
string(RANDOM LENGTH 16 ALPHABET abcdefghijklmnopqrstuvwxyz0123456789 run_id)
set(report "run_test_program-${run_id}.xml")
set(report_here "${CMAKE_CURRENT_BINARY_DIR}/${report}")
file(REMOVE "${report_here}")

execute_process(COMMAND ${command} "--gtest_output=xml:${report}"
                RESULT_VARIABLE code
                OUTPUT_VARIABLE output ERROR_VARIABLE output
                ECHO_OUTPUT_VARIABLE ECHO_ERROR_VARIABLE)
set(xml)
if(EXISTS "${report_here}")
  file(READ "${report_here}" xml)
  file(REMOVE "${report_here}")
endif()

set(faults)
if(NOT code STREQUAL "0")
  # Wine ends with the low byte of the Windows code: 5 for 0xC0000005.
  list(APPEND faults "it ended with code ${code}")
endif()
string(REGEX MATCH "<testsuites [^>]*>" summary "${xml}")
string(REGEX MATCH " tests=\"([0-9]+)\"" counted "${summary}")
set(tests "${CMAKE_MATCH_1}")
string(REGEX MATCH " failures=\"([0-9]+)\"" counted "${summary}")
set(failures "${CMAKE_MATCH_1}")
if(tests STREQUAL "" OR failures STREQUAL "")
  list(APPEND faults "it left no report of a finished run")
elseif(NOT failures EQUAL 0 OR xml MATCHES "<failure")
  list(APPEND faults "its report counts a failure")
elseif(tests EQUAL 0)
  list(APPEND faults "it ran no test")
endif()

if(NOT faults)
  execute_process(COMMAND ${command} --gtest_list_tests
                  RESULT_VARIABLE list_code
                  OUTPUT_VARIABLE listing ERROR_VARIABLE list_errors)
  # Each test is a line of its own, indented under its suite's line.
  string(REGEX MATCHALL "(^|\n)  [^ \r\n]" listed "${listing}")
  list(LENGTH listed listed)
  if(NOT list_code STREQUAL "0")
    message("${listing}${list_errors}")
    list(APPEND faults "it could not list its tests (code ${list_code})")
  elseif(NOT tests EQUAL listed)
    list(APPEND faults "it ran ${tests} of the ${listed} tests it lists")
  endif()
endif()

if(faults)
  list(JOIN faults ", " faults)
  message(FATAL_ERROR "run_test_program: the test program failed: ${faults}.")
endif()
