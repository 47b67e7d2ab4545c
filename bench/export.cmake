# The export engine on a composited 1080p30 project against the MLT command-line renderer.
orl_bench(export SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/export/ExportBench.cpp DEPS orl_export orl_objects orl_properties orl_model)
