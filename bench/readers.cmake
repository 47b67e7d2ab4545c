# The video readers against FFmpeg decoding the same 1080p screencast to BGRA with the same threads.
pkg_check_modules(ORL_BENCH_READERS_AV REQUIRED IMPORTED_TARGET libavcodec libavformat libavutil libswscale)
orl_bench(readers SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/readers/VideoReaderBench.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/codec/ScreenCorpus.cpp ${CMAKE_CURRENT_SOURCE_DIR}/codec/ScreenCorpus.h
          DEPS orl_media PkgConfig::ORL_BENCH_READERS_AV)
