// A reply of the cloud speech service as it comes from the network. Besides crashes and sanitizer
// reports: audio is only ever a PCM wave file no larger than the reply, and the text shown holds no
// line feed.
//
// Input: the body of a reply.
#include <QByteArray>
#include <QString>

#include "fuzz/FuzzSupport.h"
#include "speech/UKCloudGoogleTTS.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  const QByteArray body = fuzz::Bytes(AData, ASize);
  const TKSynthesisReply reply = ReadSynthesisReply(body);
  fuzz::Check(!reply.ErrorMessage.contains(QLatin1Char('\n')));
  if (reply.Audio) {
    fuzz::Check(reply.ErrorMessage.isEmpty());
    fuzz::Check(reply.Wave.startsWith("RIFF") && reply.Wave.mid(8, 4) == "WAVE");
    fuzz::Check(reply.Wave.size() <= body.size());
  } else {
    fuzz::Check(reply.Wave.isEmpty());
  }
  return 0;
}
