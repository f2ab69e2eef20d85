# The local service's reader of HTTP requests on arbitrary bytes, cut into arbitrary reads.
ph_fuzz(NAME dienst_anfrage_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/dienst_anfrage_fuzz.cpp LIBS ph_dienste)
# The job service's routes, request bodies and stored records, over a stand-in library and with the real
# job worker.
ph_fuzz(NAME werkstatt_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/werkstatt_fuzz.cpp LIBS ph_dienste)
