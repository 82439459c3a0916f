# The screens: the window under a private X server, the terminal under tmux, the
# tone through SDL's disk audio driver, and the screens' placement geometry. The
# scripts report themselves skipped (exit code 77) when Xvfb or tmux is missing.
find_package(Python3 COMPONENTS Interpreter)
set(RAVO_SCREEN_TESTS ${CMAKE_CURRENT_LIST_DIR})

function(ravo_screen_test name)
  add_test(NAME ${name} COMMAND ${ARGN})
  set_tests_properties(${name} PROPERTIES LABELS screens SKIP_RETURN_CODE 77 TIMEOUT 120)
endfunction()

if(Python3_Interpreter_FOUND AND TARGET demo_gif)
  if(TARGET ravo-window)
    set(window_test ${Python3_EXECUTABLE} ${RAVO_SCREEN_TESTS}/window_test.py $<TARGET_FILE:ravo>
                    ${CMAKE_BINARY_DIR})
    ravo_screen_test(screens.window.vga ${window_test} screenshot)
    ravo_screen_test(screens.window.ega ${window_test} screenshot -e)
    ravo_screen_test(screens.window.close ${window_test} close)
    ravo_screen_test(screens.window.tone ${window_test} tone)
    ravo_screen_test(screens.window.first-size ${window_test} first-size)
    ravo_screen_test(screens.window.resize ${window_test} resize)
    ravo_screen_test(screens.window.resize-ega ${window_test} resize -e)
    ravo_screen_test(screens.window.full-screen ${window_test} full-screen)
    ravo_screen_test(screens.window.quiet ${window_test} quiet)
  endif()
  if(TARGET ravo-terminal)
    set(terminal_test ${Python3_EXECUTABLE} ${RAVO_SCREEN_TESTS}/terminal_test.py
                      $<TARGET_FILE:ravo> ${CMAKE_BINARY_DIR})
    ravo_screen_test(screens.terminal.key ${terminal_test} key)
    ravo_screen_test(screens.terminal.interrupt ${terminal_test} interrupt)
    foreach(case images probe stop choices)
      ravo_screen_test(screens.terminal.${case} ${terminal_test} ${case})
    endforeach()
    # The corpus's hibiscus.gif and porsche.gif join the image count when present.
    if(RAVO_SHARED_DIR)
      set_tests_properties(screens.terminal.images PROPERTIES ENVIRONMENT
                                                              RAVO_SHARED_DIR=${RAVO_SHARED_DIR})
    endif()
  endif()
endif()

# The screens' placement, tested without a display.
add_executable(ravo_screens_tests ${RAVO_SCREEN_TESTS}/geometry_test.cpp)
target_link_libraries(ravo_screens_tests PRIVATE ravo_frontend GTest::gtest_main)
# The terminal's placement is tested from the terminal screen's own source.
if(TARGET ravo-terminal)
  target_sources(ravo_screens_tests PRIVATE ${CMAKE_SOURCE_DIR}/src/frontend/screens/terminal.cpp)
  target_link_libraries(ravo_screens_tests PRIVATE PkgConfig::CHAFA)
  target_compile_definitions(ravo_screens_tests PRIVATE RAVO_HAVE_TERMINAL=1)
endif()
gtest_discover_tests(ravo_screens_tests PROPERTIES LABELS screens TIMEOUT 60)
