# A check of how the test programs are run, not of the program: the probe, a
# GoogleTest program of three tests, goes wrong in each way a test program
# can, and run_test_program.cmake must fail it within seconds; a crash that
# starts a debugger instead would wait for ctest's time-out or end with code 0.
# A program that ran no test to its end (all disabled) fails too, and so
# does one that skipped any test, even beside tests that passed; the runner
# names each skipped test.
# A finished probe must pass with all three tests run, whatever the caller's
# shell holds and whatever the program finds in its own environment that no
# caller set (as Wine adds its prefix's HKCU\Environment), so a runner that
# fails everything is caught, and so is one that lets a setting narrow what
# the program runs.
# usage: cmake -DPROBE=crash_probe.exe [-DEMULATOR=wine] -P crash_check.cmake
cmake_minimum_required(VERSION 3.20)
set(runner ${CMAKE_COMMAND} -P ${CMAKE_CURRENT_LIST_DIR}/run_test_program.cmake --)
set(seconds 10)
# way; the caller's variables and those planted in the program's own
# environment (NAME=VALUE, comma-separated; - for none); then what the runner
# must say of it
set(runs
  pass                -                                         -                                  passes
  pass                GTEST_FILTER=NoSuchTest.*                 -                                  passes
  pass                gtest_filter=Probe.First                  -                                  passes
  pass                Gtest_Filter=Probe.First                  -                                  passes
  pass                TESTBRIDGE_TEST_ONLY=Probe.First          -                                  passes
  pass                gtest_total_shards=3,gtest_shard_index=1  -                                  passes
  pass                ＧTEST_FILTER=Probe.First                  -                                  passes
  pass                ＧTEST_TOTAL_SHARDS=3,ＧTEST_SHARD_INDEX=1  -                                  passes
  pass                -                                         GTEST_FILTER=Probe.First           passes
  pass                -                                         gtest_filter=NoSuchTest.*          passes
  pass                -                                         TESTBRIDGE_TEST_ONLY=Probe.Third   passes
  pass                -                                         GTEST_REPEAT=0                     passes
  crash               -                                         -                                  fails
  crash-after-pass    -                                         -                                  fails
  quiet-exit          -                                         -                                  fails
  fake-summary        -                                         -                                  fails
  failed-exit         -                                         -                                  fails
  no-test             -                                         -                                  fails
  self-sharded        -                                         -                                  fails
  all-disabled        -                                         -                                  fails
  all-disabled        -                                         GTEST_ALSO_RUN_DISABLED_TESTS=1    fails
  all-skipped         -                                         -                                  fails
  one-skipped         -                                         -                                  fails)

# The run's output as it came, then the verdict (which CMake rewraps).
macro(reject reason)
  message("${output}")
  message(FATAL_ERROR "probe '${way}' with '${shell}' and '${planted}' planted: ${reason}")
endmacro()

while(runs)
  list(POP_FRONT runs way shell planted expected)
  if(NOT planted STREQUAL -)
    set(ENV{ZV_PROBE_PLANT} "${planted}")
  endif()
  string(REPLACE "," ";" variables "${shell}")
  list(REMOVE_ITEM variables -)
  foreach(variable IN LISTS variables)
    string(REGEX MATCH "^([^=]+)=(.*)$" setting "${variable}")
    set(ENV{${CMAKE_MATCH_1}} "${CMAKE_MATCH_2}")
  endforeach()
  execute_process(COMMAND ${runner} ${EMULATOR} ${PROBE} ${way}
                  RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE output
                  TIMEOUT ${seconds})
  foreach(variable IN LISTS variables)
    string(REGEX MATCH "^([^=]+)=" setting "${variable}")
    unset(ENV{${CMAKE_MATCH_1}})
  endforeach()
  unset(ENV{ZV_PROBE_PLANT})
  if(code MATCHES "timeout")
    reject("the run did not end within ${seconds} s")
  elseif(NOT code MATCHES "^[0-9]+$")
    reject("the runner did not run (${code})")
  endif()
  if(expected STREQUAL passes)
    if(NOT code EQUAL 0)
      reject("a finished test program was failed")
    endif()
    string(REGEX MATCHALL "\\[       OK \\] Probe\\.(First|Second|Third) " ran "${output}")
    list(LENGTH ran ran)
    if(NOT ran EQUAL 3)
      reject("the probe ran ${ran} of its 3 tests")
    endif()
  endif()
  if(expected STREQUAL fails)
    if(NOT output MATCHES "crash_probe: ${way}\r?\n")
      reject("the probe did not reach its fault")
    endif()
    if(code EQUAL 0 OR NOT output MATCHES "run_test_program: the test program failed")
      reject("a broken test program was passed")
    endif()
  endif()
  # The tests that skipped themselves, as the runner must name them.
  set(skips)
  if(way STREQUAL all-skipped)
    set(skips "Probe\\.First, Probe\\.Second, Probe\\.Third")
  elseif(way STREQUAL one-skipped)
    set(skips "Probe\\.Second")
  endif()
  if(skips AND NOT output MATCHES "run_test_program: skipped: ${skips}\n")
    reject("the runner did not name every skipped test")
  endif()
  if(skips AND NOT output MATCHES "failed:[ \r\n]+it[ \r\n]+skipped")
    reject("the runner did not fail the run for its skipped tests")
  endif()
  message("probe '${way}' with '${shell}' and '${planted}' planted ${expected}")
endwhile()
