# The Clifford prescan against the general instruction reader and the tableau method, on arbitrary text.
ph_fuzz(NAME clifford_prescan_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/clifford_prescan_fuzz.cpp LIBS ph_api)
