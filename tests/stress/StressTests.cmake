# The concurrency stress program (tests/stress/stress_solve.cpp). tools/tsan.sh runs it at full
# length in a ThreadSanitizer build; the suite runs a few rounds of it in every build.
add_executable(orvanta_stress ${CMAKE_CURRENT_LIST_DIR}/stress_solve.cpp)
orvanta_warnings(orvanta_stress)
target_include_directories(orvanta_stress PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(orvanta_stress PRIVATE Orvanta::orvanta Threads::Threads)
add_test(NAME StressConcurrentSolves.ThreeRoundsEqualSequential COMMAND orvanta_stress 3 8)
set_tests_properties(StressConcurrentSolves.ThreeRoundsEqualSequential PROPERTIES TIMEOUT 600)
