# One preview frame of 1280 × 720 with a keyed, colour-adjusted and shadowed video picture.
orl_bench(appearance SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/appearance/AppearanceBench.cpp DEPS orl_properties)
