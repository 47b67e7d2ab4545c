# The packed project file and the project reader.
orl_fuzz(project_file SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ProjectFileFuzz.cpp DEPS orl_objects)
# The start page's thumbnail of a packed project.
orl_fuzz(thumbnail SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ThumbnailFuzz.cpp DEPS orl_model)
