# The settings file's reader: whatever bytes stand in the file.
ph_fuzz(NAME vorgaben_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/vorgaben_fuzz.cpp LIBS ph_app_plattform)
