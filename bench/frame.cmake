# Frame method: estimate and run of 40- and 60-qubit Clifford+T circuits with 10, 20 and 30 T gates,
# 100,000 shots, one thread and all threads; 30-qubit Clifford+RZ circuits sampled depth-first, 20,000 shots.
ph_bench(NAME frame_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_bench.cpp LIBS ph_api)
