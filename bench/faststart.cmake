# The fast-start rewrite of a 1 GB MP4 against ffmpeg's own (-c copy -movflags +faststart).
orl_bench(faststart SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/faststart/FastStartBench.cpp DEPS orl_export)
