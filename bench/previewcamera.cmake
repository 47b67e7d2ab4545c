# The webcam preview's paint: a 720p camera frame keyed over a blurred 1080p picture, against FFmpeg's
# chromakey on the same frames.
pkg_check_modules(ORL_BENCH_PREVIEW_AVFILTER REQUIRED IMPORTED_TARGET libavfilter libavutil)
orl_bench(previewcamera SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/previewcamera/PreviewCameraBench.cpp
          DEPS orl_recorder PkgConfig::ORL_BENCH_PREVIEW_AVFILTER)
