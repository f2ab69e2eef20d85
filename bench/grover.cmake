# Grover fast path on the processor: 20, 24 and 28 qubits at one thread and at all threads.
ph_bench(NAME grover_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/grover.cpp LIBS ph_api)
