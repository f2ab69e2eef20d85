# libFuzzer target for the program reader, its plain-words description and both format converters.
ph_fuzz(NAME programmleser_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/programmleser_fuzz.cpp LIBS ph_profi)
