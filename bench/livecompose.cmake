# The live compositing recorder's frames: 1080p screen frames with pointer, clicks and logo, and 720p
# camera-only frames keyed over a blurred picture, against the same pictures through FFmpeg filters.
pkg_check_modules(ORL_BENCH_LIVE_AVFILTER REQUIRED IMPORTED_TARGET libavfilter libavutil)
orl_bench(livecompose SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/livecompose/LiveComposeBench.cpp
          DEPS orl_recording PkgConfig::ORL_BENCH_LIVE_AVFILTER)
