# The preview clock that sleeps until the next frame against a loop that spins, yielding 1 ms every
# fifth pass: processor time over the same stretch of playing, all cores and one core.
orl_bench(clock SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/clock/ClockBench.cpp DEPS orl_media)
