# The cursor track reader and the SubRip caption parser.
orl_fuzz(cursor_captions SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/CursorSubRipFuzz.cpp DEPS orl_properties orl_model)
