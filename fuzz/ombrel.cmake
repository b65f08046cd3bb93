# ombrel: the word lists of the timing model's scripting commands (DELAYCHAIN, SIDE) and the
# number readers behind them.
suite_fuzz(ombrel_word_lists
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ombrel_word_lists_fuzz.cpp
  LINK ombrel_objects)
