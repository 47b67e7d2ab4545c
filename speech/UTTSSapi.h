#pragma once
// The local voices: espeak-ng in its synchronous mode. A voice is known by its description (its
// name and language, "English (America) (en-us)"); it speaks with a rate of -10 ... 10 and a volume
// of 0 ... 100 into a wave file of 44,100 Hz, 16 bits, mono. The text may hold SSML markup.
//
// Every call into the library runs on the speech worker; these functions may be called from any
// thread. The library's data (the folder ESPEAK_DATA_PATH names, else its own) is looked for once
// per process; without it there are no voices and nothing is spoken.

#include <QFuture>
#include <QString>
#include <QStringList>

// What the dialog sets before it speaks: the voice (empty: the library's default voice), rate and volume.
struct TSpVoice {
  QString Description;
  int Rate = 0;
  int Volume = 100;
};

// Clears AList and adds the description of every installed voice, in the library's order; nothing
// when the library cannot start. Waits for the worker.
void GetSapiVoices(QStringList& AList);
// Makes the first voice whose description equals ADescription exactly AVoice's voice; nothing when
// AVoice is nil, the trimmed description is empty or no voice has it.
void SelectSapiVoice(TSpVoice* AVoice, const QString& ADescription);

// Words a minute for a rate of -10 ... 10: 175 x 3^(rate / 10), kept within the library's range.
int SpeechWordsPerMinute(int ARate);

// Speaks AText into AFileName (replaced only when the speech was written whole) on the worker. The
// result is empty on success, else what went wrong; a failure leaves no new file.
QFuture<QString> SpeakToWaveFile(const TSpVoice& AVoice, const QString& AText, const QString& AFileName);

// The longest speech written, in seconds; a longer one fails instead of filling the disk.
constexpr int MaxSpeechSeconds = 3 * 3600;
