# The value rules and the numeric helpers.
qz_add_test(expr_values_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/ValuesMatrixTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ValuesRulesTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ValuesNumericTest.cpp
)
target_link_libraries(expr_values_tests PRIVATE qz_expr)
