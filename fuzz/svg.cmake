# SVG documents: the reading of the root's size and the drawing.
orl_fuzz(svg SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SvgFuzz.cpp DEPS orl_platform_d2d)
