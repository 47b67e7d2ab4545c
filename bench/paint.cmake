# A whole project frame of 20 pictures painted by the project, against the same pictures drawn
# straight with QPainter as the peer.
orl_bench(paint SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/paint/PaintBench.cpp ${CMAKE_CURRENT_SOURCE_DIR}/paint/PaintScene.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/paint/PaintScene.h DEPS orl_objects orl_properties orl_model)
