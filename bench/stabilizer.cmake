# Benchmarks of the stabilizer tableau, the Clifford fast path and the Pauli-sum method.
ph_bench(NAME stabilizer_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/stabilizer_bench.cpp
  LIBS ph_api)
