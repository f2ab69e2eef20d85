# The matrix-product-state method on a 60-qubit brickwork: build, ⟨Z⟩ and shots at 1 and all threads.
ph_bench(NAME kette_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/kette_bench.cpp LIBS ph_structured)
