# ph_rechnen on arbitrary bytes: the native program reader, the runner and every method behind it.
ph_fuzz(NAME rechnen_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/rechnen_fuzz.cpp LIBS ph_api nlohmann_json::nlohmann_json)
