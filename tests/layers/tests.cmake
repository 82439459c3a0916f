# The layer order of src/: no folder includes one above it.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME Layers.IncludesFollowTheLayerOrder
           COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/check_includes.py
                   ${CMAKE_SOURCE_DIR}/src)
  add_test(NAME Layers.CheckFindsIncludesAgainstTheOrder
           COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/check_includes.py --self-test)
else()
  message(STATUS "ravo: no Python 3; the layer-order check is not run")
endif()
