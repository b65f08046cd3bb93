# design_gen_fitter: designs for the family fitter plug-in and the compile that fits them
# (design_gen_fitter.h).  Its header needs the fitter framework's headers (halvardt) to use it.
suite_library(design_gen_fitter
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/design_gen_fitter.cpp
  PUBLIC_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/include
  LINK halvardt
  PRIVATE_LINK ardwynne kelmarsk lindowse tamselt kollardy scarlowe pewthorn lirrenby koskelm bramwelk marrickel pemberlyn
               sorbice)
