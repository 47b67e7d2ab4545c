# The packed project file and the project reader.
orl_fuzz(project_file SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ProjectFileFuzz.cpp DEPS orl_objects)
