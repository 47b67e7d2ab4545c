#pragma once
// Memory the program has freed goes back to the system at the points where a large amount was just
// let go (an export finished, a project closed). Between such points the heap keeps freed pictures
// for the next frame, so that painting does not fault pages in again and again.

void ReturnFreedMemory();

// Called first thing in main(), before any thread is made: every thread allocates from the one
// heap that ReturnFreedMemory gives back whole. By default each busy thread (decoders, drawing
// kernels, pools) gets a heap of its own, and what such a heap once held stays resident after it is
// freed; after closing the one-hour project that was 150-200 MB over the start page.
void ShareWorkerHeaps();
