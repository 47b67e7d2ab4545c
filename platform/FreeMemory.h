#pragma once
// Memory the program has freed goes back to the system at the points where a large amount was just
// let go (an export finished, a project closed). Between such points the heap keeps freed pictures
// for the next frame, so that painting does not fault pages in again and again.

void ReturnFreedMemory();
