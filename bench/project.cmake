# The one-hour project of 100 objects: open, undo and redo, close, save and add a 1 GB recording
# against cp, and the zoom area and transition frames of the paint benchmark; every row of the
# issue's table against its goal.
orl_bench(project SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/project/ProjectBench.cpp ${CMAKE_CURRENT_SOURCE_DIR}/paint/PaintScene.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/paint/PaintScene.h DEPS orl_objects orl_properties orl_model orl_media)
