# Split method: the cut search on wide groups, and a 40-qubit split run (search, flush, answer) against
# the dense processor path applying the same per-half operations to as many 20-qubit states.
ph_bench(NAME split_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/split.cpp LIBS ph_structured)
