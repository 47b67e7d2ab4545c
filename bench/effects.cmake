# The effect kernels on 1080p pictures, against a plain separable Gaussian and Qt's raster engine.
orl_bench(effects SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/effects/EffectBench.cpp DEPS orl_platform_d2d)
