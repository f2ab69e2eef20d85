# OpenCL device beside the processor: tile throughput per amplitude layout at 24 qubits against the
# blocked engine, Grover at 20, 24 and 26 qubits, random dense circuits at 22, 24 and 26 qubits, the host share
# of a device run and the 28-qubit record. Sets PH_OPENCL_CPU=1 unless given.
ph_bench(NAME gpu_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/gpu.cpp LIBS ph_api)
