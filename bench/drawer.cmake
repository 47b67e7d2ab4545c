# The drawing layer of the capture window: a 3840 × 2160 layer with 200 annotations rebuilt as at
# every mouse move, against cairo drawing the same strokes.
pkg_check_modules(ORL_BENCH_CAIRO REQUIRED IMPORTED_TARGET cairo)
orl_bench(drawer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/drawer/DrawerBench.cpp DEPS orl_recorder PkgConfig::ORL_BENCH_CAIRO)
