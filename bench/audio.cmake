# The mixdown of an hour of project audio (three overlapping AAC clips with fades) against FFmpeg's
# amix on the same clips: time and peak memory, all threads and one thread.
orl_bench(audio SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/audio/AudioMixBench.cpp DEPS orl_media)
