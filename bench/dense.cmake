# Dense processor state: gate passes against a plain copy, the blocked engine, random circuits.
ph_bench(NAME dense SOURCES ${CMAKE_CURRENT_LIST_DIR}/dense.cpp LIBS ph_core)
ph_bench(NAME dense_circuit SOURCES ${CMAKE_CURRENT_LIST_DIR}/dense_circuit.cpp LIBS ph_api)
