# The pages of docs/ that name tests (CTest label "docs"): each named test must
# exist in the file the page gives.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME docs.robustness
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/check_test_names.py
                   ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/docs/robustness.md)
  set_tests_properties(docs.robustness PROPERTIES LABELS docs TIMEOUT 60)
endif()
