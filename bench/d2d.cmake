# A typical editor frame drawn by the drawing layer and by cairo in the same run.
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
orl_bench(d2d SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/d2d/D2DBench.cpp DEPS orl_platform_d2d PkgConfig::CAIRO)
