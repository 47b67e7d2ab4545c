# The screen codec against FFmpeg's encoders and decoders on screen-like pictures, and a tool that
# turns a folder of screenshots into a ".qvf" recording.
pkg_check_modules(ORL_BENCH_AV REQUIRED IMPORTED_TARGET libavcodec libavutil libswscale)
orl_bench(codec SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/codec/CodecBench.cpp ${CMAKE_CURRENT_SOURCE_DIR}/codec/ScreenCorpus.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/codec/ScreenCorpus.h DEPS orl_codec PkgConfig::ORL_BENCH_AV)
add_executable(qvfmake ${CMAKE_CURRENT_SOURCE_DIR}/codec/QvfMake.cpp)
target_link_libraries(qvfmake PRIVATE orl_codec orl_common)
