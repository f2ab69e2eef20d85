# The scheme handler's routing and file lookup on arbitrary request URLs.
ph_fuzz(NAME schema_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/schema_fuzz.cpp LIBS ph_shell)
