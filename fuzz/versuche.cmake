# The learning experiments' request check and playground reader on arbitrary page input.
ph_fuzz(NAME versuche_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/versuche_fuzz.cpp LIBS ph_dienste)
