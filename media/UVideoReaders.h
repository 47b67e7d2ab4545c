#pragma once
// The file readers behind TVideoReaderEx, each registered for its extensions.

// Registers the MP4, AVI, WMV, MKV, GIF and WebP readers with RegisterVideoReader. The reader table
// calls it before it is first used, so nothing else needs to.
void RegisterVideoReaders();
