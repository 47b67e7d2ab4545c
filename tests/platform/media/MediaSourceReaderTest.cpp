// The source reader on files made by the ffmpeg program: stream choice, stored time stamps, seeking
// to the key frame at or before a time, the audio path, and damaged or foreign files.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "platform/media/MediaSourceReader.h"
#include "tests/platform/media/MediaFixtures.h"
#include "tests/platform/media/MediaReadBack.h"

namespace {

struct TRead {
  int64_t Time = 0, Duration = 0;
  int Index = -1;  // the frame index the picture shows
};

class MediaSourceReaderTest : public ::testing::Test {
protected:
  QTemporaryDir FDir;
  QString Path(const QString& AName) const { return FDir.filePath(AName); }

  static std::unique_ptr<IMFSourceReader> Open(const QString& AFile) {
    std::unique_ptr<IMFSourceReader> r;
    EXPECT_EQ(MFCreateSourceReaderFromURL(AFile, nullptr, r), S_OK) << AFile.toStdString();
    return r;
  }

  // The next picture of the first video stream and the index it shows; false at the end.
  static bool Next(IMFSourceReader& AReader, TRead& AOut) {
    uint32_t flags = 0;
    int64_t time = 0;
    const TMFSourceSample* s = nullptr;
    if (AReader.ReadSample(MF_SOURCE_READER_FIRST_VIDEO_STREAM, 0, nullptr, &flags, &time, &s) != S_OK) return false;
    if (!s) return false;
    EXPECT_EQ(time, s->GetSampleTime());
    std::vector<uint8_t> argb(size_t(s->Width()) * s->Height() * 4);
    EXPECT_EQ(s->CopyToArgb(argb.data(), s->Width() * 4), S_OK);
    AOut = {s->GetSampleTime(), s->GetSampleDuration(), fixtures::ReadIndex(argb.data(), s->Width(), s->Height())};
    return true;
  }

