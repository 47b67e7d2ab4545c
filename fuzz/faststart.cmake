# The fast-start rewrite's walk of the top-level boxes and the index, on files it writes back.
orl_fuzz(faststart SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/FastStartFuzz.cpp ${PROJECT_SOURCE_DIR}/export/UKFastStart.cpp
  DEPS orl_platform orl_foundation)
