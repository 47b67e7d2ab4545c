#pragma once
// Small facts about the machine that the program asks the system for.

#include <cstdint>

bool CpuHasSSSE3();
bool CpuHasAVX2();
// Milliseconds since boot, wrapping like a 32-bit tick counter.
uint32_t GetTickCount32();
