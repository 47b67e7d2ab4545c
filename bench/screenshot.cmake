# Screenshots from the key to the file (PNG, JPEG, HEIF) at 1080p and 2160p against FFmpeg's x11grab
# and heif-enc on the same screen, on an Xvfb of the benchmark's own.
orl_bench(screenshot SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/screenshot/ScreenshotBench.cpp DEPS orl_recorder)
