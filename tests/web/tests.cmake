# The web page in headless Chromium against the native program. Each case builds
# the page first when needed (scripts/web into build/web, with Emscripten) and
# reports itself skipped (exit code 77) when Emscripten or Chromium is missing.
# The sanitizer build leaves them out: the page is the same there.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND AND NOT RAVO_SANITIZE AND TARGET demo_gif)
  foreach(case vga ega svga uniform damaged files key)
    add_test(NAME web.${case}
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/page_test.py ${case}
                     --ravo $<TARGET_FILE:ravo> --build ${CMAKE_BINARY_DIR}
                     --repo ${CMAKE_SOURCE_DIR} --shared "${RAVO_SHARED_DIR}")
    # One browser at a time; the first case's build is the others' too.
    set_tests_properties(web.${case} PROPERTIES LABELS web SKIP_RETURN_CODE 77 TIMEOUT 300
                         RESOURCE_LOCK ravo_web_page)
  endforeach()
endif()
