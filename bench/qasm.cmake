# Throughput of the OpenQASM reader.
ph_bench(NAME qasm_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qasm_bench.cpp LIBS ph_qasm)
# `phasenhof run` of a program from OpenQASM against the same native program, whole processes in turns.
ph_bench(NAME qasm_lauf_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qasm_lauf_bench.cpp LIBS ph_api nlohmann_json::nlohmann_json)
ph_ort_im_bau(qasm_lauf_bench PH_CLI $<TARGET_FILE:phasenhof>)
add_dependencies(qasm_lauf_bench phasenhof)
