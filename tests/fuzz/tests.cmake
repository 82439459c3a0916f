# The fuzz targets over their regression corpus (tests/fuzz/<target>/: every input
# that ever showed a fault, and a minimised set of what the fuzzers reached), in
# every build and so under the sanitizers of the ASan build too. The targets are
# built here with a plain main() that replays files, so no libFuzzer is needed;
# they sit beside ravo, where gif_fuzz finds RAVO.MRV and URAVO.MRV.
foreach(target IN ITEMS gif_fuzz palette_fuzz decode_fuzz)
  string(REPLACE "_fuzz" "" corpus ${target})
  add_executable(${corpus}_replay ${CMAKE_SOURCE_DIR}/fuzz/${target}.cpp
                                  ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
  target_link_libraries(${corpus}_replay PRIVATE ravo_frontend)
  set_target_properties(${corpus}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  add_dependencies(${corpus}_replay palette_files)
  add_test(NAME Fuzz.${corpus}_regression_corpus
           COMMAND ${corpus}_replay ${CMAKE_CURRENT_LIST_DIR}/${corpus})
  set_tests_properties(Fuzz.${corpus}_regression_corpus PROPERTIES LABELS fuzz TIMEOUT 600)
endforeach()
