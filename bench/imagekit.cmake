# The image kit: bench_imagekit runs our filters on one 1920 × 1080 picture against FFmpeg's
# libavfilter peers and prints the ratios; bench_ikfilter applies a named filter chain to a picture.
pkg_check_modules(ORL_BENCH_IK_AVFILTER REQUIRED IMPORTED_TARGET libavfilter libavutil libswscale)
orl_bench(imagekit SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/imagekit/ImageKitBench.cpp
          DEPS orl_uikit PkgConfig::ORL_BENCH_IK_AVFILTER)
add_executable(bench_ikfilter ${CMAKE_CURRENT_SOURCE_DIR}/imagekit/IKFilterTool.cpp)
target_link_libraries(bench_ikfilter PRIVATE orl_common orl_uikit)
