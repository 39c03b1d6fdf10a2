# A check of how the test programs are run, not of the program: the probe goes
# wrong in each way a test program can, and run_test_program.cmake must fail it
# within seconds; a crash that starts a debugger instead would wait for ctest's
# time-out or end with code 0. A finished probe must still pass, so a runner
# that fails everything is caught too, and so is one that passes the caller's
# GTEST_FILTER on: the probe then runs no test, as GoogleTest would.
# usage: cmake -DPROBE=crash_probe.exe [-DEMULATOR=wine] -P crash_check.cmake
cmake_minimum_required(VERSION 3.20)
set(runner ${CMAKE_COMMAND} -P ${CMAKE_CURRENT_LIST_DIR}/run_test_program.cmake --)
set(seconds 10)
set(ENV{GTEST_FILTER} "NoSuchTest.*")
# way, then what the runner must say of it
set(ways
  pass passes
  crash fails
  crash-after-pass fails
  quiet-exit fails
  failed-exit fails
  no-test fails)

# The run's output as it came, then the verdict (which CMake rewraps).
macro(reject reason)
  message("${output}")
  message(FATAL_ERROR "probe '${way}': ${reason}")
endmacro()

while(ways)
  list(POP_FRONT ways way expected)
  execute_process(COMMAND ${runner} ${EMULATOR} ${PROBE} ${way}
                  RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE output
                  TIMEOUT ${seconds})
  if(code MATCHES "timeout")
    reject("the run did not end within ${seconds} s")
  elseif(NOT code MATCHES "^[0-9]+$")
    reject("the runner did not run (${code})")
  endif()
  if(expected STREQUAL passes AND NOT code EQUAL 0)
    reject("a finished test program was failed")
  endif()
  if(expected STREQUAL fails)
    if(NOT output MATCHES "crash_probe: ${way}\r?\n")
      reject("the probe did not reach its fault")
    endif()
    if(code EQUAL 0 OR NOT output MATCHES "run_test_program: the test program failed")
      reject("a broken test program was passed")
    endif()
  endif()
  message("probe '${way}' ${expected}")
endwhile()
