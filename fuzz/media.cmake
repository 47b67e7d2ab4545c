# The video readers' own table walks: ISO boxes, RIFF "idx1", ASF objects, WebP chunks and the GIF
# table builder.
orl_fuzz(media_tables SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MediaTablesFuzz.cpp DEPS orl_media)
