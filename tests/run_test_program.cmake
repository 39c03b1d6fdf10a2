# Runs one GoogleTest program, passing its output through, and passes it only
# on GoogleTest's own evidence that the whole run ended normally:
# - it ended with code 0: not enough alone, as a program that crashed under
#   a debugger ends so too, but one that crashes after its last test (in a
#   static destructor, say) has written its report already;
# - it wrote its XML report, which GoogleTest writes once the last test has
#   ended: a program that ends early, even from a test that printed a passing
#   summary first, leaves none;
# - the report counts no failure, and as many tests as the program lists
#   when asked; a list ignores sharding, so a run that some setting narrowed
#   to a share of the tests is caught;
# - no test skipped itself, and at least one ran to its end (the count
#   includes disabled tests). Under ctest every test can run, so a skip only
#   hides a test that did not: any one fails the run, and each is named.
# Printed lines are not evidence: any test can print them.
# No setting narrows the run. The variables GoogleTest reads its settings
# from (GTEST_*, TESTBRIDGE_*) are cleared in any letter case, as Windows
# looks names up so, and so is every name with a character outside ASCII: a
# program that reads its environment in the ANSI code page, as GoogleTest
# does, sees those through a best fit, where a dotted capital I or a
# fullwidth G turns into its ASCII letter. Wine adds the variables of its
# prefix's HKCU\Environment to the program, out of reach here, so the
# settings that choose which tests run are also given on the command line,
# which wins over any variable; sharding has no flag, and the list check
# catches it.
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

# Appended last, so they also win over the caller's own flags.
set(every_test --gtest_filter=* --gtest_also_run_disabled_tests=0 --gtest_repeat=1)

# A name of its own for each run, as ctest runs several at once. The program
# is given it relative to the directory it starts in, which is this one, so
# the path needs no translation under Wine.
string(RANDOM LENGTH 16 ALPHABET abcdefghijklmnopqrstuvwxyz0123456789 run_id)
set(report "run_test_program-${run_id}.xml")
set(report_here "${CMAKE_CURRENT_BINARY_DIR}/${report}")
file(REMOVE "${report_here}")

execute_process(COMMAND ${command} "--gtest_output=xml:${report}" ${every_test}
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
string(REGEX MATCH " disabled=\"([0-9]+)\"" counted "${summary}")
set(disabled "${CMAKE_MATCH_1}")

# Each test's line in the report: whether it ran to its end or skipped itself.
# (A semicolon in an attribute would split CMake's list of them.)
string(REPLACE ";" "," testcases "${xml}")
string(REGEX MATCHALL "<testcase [^>]*>" testcases "${testcases}")
set(completed 0)
set(skipped)
foreach(testcase IN LISTS testcases)
  if(testcase MATCHES " result=\"completed\"")
    math(EXPR completed "${completed} + 1")
  elseif(testcase MATCHES " result=\"skipped\"")
    string(REGEX MATCH " name=\"([^\"]*)\"" name "${testcase}")
    set(name "${CMAKE_MATCH_1}")
    string(REGEX MATCH " classname=\"([^\"]*)\"" suite "${testcase}")
    list(APPEND skipped "${CMAKE_MATCH_1}.${name}")
  endif()
endforeach()
list(LENGTH skipped skipped_count)
# On a line of its own, as CMake rewraps the verdict.
if(skipped_count GREATER 0)
  list(JOIN skipped ", " names)
  message("run_test_program: skipped: ${names}")
endif()

if(tests STREQUAL "" OR failures STREQUAL "")
  list(APPEND faults "it left no report of a finished run")
elseif(NOT failures EQUAL 0 OR xml MATCHES "<failure")
  list(APPEND faults "its report counts a failure")
elseif(skipped_count GREATER 0)
  list(APPEND faults "it skipped ${skipped_count} of its ${tests} tests")
elseif(completed EQUAL 0)
  list(APPEND faults "it ran no test to its end (of ${tests}: ${disabled} disabled)")
endif()

if(NOT faults)
  execute_process(COMMAND ${command} --gtest_list_tests ${every_test}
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
