#pragma once
// Saving the spoken text elsewhere: the wave file as it is, or encoded as AAC (".m4a", 24,000 bytes
// a second) or MP3 (".mp3", 40,000 bytes a second). Both write exactly the name given, through a
// temporary file beside it, so a failure leaves no file and an older one whole.

#include <QString>

// Copies ASource to ADest; true when ADest was written.
bool CopyTTSWave(const QString& ASource, const QString& ADest);
// Encodes ASource to ADest in thirtieths of a second, the last one filled with silence; true when
// ADest was written.
bool EncodeTTSAudio(const QString& ASource, const QString& ADest, bool AMP3);
