# Screen capture of a still 1920 x 1080 screen at 30 frames per second into ".qvf" against FFmpeg's
# x11grab with conversion to 4:2:0 on the same display: processor time, all cores and one core.
orl_bench(screen SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/screen/ScreenCaptureBench.cpp DEPS orl_recording)
