qz_add_test(expr_builtins_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/BuiltinsTableTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/BuiltinsTextTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/BuiltinsNumberTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/BuiltinsDateTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/BuiltinsUtilsTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/DateTextTest.cpp
)
target_link_libraries(expr_builtins_tests PRIVATE qz_expr)
