# The README's recipes for several machines (tests/recipes/test_recipes.cpp): they start an sshd and
# a one-node Slurm cluster of their own, so they need root and the packages of the group recipes of
# tools/install-deps.sh. Labelled "recipes": make test leaves them out, make test-recipes runs them
# (and requires them to run).
if(TARGET orvanta-solve AND TARGET orvanta-generate AND NOT WIN32)
  add_executable(orvanta_recipe_tests ${CMAKE_CURRENT_LIST_DIR}/test_recipes.cpp)
  target_include_directories(orvanta_recipe_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../support)
  target_link_libraries(orvanta_recipe_tests PRIVATE GTest::gtest_main Threads::Threads)
  orvanta_warnings(orvanta_recipe_tests)
  target_compile_definitions(orvanta_recipe_tests PRIVATE
    ORVANTA_SOLVE_PATH="$<TARGET_FILE:orvanta-solve>"
    ORVANTA_GENERATE_PATH="$<TARGET_FILE:orvanta-generate>"
    ORVANTA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_dependencies(orvanta_recipe_tests orvanta-solve orvanta-generate)
  gtest_discover_tests(orvanta_recipe_tests DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 900 LABELS recipes RUN_SERIAL TRUE)
endif()
