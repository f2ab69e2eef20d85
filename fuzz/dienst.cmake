# The local service's reader of HTTP requests on arbitrary bytes, cut into arbitrary reads.
ph_fuzz(NAME dienst_anfrage_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/dienst_anfrage_fuzz.cpp LIBS ph_dienste)
