# Throughput of the OpenQASM reader.
ph_bench(NAME qasm_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qasm_bench.cpp LIBS ph_qasm)
