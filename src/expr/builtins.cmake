# The built-in functions (one table, split by kind of function), date-time text recognition,
# the random generator and the padding utilities.
list(APPEND QZ_EXPR_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/QziBuiltins.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/QziBuiltinsText.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/QziBuiltinsNumber.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/QziBuiltinsDate.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/QziDateText.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/QziRandom.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/QziUtils.cpp
)
