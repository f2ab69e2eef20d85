# The setup actions' readers of child output: probe reply, search path, installer output.
ph_fuzz(NAME einrichten_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/einrichten_fuzz.cpp LIBS ph_dienste)
