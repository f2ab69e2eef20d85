# The diamond lab on arbitrary input: controller lines, controller replies and station requests.
ph_fuzz(NAME pico_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/pico_fuzz.cpp LIBS ph_zuzazid)
ph_fuzz(NAME pico_antwort_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/pico_antwort_fuzz.cpp LIBS ph_zuzazid)
ph_fuzz(NAME messplatz_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/messplatz_fuzz.cpp LIBS ph_zuzazid)
