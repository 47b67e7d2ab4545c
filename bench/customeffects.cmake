# The program's own effects on 1080p frames, as preview and export run them every frame.
orl_bench(customeffects SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/customeffects/CustomEffectBench.cpp DEPS orl_foundation)
