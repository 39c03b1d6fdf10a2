# Runs one GoogleTest program, passing its output through, and passes it only
# when it ended with code 0, printed GoogleTest's "[  PASSED  ]" line for at
# least one test and named no failed test. Neither sign alone can be trusted:
# a program that crashed under a debugger has ended with code 0, one that
# crashes after its last test (in a static destructor, say) has already
# printed the line, and one whose filter matched nothing passed "0 tests".
# GTEST_* variables of the caller's shell (a GTEST_FILTER left set, say) do
# not reach the program: what it runs is what ctest gives it.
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
string(REGEX MATCHALL "(^|\n)GTEST_[A-Za-z0-9_]*=" inherited "${environment}")
foreach(name IN LISTS inherited)
  string(REGEX REPLACE "^\n?(.*)=$" "\\1" name "${name}")
  unset(ENV{${name}})
endforeach()

execute_process(COMMAND ${command}
                RESULT_VARIABLE code
                OUTPUT_VARIABLE output ERROR_VARIABLE output
                ECHO_OUTPUT_VARIABLE ECHO_ERROR_VARIABLE)

set(faults)
if(NOT code STREQUAL "0")
  # Wine ends with the low byte of the Windows code: 5 for 0xC0000005.
  list(APPEND faults "it ended with code ${code}")
endif()
if(NOT output MATCHES "(^|\n)\\[  PASSED  \\] ")
  list(APPEND faults "it printed no PASSED summary line")
endif()
if(output MATCHES "(^|\n)\\[  PASSED  \\] 0 tests\\.")
  list(APPEND faults "it ran no test")
endif()
if(output MATCHES "(^|\n)\\[  FAILED  \\] ")
  list(APPEND faults "it named a failed test")
endif()
if(faults)
  list(JOIN faults ", " faults)
  message(FATAL_ERROR "run_test_program: the test program failed: ${faults}.")
endif()
