# The program reader and the converter to OpenQASM: they run after every pause in typing.
ph_bench(NAME programmleser_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/programmleser_bench.cpp LIBS ph_profi)
