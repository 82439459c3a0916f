# The install (CTest label "install"): the tree cmake --install lays out, moved
# and run from elsewhere; and the manual pages, read by groff for warnings.
add_test(NAME install_tree
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/install_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(install_tree PROPERTIES LABELS install TIMEOUT 120)

find_program(RAVO_GROFF groff)
foreach(page ravo mkmorva)
  if(RAVO_GROFF)
    add_test(NAME man_page_${page}
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/man_check.sh ${RAVO_GROFF}
                     ${CMAKE_SOURCE_DIR}/docs/man/${page}.1)
    set_tests_properties(man_page_${page} PROPERTIES LABELS install TIMEOUT 60)
  endif()
endforeach()
