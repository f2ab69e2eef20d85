# libFuzzer target for the OpenQASM reader.
ph_fuzz(NAME qasm_fuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qasm_fuzz.cpp LIBS ph_qasm)
