# mkdemo: renders the demo picture and writes it as build/demo.gif at build time.
add_library(mkdemo_lib STATIC ${CMAKE_CURRENT_LIST_DIR}/gif_writer.cpp
                              ${CMAKE_CURRENT_LIST_DIR}/scene.cpp)
target_include_directories(mkdemo_lib PUBLIC ${CMAKE_SOURCE_DIR})
add_executable(mkdemo ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(mkdemo PRIVATE mkdemo_lib)

add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/demo.gif
  COMMAND mkdemo ${CMAKE_BINARY_DIR}/demo.gif
  DEPENDS mkdemo
  COMMENT "Writing the demo picture demo.gif")
add_custom_target(demo_gif ALL DEPENDS ${CMAKE_BINARY_DIR}/demo.gif)
