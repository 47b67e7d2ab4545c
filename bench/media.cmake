# The H.264 path against the bare libx264 encoder, the YUY2 kernel, and the GIF encoder on screen frames.
orl_bench(media SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media/MediaBench.cpp DEPS orl_media)
