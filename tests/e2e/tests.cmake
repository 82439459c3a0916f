# End to end (CTest label "e2e"): the real ravo program, run with
# --display=none --save=out.png on GIFs the tests write.
file(GLOB E2E_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
add_executable(ravo_e2e_tests ${E2E_TEST_SOURCES})
target_link_libraries(ravo_e2e_tests PRIVATE ravo_test_support GTest::gtest_main)
add_dependencies(ravo_e2e_tests ravo mkmorva palette_files)
gtest_discover_tests(ravo_e2e_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS e2e TIMEOUT 120)
# Whether the ravo binary opens the maths library on demand (CMakeLists.txt).
if(RAVO_MATHS_ON_DEMAND)
  target_compile_definitions(ravo_e2e_tests PRIVATE RAVO_MATHS_ON_DEMAND=1)
else()
  target_compile_definitions(ravo_e2e_tests PRIVATE RAVO_MATHS_ON_DEMAND=0)
endif()
