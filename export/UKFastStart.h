#pragma once
// The encoder writes an MP4's index ("moov") after the media data; a page that streams the video can
// only start playing once it has the index. The rewrite puts the index in front of the data.

#include <QString>

// Rewrites AFolder + AFileName so that "moov" directly follows "ftyp" and every 32-bit chunk offset
// ("stco") is shifted by the size of "moov". Only a file the rewrite can shift exactly is touched:
// plain 32-bit boxes that tile the file, one "ftyp" at its start (or none), one "moov" after the
// media data, no 64-bit chunk offsets, and every chunk offset pointing into the data that moves and
// staying below 4 GiB after the shift, an index no larger than limits::kMaxFastStartIndexBytes and
// no holes in the file. Any other file is left byte for byte as it is.
// The new file is written under a unique temporary name beside the old one and replaces it only when
// written whole. Returns an error text when reading or writing failed (the file is then as it was);
// empty otherwise, also for a missing file.
// The old file's disk space is given back after the call returns, on a thread of its own.
QString MakeFastStartMp4(const QString& AFolder, const QString& AFileName);

// Waits until the old files of the rewrites so far have given back their disk space. The program
// need not call it: that happens at its end in any case.
void WaitForFastStartCloses();
