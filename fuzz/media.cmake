# The video readers' own table walks: ISO boxes, RIFF "idx1", ASF objects, WebP chunks and the GIF
# table builder.
orl_fuzz(media_tables SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MediaTablesFuzz.cpp DEPS orl_media)
# Animated GIF and WebP files composed frame by frame.
orl_fuzz(animations SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/AnimationsFuzz.cpp DEPS orl_media)
# Short MP4, AVI, WMV and MKV files through the readers that decode with FFmpeg.
orl_fuzz(video_readers SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/VideoReadersFuzz.cpp DEPS orl_media)
# Sound files named ".wav" through the audio reader.
orl_fuzz(wav SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/WavFuzz.cpp DEPS orl_media)
