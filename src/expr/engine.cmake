# Lexer, expression tree, evaluation, evaluator component and user-defined functions.
list(APPEND QZ_EXPR_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/QziLexer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/QziTreeBuild.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/QziTree.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/QziFastTree.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/QziDeepStack.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/QziPars.cpp
)
