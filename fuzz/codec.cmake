# The recorded-video reader and the screen-codec frame decoder.
orl_fuzz(qvf SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/QvfFuzz.cpp DEPS orl_codec)
