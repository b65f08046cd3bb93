# design_gen_fitter: designs for the family fitter plug-in and the compile that fits them
# (design_gen_fitter.h).  Its header needs the fitter framework's headers (halvardt) to use it;
# the stand-ins whose installed set-up a caller of the fitter uses beside it (the compiler
# facade and revision, the project's assignments, the port maps) are public links too, so that
# their headers are installed with it.
suite_library(design_gen_fitter
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/design_gen_fitter.cpp
  PUBLIC_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/include
  LINK halvardt kelmarsk lirrenby lindowse
  PRIVATE_LINK ardwynne tamselt kollardy scarlowe pewthorn koskelm bramwelk marrickel pemberlyn sorbice)
