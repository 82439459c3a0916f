# Fuzz regression (CTest label "fuzz"): each fuzz target, linked with a plain
# main() in place of libFuzzer, runs over its folder of saved inputs here
# (tests/fuzz-regression/<target>/): every input that ever showed a fault and a
# merged set covering what the fuzzers reached. Built in every build with the
# tests, so the sanitizer build replays them under ASan and UBSan.
set(RAVO_FUZZ_REGRESSION ${CMAKE_CURRENT_LIST_DIR})
foreach(target IN ITEMS decoder_fuzz gif_fuzz palette_fuzz)
  add_executable(${target}_replay ${CMAKE_SOURCE_DIR}/fuzz/${target}.cpp
                                  ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
  target_link_libraries(${target}_replay PRIVATE ravo_frontend)
  # Beside ravo, where the viewer's loader finds RAVO.MRV and URAVO.MRV.
  set_target_properties(${target}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  add_dependencies(${target}_replay palette_files)
  add_test(NAME fuzz_regression.${target}
           COMMAND ${target}_replay ${RAVO_FUZZ_REGRESSION}/${target}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(fuzz_regression.${target} PROPERTIES LABELS fuzz TIMEOUT 120)
endforeach()