  static std::vector<TRead> ReadAll(IMFSourceReader& AReader) {
    std::vector<TRead> all;
    TRead r;
    while (Next(AReader, r)) all.push_back(r);
    return all;
  }
};

// The presentation times of the packets of the first video stream, edit lists not applied.
std::vector<int64_t> PresentationTimes(const QString& AFile) {
  std::vector<int64_t> times;
  AVFormatContext* fmt = nullptr;
  AVDictionary* opts = nullptr;
  if (avformat_open_input(&fmt, AFile.toUtf8().constData(), nullptr, &opts) < 0) return times;
  av_dict_free(&opts);
  avformat_find_stream_info(fmt, nullptr);
  const int v = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  AVPacket* pkt = av_packet_alloc();
  while (v >= 0 && av_read_frame(fmt, pkt) >= 0) {
    if (pkt->stream_index == v) times.push_back(av_rescale_q(pkt->pts, fmt->streams[v]->time_base, {1, 10000000}));
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  avformat_close_input(&fmt);
  std::sort(times.begin(), times.end());
  return times;
}

}  // namespace

// B-frames: the pictures come in presentation order at the times every player shows them (the edit
// list moves the first one to 0 despite the B-frame delay), and a seek lands on the key frame at or before the time,
// also where a key frame's decode time lies before the target and its presentation time after it.
TEST_F(MediaSourceReaderTest, PresentationTimesAndSeeksToTheKeyFrameAtOrBefore) {
  const QString file = Path(QStringLiteral("b.mp4"));
  ASSERT_TRUE(fixtures::MakeVideo(
      file, 64, 48, QStringLiteral("30000/1001"), 60,
      {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-bf"), QStringLiteral("3"),
       QStringLiteral("-g"), QStringLiteral("12"), QStringLiteral("-sc_threshold"), QStringLiteral("0"),
       QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")}));
  const std::vector<int64_t> stored = PresentationTimes(file);
  ASSERT_EQ(stored.size(), 60u);
  EXPECT_EQ(stored[0], 0);  // the B-frame delay hidden by the edit list

  auto r = Open(file);
  ASSERT_TRUE(r);
  TMFMediaType type;
  ASSERT_EQ(r->GetNativeMediaType(MF_SOURCE_READER_FIRST_VIDEO_STREAM, type), S_OK);
  EXPECT_EQ(type.GetGUID(MF_MT_SUBTYPE), MFVideoFormat_H264);
  EXPECT_EQ(type.GetUINT64(MF_MT_FRAME_SIZE), (uint64_t(64) << 32) | 48);
  EXPECT_EQ(type.GetUINT64(MF_MT_FRAME_RATE), (uint64_t(30000) << 32) | 1001);
  uint64_t duration = 0, id = 0;
  ASSERT_EQ(r->GetPresentationAttribute(MF_SOURCE_READER_FIRST_VIDEO_STREAM, MF_PD_DURATION, duration), S_OK);
  EXPECT_NEAR(double(duration), 60 * 1001 / 30000.0 * 1e7, 1e5);
  EXPECT_EQ(r->GetPresentationAttribute(MF_SOURCE_READER_FIRST_VIDEO_STREAM, MF_SD_STREAM_ID, id), S_OK);
  EXPECT_EQ(id, 1u);  // the track id

  const std::vector<TRead> all = ReadAll(*r);
  ASSERT_EQ(all.size(), 60u);
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(all[i].Time, stored[i]);
    EXPECT_EQ(all[i].Index, int(i));
    EXPECT_NEAR(double(all[i].Duration), 1001 / 30000.0 * 1e7, 1);
  }

  // Every time, and just before every time: the first picture is at or before it and the picture
  // shown at it follows.
  for (size_t i = 0; i < stored.size(); ++i)
    for (int64_t target : {stored[i], stored[i] - 1}) {
      SCOPED_TRACE(testing::Message() << "frame " << i << " target " << target);
      ASSERT_EQ(r->SetCurrentPosition(target), S_OK);
      TRead first, cur;
      ASSERT_TRUE(Next(*r, first));
      const int expected = target < stored[i] ? int(i) - 1 : int(i);
      if (expected < 0) {
        EXPECT_EQ(first.Index, 0);
        continue;
      }
      EXPECT_LE(first.Time, target);
      EXPECT_EQ(first.Index % 12, 0);  // a key frame
      EXPECT_GT(first.Index, expected - 12);
      cur = first;
      while (cur.Index < expected && Next(*r, cur)) {
      }
      EXPECT_EQ(cur.Index, expected);
      EXPECT_EQ(cur.Time, stored[size_t(expected)]);
    }
}

// Pictures of streams that store no presentation time (H.264 with B-frames in AVI) are numbered on
// from the key frame decoding began at.
TEST_F(MediaSourceReaderTest, AviPicturesWithoutPresentationTimes) {
  const QString file = Path(QStringLiteral("b.avi"));
  ASSERT_TRUE(fixtures::MakeVideo(
      file, 64, 48, QStringLiteral("25"), 50,
      {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-bf"), QStringLiteral("2"),
       QStringLiteral("-g"), QStringLiteral("10"), QStringLiteral("-sc_threshold"), QStringLiteral("0")}));
  auto r = Open(file);
  ASSERT_TRUE(r);
  // A clone of a sample outlives the reads after it.
  const TMFSourceSample* s = nullptr;
  ASSERT_EQ(r->ReadSample(MF_SOURCE_READER_FIRST_VIDEO_STREAM, 0, nullptr, nullptr, nullptr, &s), S_OK);
  ASSERT_TRUE(s);
  const std::unique_ptr<TMFSourceSample> kept = s->Clone();
  TRead later;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Next(*r, later));
  std::vector<uint8_t> argb(64 * 48 * 4);
  ASSERT_EQ(kept->CopyToArgb(argb.data(), 64 * 4), S_OK);
  EXPECT_EQ(fixtures::ReadIndex(argb.data(), 64, 48), 0);
  EXPECT_EQ(kept->GetSampleTime(), 0);
  ASSERT_EQ(r->SetCurrentPosition(0), S_OK);
  std::vector<TRead> all = ReadAll(*r);
  ASSERT_EQ(all.size(), 50u);
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(all[i].Index, int(i));
    EXPECT_EQ(all[i].Time, int64_t(i) * 400000);
  }
  ASSERT_EQ(r->SetCurrentPosition(int64_t(23) * 400000 + 10000), S_OK);
  TRead first;
  ASSERT_TRUE(Next(*r, first));
  EXPECT_EQ(first.Index, 20);
  EXPECT_EQ(first.Time, int64_t(20) * 400000);
}

// The audio path: the first audio stream although the video comes later in the file, decoded frames
// in the decoder's own format, interleaved PCM once chosen, continuous times, and seeking.
TEST_F(MediaSourceReaderTest, AudioFramesPcmAndSeeking) {
  const QString file = Path(QStringLiteral("av.mp4"));
  ASSERT_TRUE(fixtures::MakeVideo(file, 64, 48, QStringLiteral("30"), 90,
                                  {QStringLiteral("-map"), QStringLiteral("1:a"), QStringLiteral("-map"),
                                   QStringLiteral("0:v"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                   QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest")},
                                  {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                   QStringLiteral("sine=frequency=441:sample_rate=44100:duration=3")}));
  auto r = Open(file);
  ASSERT_TRUE(r);
  TMFMediaType type;
  ASSERT_EQ(r->GetNativeMediaType(MF_SOURCE_READER_FIRST_AUDIO_STREAM, type), S_OK);
  EXPECT_EQ(type.GetGUID(MF_MT_MAJOR_TYPE), MFMediaType_Audio);
  EXPECT_EQ(type.GetGUID(MF_MT_SUBTYPE), MFAudioFormat_AAC);
  EXPECT_EQ(type.GetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND), 44100u);
  const uint32_t channels = type.GetUINT32(MF_MT_AUDIO_NUM_CHANNELS);
  EXPECT_GE(channels, 1u);
  uint64_t id = 0;
  ASSERT_EQ(r->GetPresentationAttribute(MF_SOURCE_READER_FIRST_AUDIO_STREAM, MF_SD_STREAM_ID, id), S_OK);
  EXPECT_EQ(id, 1u);  // the first track

  // Decoded as the decoder gives it: planar float for AAC.
  const TMFSourceSample* s = nullptr;
  uint32_t flags = 0, actual = 0;
  ASSERT_EQ(r->ReadSample(MF_SOURCE_READER_FIRST_AUDIO_STREAM, 0, &actual, &flags, nullptr, &s), S_OK);
  ASSERT_TRUE(s);
  EXPECT_EQ(actual, 0u);
  EXPECT_FALSE(s->IsVideo());
  EXPECT_EQ(s->SampleFormat(), sfFloat);
  EXPECT_TRUE(s->Planar());
  EXPECT_EQ(s->SampleRate(), 44100);
  EXPECT_EQ(int(s->Channels()), int(channels));
  EXPECT_TRUE(s->AudioPlane(0));
  EXPECT_EQ(s->Data(), nullptr);

  // Another rate or channel count is refused (the reader does not resample); video takes no type.
  TMFMediaType pcm;
  pcm.SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
  pcm.SetGUID(MF_MT_SUBTYPE, MFAudioFormat_PCM);
  pcm.SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16);
  pcm.SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, 48000);
  EXPECT_EQ(r->SetCurrentMediaType(MF_SOURCE_READER_FIRST_AUDIO_STREAM, pcm), MF_E_INVALIDMEDIATYPE);
  EXPECT_EQ(r->SetCurrentMediaType(MF_SOURCE_READER_FIRST_VIDEO_STREAM, pcm), MF_E_INVALIDMEDIATYPE);
  pcm.SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, 44100);
  pcm.SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, channels);
  ASSERT_EQ(r->SetCurrentMediaType(MF_SOURCE_READER_FIRST_AUDIO_STREAM, pcm), S_OK);
  ASSERT_EQ(r->GetCurrentMediaType(MF_SOURCE_READER_FIRST_AUDIO_STREAM, type), S_OK);
  EXPECT_EQ(type.GetGUID(MF_MT_SUBTYPE), MFAudioFormat_PCM);
  EXPECT_EQ(type.GetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT), channels * 2);

  ASSERT_EQ(r->SetCurrentPosition(0), S_OK);
  std::vector<int16_t> left;
  int64_t expectTime = -1;
  for (;;) {
    int64_t time = 0;
    ASSERT_EQ(r->ReadSample(MF_SOURCE_READER_FIRST_AUDIO_STREAM, 0, nullptr, &flags, &time, &s), S_OK);
    if (!s) break;
    EXPECT_EQ(s->SampleFormat(), sfS16);
    ASSERT_EQ(s->Length(), uint32_t(s->Frames()) * channels * 2);
    if (expectTime >= 0) {
      EXPECT_NEAR(double(time), double(expectTime), 1.0);
    }
    expectTime = time + s->GetSampleDuration();
    const int16_t* d = reinterpret_cast<const int16_t*>(s->Data());
    for (int i = 0; i < s->Frames(); ++i) left.push_back(d[size_t(i) * channels]);
  }
  EXPECT_NE(flags & MF_SOURCE_READERF_ENDOFSTREAM, 0u);
  ASSERT_GT(left.size(), 44100u * 2);
  int crossings = 0;
  for (size_t i = 44100 / 2; i < 44100 * 2; ++i) crossings += (left[i - 1] < 0) != (left[i] < 0);
  EXPECT_NEAR(crossings / 2.0 / 1.5, 441.0, 3.0);

  // Seeking: the first sample holds the position or begins before it.
  for (int64_t ms : {1500, 0, 2900}) {
    SCOPED_TRACE(ms);
    ASSERT_EQ(r->SetCurrentPosition(ms * 10000), S_OK);
    int64_t time = 0;
    ASSERT_EQ(r->ReadSample(MF_SOURCE_READER_FIRST_AUDIO_STREAM, 0, nullptr, &flags, &time, &s), S_OK);
    ASSERT_TRUE(s);
    EXPECT_LE(time, ms * 10000);
    EXPECT_GT(time + 2 * s->GetSampleDuration(), ms * 10000);
  }

  // The video of the same file, read by a reader of its own.
  auto v = Open(file);
  std::vector<TRead> pictures = ReadAll(*v);
  ASSERT_EQ(pictures.size(), 90u);
  EXPECT_EQ(pictures[89].Index, 89);
}

