# Screen capture of a still 1920 x 1080 screen at 30 frames per second into ".qvf" against FFmpeg's
# x11grab with conversion to 4:2:0 on the same display: processor time, all cores and one core.
orl_bench(screen SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/screen/ScreenCaptureBench.cpp DEPS orl_recording)
# A/V drift of a project recording (screen ".qvf" beside "sound.m4a") and a direct recording (one MP4):
# a click plays into the sound server once a second and a window flashes as it is heard; the offsets of
# the flashes against the clicks at the start and at the end of a long recording, with FFmpeg (x11grab
# with pulse) recording the same as reference.
pkg_check_modules(BENCH_PULSE_SIMPLE REQUIRED IMPORTED_TARGET libpulse-simple x11)
orl_bench(avdrift SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/screen/AVDriftBench.cpp DEPS orl_recording
          PkgConfig::BENCH_PULSE_SIMPLE)
