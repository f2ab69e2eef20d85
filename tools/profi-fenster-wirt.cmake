# profi-fenster-wirt: a small host of the Pro window for the window test, in the build tree's bin/; not
# installed.
ph_app_executable(profi-fenster-wirt SOURCES ${CMAKE_CURRENT_LIST_DIR}/profi-fenster-wirt.cpp LIBS ph_shell)
