# The effect kernels on 1080p pictures, against a plain separable Gaussian, Qt's raster engine and
# FFmpeg's gblur and perspective filters.
pkg_check_modules(ORL_BENCH_AVFILTER REQUIRED IMPORTED_TARGET libavfilter libavutil libswscale)
orl_bench(effects SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/effects/EffectBench.cpp
          DEPS orl_platform_d2d PkgConfig::ORL_BENCH_AVFILTER)
