# The timeline control repainting 100 bars on 10 tracks with ruler, range and guides, against the
# same rectangles filled with plain QPainter as the peer.
orl_bench(timeline SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/timeline/TimelineBench.cpp DEPS orl_editor)
