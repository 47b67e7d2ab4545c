# A 500-letter text on a circle per frame (plain, animated, erase mode) next to cairo filling the
# same letter outlines.
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
orl_bench(text SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/text/TextBench.cpp DEPS orl_properties PkgConfig::CAIRO)
