# The corpus suite (CTest label "corpus"): real GIFs from the folder named by
# RAVO_SHARED_DIR (holding corpus/ and conformance/). Every test skips itself
# when the variable is empty. Run: ctest -L corpus -j"$(nproc)"
file(GLOB CORPUS_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_executable(ravo_corpus_tests ${CORPUS_TEST_SOURCES})
target_link_libraries(ravo_corpus_tests PRIVATE ravo_test_support GTest::gtest_main)
target_compile_definitions(ravo_corpus_tests PRIVATE RAVO_SHARED_DIR="${RAVO_SHARED_DIR}")
add_dependencies(ravo_corpus_tests ravo mkmorva palette_files)
gtest_discover_tests(ravo_corpus_tests
  DISCOVERY_TIMEOUT 120
  PROPERTIES LABELS corpus TIMEOUT 180)