// A file cut in the middle gives the pictures before the cut and then the end of the stream; a file
// of another kind, or one that names other files, is not read.
TEST_F(MediaSourceReaderTest, TruncatedAndForeignFiles) {
  const QString file = Path(QStringLiteral("whole.mp4"));
  ASSERT_TRUE(fixtures::MakeVideo(file, 64, 48, QStringLiteral("30"), 60,
                                  {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-bf"),
                                   QStringLiteral("0"), QStringLiteral("-movflags"), QStringLiteral("+faststart")}));
  // Cut inside the data of frame 30.
  const std::vector<int64_t> positions = fixtures::PacketPositions(file);
  ASSERT_EQ(positions.size(), 60u);
  QByteArray bytes = ReadBytes(file);
  const QString cut = Path(QStringLiteral("cut.mp4"));
  ASSERT_TRUE(WriteBytes(cut, bytes.left(qsizetype(positions[30]) + 2)));
  auto r = Open(cut);
  ASSERT_TRUE(r);
  std::vector<TRead> all = ReadAll(*r);
  EXPECT_GE(all.size(), 30u);
  EXPECT_LE(all.size(), 31u);
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].Index, std::min(int(i), 29)) << i;
  // Reading on past the end keeps answering the end.
  uint32_t flags = 0;
  const TMFSourceSample* s = nullptr;
  EXPECT_EQ(r->ReadSample(MF_SOURCE_READER_FIRST_VIDEO_STREAM, 0, nullptr, &flags, nullptr, &s), S_OK);
  EXPECT_EQ(s, nullptr);
  EXPECT_NE(flags & MF_SOURCE_READERF_ENDOFSTREAM, 0u);

  std::unique_ptr<IMFSourceReader> none;
  const QString text = Path(QStringLiteral("text.mp4"));
  ASSERT_TRUE(WriteBytes(text, QByteArray(4096, 'x')));
  EXPECT_TRUE(FAILED(MFCreateSourceReaderFromURL(text, nullptr, none)));
  EXPECT_FALSE(none);
  EXPECT_TRUE(FAILED(MFCreateSourceReaderFromURL(Path(QStringLiteral("missing.mp4")), nullptr, none)));
  // A playlist naming the good file is not followed.
  const QString list = Path(QStringLiteral("list.mp4"));
  ASSERT_TRUE(
      WriteBytes(list, "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:2,\n" + file.toUtf8() + "\n#EXT-X-ENDLIST\n"));
  EXPECT_TRUE(FAILED(MFCreateSourceReaderFromURL(list, nullptr, none)));
  const QString concat = Path(QStringLiteral("concat.mp4"));
  ASSERT_TRUE(WriteBytes(concat, "ffconcat version 1.0\nfile '" + file.toUtf8() + "'\n"));
  EXPECT_TRUE(FAILED(MFCreateSourceReaderFromURL(concat, nullptr, none)));
}

