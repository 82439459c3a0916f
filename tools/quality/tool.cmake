# screenpsnr: how near a saved screen (or any PNG) comes to a GIF's first image.
add_executable(screenpsnr ${CMAKE_CURRENT_LIST_DIR}/screenpsnr.cpp)
target_link_libraries(screenpsnr PRIVATE mkmorva_parts PkgConfig::PNG)
