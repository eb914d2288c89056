# The lexer, the expression tree, evaluation and the evaluator component.
qz_add_test(expr_engine_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/LexerTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/TreeTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/TreeReferenceTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/EngineEvalTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ParserTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/EngineLimitsTest.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/FastTreeTest.cpp
)
target_link_libraries(expr_engine_tests PRIVATE qz_expr)