// A header may declare more than the file holds: a WAV whose tag list after the sound claims a tag of
// 1.75 GB had FFmpeg allocate and clear that much before it found the file too short. The file
// opens and its sound is read; the tag is dropped and the memory stays small.
TEST_F(MediaSourceReaderTest, ADeclaredSizeFarBeyondTheFileTakesNoMemory) {
  // Little-endian fields of ABytes bytes.
  auto le = [](uint32_t AValue, int ABytes) {
    QByteArray b(ABytes, '\0');
    for (int i = 0; i < ABytes; ++i) b[i] = char((AValue >> (8 * i)) & 0xFF);
    return b;
  };
  auto u32 = [&](uint32_t AValue) { return le(AValue, 4); };
  auto u16 = [&](uint16_t AValue) { return le(AValue, 2); };
  // 8-bit mono PCM at 8000 Hz, a tenth of a second of it.
  const QByteArray format = QByteArray("fmt ") + u32(16) + u16(1) + u16(1) + u32(8000) + u32(8000) + u16(1) + u16(8);
  const QByteArray sound = QByteArray("data") + u32(800) + QByteArray(800, char(0x90));
  const QByteArray tags = QByteArray("LIST") + u32(0xFFFFFF00u) + "INFO" + "ISFT" + u32(0x70000000u) + "Orlendra";
  const QByteArray body = QByteArray("WAVE") + format + sound + tags;
  const QString file = Path(QStringLiteral("claims.wav"));
  ASSERT_TRUE(WriteBytes(file, QByteArray("RIFF") + u32(uint32_t(body.size())) + body));

  std::unique_ptr<IMFSourceReader> r;
  int64_t samples = 0;
  const long grownKB = PeakGrowthKB([&] {
    ASSERT_EQ(MFCreateSourceReaderFromURL(file, nullptr, r), S_OK);
    const TMFSourceSample* s = nullptr;
    uint32_t flags = 0;
    while (r->ReadSample(MF_SOURCE_READER_FIRST_AUDIO_STREAM, 0, nullptr, &flags, nullptr, &s) == S_OK && s)
      samples += s->Frames();
  });
  EXPECT_EQ(samples, 800);
  EXPECT_LT(grownKB, 256 * 1024) << grownKB << " kB";
}

// What MFCreateSourceReaderFromURL makes can be replaced, and the replacement can wrap the real one.
TEST_F(MediaSourceReaderTest, TheCreatorCanBeReplaced) {
  const QString file = Path(QStringLiteral("c.mkv"));
  ASSERT_TRUE(
      fixtures::MakeVideo(file, 64, 48, QStringLiteral("25"), 5, {QStringLiteral("-c:v"), QStringLiteral("libx264")}));
  int made = 0;
  MFSetSourceReaderCreator([&](const QString& AURL, std::unique_ptr<IMFSourceReader>& AReader) {
    ++made;
    return MFCreateMediaSourceReader(AURL, AReader);
  });
  auto r = Open(file);
  MFSetSourceReaderCreator(nullptr);
  EXPECT_EQ(made, 1);
  ASSERT_TRUE(r);
  Open(file);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(ReadAll(*r).size(), 5u);
}
