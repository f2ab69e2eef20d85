# The calculator's histogram of a million shots and the loading of the run history.
ph_bench(NAME profi_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/profi_bench.cpp LIBS ph_profi)
