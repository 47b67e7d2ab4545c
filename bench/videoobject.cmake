# A 1080p30 H.264 clip painted through a video object, frame by frame as an export does, against the
# ffmpeg program decoding the same clip to BGRA with its output discarded.
orl_bench(videoobject SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/videoobject/VideoObjectBench.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/codec/ScreenCorpus.cpp ${CMAKE_CURRENT_SOURCE_DIR}/codec/ScreenCorpus.h
          DEPS orl_objects orl_properties orl_model orl_media)
