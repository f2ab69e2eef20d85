# The particle lab and the entanglement wall through the job service and the real library.
ph_bench(NAME teilchenlabor_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/teilchenlabor_bench.cpp LIBS ph_dienste)
