/*
 * Synthetic pictures and a tone go into a sink writer by way of AddStream, SetInputMediaType,
 * BeginWriting, WriteSample and Finalize, and the resulting file is probed and decoded to compare
 * it with its source. Other tests break that path on purpose, with wrong types, short buffers,
 * full disks or a missing Finalize, and check both the error code and what remains in the folder.
 * Recordings written in fragments are copied or cut midway and then finished separately. The write
 * fault, the file size limit and the device list outlive a single writer, so the tests set them
 * back after use.
 */
#include "platform/media/MediaHardware.h"
#include "platform/media/MediaLibraries.h"
#include "platform/media/MediaOutputFile.h"
#include "platform/media/MediaSinkWriter.h"
#include "tests/platform/media/MediaReadBack.h"
#include "tests/support/NoFileOverride.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <csignal>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// The tests write into the folder of Home, so whatever a writer leaves behind can be found by
// listing it.
class MediaSinkWriterTest : public TTempHomeTest {
protected:
  QString Folder() const { return Home->Path(); }
  // Files in the folder other than AExpected: leftovers of a write.
  QStringList Others(const QStringList& AExpected = {}) const {
    // Hidden files are listed too, so that a temporary file with a leading dot counts as a
    // leftover. Folders are not listed.
    QStringList all = QDir(Folder()).entryList(QDir::Files | QDir::Hidden);
    for (const auto& e : AExpected) all.removeAll(e);
    return all;
  }
};

// An encoded video type. Size and rate each pack two numbers into 64 bits, the first in the upper
// half: 320 x 240 is 320 << 32 | 240, and 30 frames a second is 30 << 32 | 1.
TMFMediaType VideoOut(TMFFormat ASubtype, int AWidth, int AHeight, int AFps, uint32_t ABitrate = 4000000) {
  TMFMediaType t;
  t.SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
  t.SetGUID(MF_MT_SUBTYPE, ASubtype);
  t.SetUINT32(MF_MT_AVG_BITRATE, ABitrate);
  t.SetUINT64(MF_MT_FRAME_SIZE, (uint64_t(AWidth) << 32) | uint32_t(AHeight));
  t.SetUINT64(MF_MT_FRAME_RATE, (uint64_t(AFps) << 32) | 1);
  return t;
}

TMFMediaType VideoIn(TMFFormat ASubtype, int AWidth, int AHeight, int AFps) {
  // Raw input is described by the same attributes with a bitrate of 0.
  TMFMediaType t = VideoOut(ASubtype, AWidth, AHeight, AFps, 0);
  return t;
}

TMFMediaType AudioOut(TMFFormat ASubtype, uint32_t ARate = 44100) {
  TMFMediaType t;
  t.SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
  t.SetGUID(MF_MT_SUBTYPE, ASubtype);
  t.SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, ARate);
  t.SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, 2);
  // In bytes, so 16000 means 128 kbit/s.
  t.SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, 16000);
  return t;
}

TMFMediaType AudioIn(uint32_t ARate = 44100) {
  TMFMediaType t;
  t.SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
  t.SetGUID(MF_MT_SUBTYPE, MFAudioFormat_PCM);
  t.SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, ARate);
  t.SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, 2);
  t.SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16);
  // Two channels of two bytes each; it has to agree with the channel count and the sample size
  // above.
  t.SetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT, 4);
  return t;
}

// Bottom-up copy of a top-down 32-bit picture, as RGB32 samples are by default.
std::vector<uint8_t> BottomUp(const std::vector<uint8_t>& AFrame, int AWidth, int AHeight) {
  std::vector<uint8_t> out(AFrame.size());
  const size_t row = size_t(AWidth) * 4;
  // With 91 rows, row 0 of the copy is row 90 of the picture.
  for (int y = 0; y < AHeight; ++y) std::memcpy(&out[size_t(y) * row], &AFrame[size_t(AHeight - 1 - y) * row], row);
  return out;
}

// Writes AFrames frames (and audio) to AFile; returns the first failure.
// With AHardware, hardware encoding is allowed and AEncoder receives the video encoder's name.
HRESULT WriteClip(const QString& AFile, int AWidth, int AHeight, int AFrames, bool AAudio, QString* AError = nullptr,
                  bool AHardware = false, QString* AEncoder = nullptr) {
  // Every step runs only while hr is still a success, so the first failure is the one returned. If
  // the writer cannot be created at all, AError and AEncoder stay untouched.
  std::unique_ptr<TMFSinkWriter> w;
  TMFAttributes allow;
  allow.SetUINT32(MF_READWRITE_ENABLE_HARDWARE_TRANSFORMS, 1);
  HRESULT hr = MFCreateSinkWriterFromURL(AFile, AHardware ? &allow : nullptr, w);
  if (FAILED(hr)) return hr;
  uint32_t v = 0, a = 0;
  TMFAttributes params;
  params.SetUINT32(CODECAPI_AVEncCommonRateControlMode, eAVEncCommonRateControlMode_Quality);
  params.SetUINT32(CODECAPI_AVEncCommonQuality, 80);
  // No B pictures, which the read-back test relies on when it expects MaxBFrames to be 0.
  params.SetUINT32(CODECAPI_AVEncMPVDefaultBPictureCount, 0);
  hr = w->AddStream(VideoOut(MFVideoFormat_H264, AWidth, AHeight, 30), v);
  if (SUCCEEDED(hr)) hr = w->SetInputMediaType(v, VideoIn(MFVideoFormat_RGB32, AWidth, AHeight, 30), &params);
  if (AAudio && SUCCEEDED(hr)) hr = w->AddStream(AudioOut(MFAudioFormat_AAC), a);
  if (AAudio && SUCCEEDED(hr)) hr = w->SetInputMediaType(a, AudioIn(), nullptr);
  if (SUCCEEDED(hr)) hr = w->BeginWriting();
  // Asked after BeginWriting and before the first sample, so the name is known even when a later
  // write fails.
  if (AEncoder) *AEncoder = w->EncoderName(v);
  for (int i = 0; i < AFrames && SUCCEEDED(hr); ++i) {
    const auto frame = BottomUp(SyntheticFrame(AWidth, AHeight, i), AWidth, AHeight);
    // Times are in units of 100 ns and computed from the index, not summed up, so rounding does
    // not pile up: frames 1, 2 and 3 start at 333333, 666666 and 1000000.
    TMFSample s{frame.data(), uint32_t(frame.size()), i * 10000000LL / 30, 10000000LL / 30, false};
    hr = w->WriteSample(v, s);
    if (AAudio && SUCCEEDED(hr)) {
      // 44100 / 30 = 1470 sample frames last exactly as long as one picture, so both streams end
      // together. The start offset keeps the sine unbroken from chunk to chunk.
      const auto tone = Tone(1470, 44100, 440, int64_t(i) * 1470);
      TMFSample t{reinterpret_cast<const uint8_t*>(tone.data()), 1470 * 4, i * 10000000LL / 30, 0, false};
      hr = w->WriteSample(a, t);
    }
  }
  // After a failure Finalize is skipped and the writer is simply destroyed on return, which is the
  // path the full disk test depends on.
  if (SUCCEEDED(hr)) hr = w->Finalize();
  if (AError) *AError = w->ErrorText();
  return hr;
}

// Memory whose last byte is followed by a page that cannot be read: a read past the end faults.
class TGuardedBuffer {
public:
  // The size is rounded up to whole pages and one more page is added as the guard. With pages of
  // 4096 bytes, 58604 bytes take 15 pages plus the guard, 65536 in all.
  explicit TGuardedBuffer(size_t ASize) : FSize(ASize) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    FMapped = (ASize + page - 1) / page * page + page;
    FBase = static_cast<uint8_t*>(mmap(nullptr, FMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(FBase + FMapped - page, page, PROT_NONE);
  }
  ~TGuardedBuffer() { munmap(FBase, FMapped); }
  // Counted back from the guard page so that the last byte touches it: in the example above the
  // data starts at offset 2836. The start is therefore seldom page aligned, and a read before it
  // is not caught.
  uint8_t* Data() const { return FBase + FMapped - size_t(sysconf(_SC_PAGESIZE)) - FSize; }
  size_t Size() const { return FSize; }

private:
  // FMapped includes the guard page, as munmap has to release the whole mapping.
  size_t FSize, FMapped;
  uint8_t* FBase;
};

}  // namespace

TEST(MediaLibraries, TheProgramsCodecsAndContainersArePresent) {
  QStringList missing;
  // The list of missing parts is printed when the check fails, so the message names what to
  // install.
  EXPECT_TRUE(MediaLibrariesUsable(&missing)) << missing.join(QStringLiteral(", ")).toStdString();
  for (const char* name : {"libx264", "libx265", "aac", "libmp3lame", "wmv2", "wmav2"})
    EXPECT_TRUE(MediaEncoderPresent(name)) << name;
}

TEST(MediaTypes, CopyImageTakesNegativeStrides) {
  const uint8_t src[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  uint8_t dst[3][4] = {};
  // The source starts at its last row and steps back 4 bytes a row, which turns the picture over.
  // Only 3 bytes a row are copied, so the fourth stays 0.
  EXPECT_EQ(MFCopyImage(&dst[0][0], 4, &src[2][0], -4, 3, 3), S_OK);
  const uint8_t expected[3][4] = {{9, 10, 11, 0}, {5, 6, 7, 0}, {1, 2, 3, 0}};
  EXPECT_EQ(std::memcmp(dst, expected, sizeof(dst)), 0);
}

TEST_F(MediaSinkWriterTest, WritesH264AndAacThatReadBack) {
  const QString file = Home->File(QStringLiteral("clip.mp4"));
  QString error;
  // 45 frames at 30 a second make the 1.5 seconds expected of both streams below.
  ASSERT_EQ(WriteClip(file, 320, 240, 45, true, &error), S_OK) << error.toStdString();
  const TProbe probe = ProbeMedia(file);
  ASSERT_TRUE(probe.Ok);
  ASSERT_TRUE(probe.Video());
  ASSERT_TRUE(probe.Audio());
  EXPECT_EQ(probe.Video()->Codec, QStringLiteral("h264"));
  EXPECT_EQ(probe.Video()->Width, 320);
  EXPECT_EQ(probe.Video()->Height, 240);
  EXPECT_EQ(probe.Video()->Packets, 45);
  EXPECT_EQ(probe.Video()->MaxBFrames, 0);
  EXPECT_NEAR(probe.Video()->DurationS, 1.5, 0.01);
  EXPECT_EQ(probe.Audio()->Codec, QStringLiteral("aac"));
  EXPECT_EQ(probe.Audio()->SampleRate, 44100);
  // Wider than for the video, because an AAC packet holds 1024 samples, about 23 ms, and the sound
  // can only end with a whole packet.
  EXPECT_NEAR(probe.Audio()->DurationS, 1.5, 0.03);

  int w = 0, h = 0;
  const auto frames = DecodeVideo(file, &w, &h);
  ASSERT_EQ(frames.size(), 45u);
  // The first, a middle and the last picture: a lost or shifted frame would be compared with the
  // wrong source, where the block stands elsewhere.
  for (size_t i : {size_t(0), size_t(20), size_t(44)}) {
    const auto source = SyntheticFrame(320, 240, int(i));
    EXPECT_GT(PsnrBGRA(frames[i].BGRA.data(), source.data(), 320, 240), 33.0) << "frame " << i;
  }
  const auto audio = DecodeAudio(file);
  // The first 4410 samples, a tenth of a second, are left out so that the codec's start does not
  // disturb the count.
  EXPECT_NEAR(ToneFrequency(audio, 44100, 4410, 44100), 440, 5);
  EXPECT_TRUE(Others({QStringLiteral("clip.mp4")}).isEmpty());
}

TEST_F(MediaSinkWriterTest, CameraLayoutsAndOddSizes) {
  // NV12 of a flat grey picture; odd sides are refused for it.
  {
    const QString file = Home->File(QStringLiteral("nv12.mp4"));
    std::unique_ptr<TMFSinkWriter> w;
    ASSERT_EQ(MFCreateSinkWriterFromURL(file, nullptr, w), S_OK);
    uint32_t v = 0;
    ASSERT_EQ(w->AddStream(VideoOut(MFVideoFormat_H264, 64, 48, 25), v), S_OK);
    // The refusal must leave the stream usable: the next line sets a valid type on the same
    // stream.
    EXPECT_EQ(w->SetInputMediaType(v, VideoIn(MFVideoFormat_NV12, 63, 48, 25), nullptr), MF_E_INVALIDMEDIATYPE);
    ASSERT_EQ(w->SetInputMediaType(v, VideoIn(MFVideoFormat_NV12, 64, 48, 25), nullptr), S_OK);
    ASSERT_EQ(w->BeginWriting(), S_OK);
    // 3072 bytes of brightness followed by 1536 bytes of colour. 128 is neutral colour, so the
    // picture is grey and one channel is enough to check.
    std::vector<uint8_t> nv12(64 * 48 * 3 / 2, 128);
    std::fill(nv12.begin(), nv12.begin() + 64 * 48, 180);
    // A short buffer is refused, never read past its end.
    EXPECT_EQ(w->WriteSample(v, TMFSample{nv12.data(), uint32_t(nv12.size() - 1), 0, 400000, false}), E_INVALIDARG);
    // The refused sample had time 0 as well and must not count as written, so the first of these
    // may start at 0 and exactly five pictures come back.
    for (int i = 0; i < 5; ++i)
      ASSERT_EQ(w->WriteSample(v, TMFSample{nv12.data(), uint32_t(nv12.size()), i * 400000LL, 400000, false}), S_OK);
    ASSERT_EQ(w->Finalize(), S_OK);
    int fw = 0, fh = 0;
    const auto frames = DecodeVideo(file, &fw, &fh);
    ASSERT_EQ(frames.size(), 5u);
    // The green byte of the centre pixel. Video levels run from 16 to 235, so 180 becomes (180 -
    // 16) * 255 / 219, about 191, inside the tolerance.
    EXPECT_NEAR(frames[2].BGRA[(24 * 64 + 32) * 4 + 1], 194, 6);  // Y 180 in studio range
  }
  // An odd 32-bit picture gets one more column and row, copies of its edge.
  {
    const QString file = Home->File(QStringLiteral("odd.mp4"));
    std::unique_ptr<TMFSinkWriter> w;
    ASSERT_EQ(MFCreateSinkWriterFromURL(file, nullptr, w), S_OK);
    uint32_t v = 0;
    ASSERT_EQ(w->AddStream(VideoOut(MFVideoFormat_H264, 161, 91, 30), v), S_OK);
    ASSERT_EQ(w->SetInputMediaType(v, VideoIn(MFVideoFormat_RGB32, 161, 91, 30), nullptr), S_OK);
    ASSERT_EQ(w->BeginWriting(), S_OK);
    const auto frame = SyntheticFrame(161, 91, 3);
    const auto up = BottomUp(frame, 161, 91);
    for (int i = 0; i < 3; ++i)
      ASSERT_EQ(w->WriteSample(v, TMFSample{up.data(), uint32_t(up.size()), i * 333333LL, 333333, false}), S_OK);
    ASSERT_EQ(w->Finalize(), S_OK);
    int fw = 0, fh = 0;
    const auto frames = DecodeVideo(file, &fw, &fh);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(fw, 162);
    EXPECT_EQ(fh, 92);
    // Only the original 161 x 91 pixels are compared; the decoded rows are 162 pixels wide, hence
    // the two different strides.
    EXPECT_GT(PsnrBGRA(frames[0].BGRA.data(), frame.data(), 161, 91, 162 * 4, 161 * 4), 30.0);
    // The added column and row repeat the edge.
    const auto& d = frames[0].BGRA;
    // Column 161 is the added one and column 160 the last real one. The tolerance allows for the
    // lossy coding.
    for (int y : {0, 45, 90}) EXPECT_NEAR(d[(y * 162 + 161) * 4 + 1], d[(y * 162 + 160) * 4 + 1], 12) << y;
    for (int x : {0, 80, 160}) EXPECT_NEAR(d[(91 * 162 + x) * 4 + 1], d[(90 * 162 + x) * 4 + 1], 12) << x;
  }
}

TEST_F(MediaSinkWriterTest, ReadsNothingPastTheEndOfASample) {
  struct {
    TMFFormat Input;
    int W, H;
    int Stride;  // 0: the format's own
    // Exactly what the layout needs and not a byte more, since the guard page stands right behind
    // it. YUY2 stores pixels in pairs of 4 bytes, so a row of 161 pixels takes 81 pairs, 324
    // bytes.
    size_t Bytes;
  } cases[] = {{MFVideoFormat_RGB32, 161, 91, 0, 161 * 91 * 4},     {MFVideoFormat_RGB32, 1366, 9, 0, 1366 * 9 * 4},
               {MFVideoFormat_RGB32, 161, 91, 644, 161 * 91 * 4},   {MFVideoFormat_RGB32, 1366, 3, 5464, 1366 * 3 * 4},
               {MFVideoFormat_YUY2, 161, 91, 324, 324 * 91},        {MFVideoFormat_YUY2, 1366, 5, 0, 1366 * 5 * 2},
               {MFVideoFormat_NV12, 162, 90, 0, 162 * 90 * 3 / 2}, {MFVideoFormat_RGB32, 7, 1, 0, 7 * 4}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n);
    std::unique_ptr<TMFSinkWriter> w;
    ASSERT_EQ(MFCreateSinkWriterFromURL(Home->File(QStringLiteral("g%1.mp4").arg(n++)), nullptr, w), S_OK);
    uint32_t v = 0;
    ASSERT_EQ(w->AddStream(VideoOut(MFVideoFormat_H264, c.W, c.H, 30), v), S_OK);
    TMFMediaType in = VideoIn(c.Input, c.W, c.H, 30);
    // The strides given for RGB32, 644 and 5464, are just 4 bytes a pixel, so those cases need as
    // many bytes as the ones without a stride.
    if (c.Stride) in.SetUINT32(MF_MT_DEFAULT_STRIDE, uint32_t(c.Stride));
    ASSERT_EQ(w->SetInputMediaType(v, in, nullptr), S_OK);
    ASSERT_EQ(w->BeginWriting(), S_OK);
    // A read beyond the sample ends the test with a fault instead of passing unnoticed. Widths
    // such as 161 and 1366 leave a rest when divided by 8 or 16, where a loop that works in blocks
    // is most likely to run over.
    TGuardedBuffer buffer(c.Bytes);
    for (size_t i = 0; i < c.Bytes; ++i) buffer.Data()[i] = uint8_t(i * 7);
    for (int i = 0; i < 2; ++i)
      ASSERT_EQ(w->WriteSample(v, TMFSample{buffer.Data(), uint32_t(c.Bytes), i * 333333LL, 333333, false}), S_OK);
    ASSERT_EQ(w->Finalize(), S_OK);
  }
}

// A 4:2:0 picture written straight into the writer's own planes encodes as the same picture handed
// over as a sample; a Prepared sample needs the planes asked for first, and once they are handed out
// the last picture cannot be sent again from them. A stream of another input gives no planes.
TEST_F(MediaSinkWriterTest, APictureWrittenIntoItsPlanesEncodesAsTheSameSample) {
  constexpr int W = 64, H = 48;
  const int64_t frame = 10000000LL / 30;
  std::vector<std::vector<uint8_t>> pictures;
  for (int i = 0; i < 3; ++i) {
    std::vector<uint8_t> p(size_t(W) * H * 3 / 2);
    // A textured pattern that starts at a different value in each picture, 0, 71 and 142, so
    // swapped planes, rows or pictures would show up as different pixels.
    for (size_t k = 0; k < p.size(); ++k) p[k] = uint8_t((k * 13 + size_t(i) * 71) % 251);
    pictures.push_back(p);
  }
  std::vector<std::vector<TDecodedFrame>> decoded;
  for (bool planes : {false, true}) {
    SCOPED_TRACE(planes ? "into the planes" : "as samples");
    const QString file = Home->File(planes ? QStringLiteral("planes.mp4") : QStringLiteral("samples.mp4"));
    std::unique_ptr<TMFSinkWriter> w;
    ASSERT_EQ(MFCreateSinkWriterFromURL(file, nullptr, w), S_OK);
    uint32_t v = 0;
    TMFAttributes params;
    params.SetUINT32(CODECAPI_AVEncNumWorkerThreads, 1);  // the same frames give the same stream
    ASSERT_EQ(w->AddStream(VideoOut(MFVideoFormat_H264, W, H, 30), v), S_OK);
    ASSERT_EQ(w->SetInputMediaType(v, VideoIn(MFVideoFormat_I420, W, H, 30), &params), S_OK);
    ASSERT_EQ(w->BeginWriting(), S_OK);
    TMFSample prepared;
    // This sample carries no data pointer; it stands for the planes that PicturePlanes hands out.
    prepared.Prepared = true;
    prepared.Time = 0;
    prepared.Duration = frame;
    if (planes) {
      // A refusal here must not end the writer, as the same sample is accepted once planes have
      // been asked for.
      EXPECT_EQ(w->WriteSample(v, prepared), E_POINTER);  // no planes asked for
    }
    for (int i = 0; i < 3; ++i) {
      const std::vector<uint8_t>& p = pictures[size_t(i)];
      if (!planes) {
        ASSERT_EQ(w->WriteSample(v, TMFSample{p.data(), uint32_t(p.size()), i * frame, frame, false}), S_OK);
        continue;
      }
      uint8_t* plane[3] = {};
      int stride[3] = {};
      // Asked for anew before each picture, as a Prepared sample stands for planes handed out
      // since the last write.
      ASSERT_TRUE(w->PicturePlanes(v, plane, stride));
      ASSERT_GE(stride[0], W);
      ASSERT_GE(stride[1], W / 2);
      // The planes have just been handed out, so their old content no longer counts as the last
      // picture and Again is refused. The test then asks for them once more before filling them.
      if (i == 2) {
        TMFSample again;
        again.Again = true;
        again.Time = i * frame;
        again.Duration = frame;
        EXPECT_EQ(w->WriteSample(v, again), E_POINTER);
        ASSERT_TRUE(w->PicturePlanes(v, plane, stride));
      }
      // Copied row by row because a stride may be larger than the picture's width; one copy of the
      // whole plane would then slant the picture.
      for (int y = 0; y < H; ++y) std::memcpy(plane[0] + y * stride[0], &p[size_t(y) * W], W);
      for (int y = 0; y < H / 2; ++y) {
        // In the packed buffer the first colour plane starts at 64 * 48 = 3072 and the second at
        // 3072 * 5 / 4 = 3840, both with rows of 32 bytes.
        std::memcpy(plane[1] + y * stride[1], &p[size_t(W) * H + size_t(y) * W / 2], W / 2);
        std::memcpy(plane[2] + y * stride[2], &p[size_t(W) * H * 5 / 4 + size_t(y) * W / 2], W / 2);
      }
      prepared.Time = i * frame;
      ASSERT_EQ(w->WriteSample(v, prepared), S_OK);
    }
    ASSERT_EQ(w->Finalize(), S_OK);
    decoded.push_back(DecodeVideo(file));
    ASSERT_EQ(decoded.back().size(), 3u);
  }
  // Compared bit for bit, not by PSNR: both files come from the same encoder settings and a single
  // thread, so any difference is in the input.
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(decoded[0][i].BGRA == decoded[1][i].BGRA) << "frame " << i;

  std::unique_ptr<TMFSinkWriter> w;
  ASSERT_EQ(MFCreateSinkWriterFromURL(Home->File(QStringLiteral("rgb.mp4")), nullptr, w), S_OK);
  uint32_t v = 0;
  ASSERT_EQ(w->AddStream(VideoOut(MFVideoFormat_H264, W, H, 30), v), S_OK);
  ASSERT_EQ(w->SetInputMediaType(v, VideoIn(MFVideoFormat_RGB32, W, H, 30), nullptr), S_OK);
  uint8_t* plane[3] = {};
  int stride[3] = {};
  // Asked three times, for three reasons to refuse: before BeginWriting, with RGB32 input once
  // begun, and for a stream index that does not exist.
  EXPECT_FALSE(w->PicturePlanes(v, plane, stride));  // not begun
  ASSERT_EQ(w->BeginWriting(), S_OK);
  EXPECT_FALSE(w->PicturePlanes(v, plane, stride));
  EXPECT_FALSE(w->PicturePlanes(v + 5, plane, stride));
}

TEST_F(MediaSinkWriterTest, RefusesWhatItCannotWrite) {
  std::unique_ptr<TMFSinkWriter> w;
  // The container follows from the file name's extension, and a refused one leaves w empty.
  EXPECT_EQ(MFCreateSinkWriterFromURL(Home->File(QStringLiteral("a.avi")), nullptr, w),
            MF_E_UNSUPPORTED_BYTESTREAM_TYPE);
  EXPECT_FALSE(w);
  ASSERT_EQ(MFCreateSinkWriterFromURL(Home->File(QStringLiteral("a.mp3")), nullptr, w), S_OK);
  uint32_t index = 0;
  // Both video types are refused for an .mp3 file, so the writer still has no stream when
  // BeginWriting is called.
  EXPECT_EQ(w->AddStream(VideoOut(MFVideoFormat_HEVC, 64, 64, 30), index), MF_E_INVALIDMEDIATYPE);
  EXPECT_EQ(w->AddStream(VideoOut(MFVideoFormat_H264, 0, 64, 30), index), MF_E_INVALIDMEDIATYPE);
  EXPECT_EQ(w->BeginWriting(), MF_E_INVALIDREQUEST);  // no stream
  EXPECT_EQ(w->WriteSample(7, TMFSample{}), MF_E_INVALIDSTREAMNUMBER);
  // Releasing the writer comes before looking at the folder, since its destructor is part of what
  // is checked.
  w.reset();
  EXPECT_TRUE(Others().isEmpty());

  // Samples out of time order are an error, not a silent reordering.
  ASSERT_EQ(MFCreateSinkWriterFromURL(Home->File(QStringLiteral("b.mp4")), nullptr, w), S_OK);
  ASSERT_EQ(w->AddStream(VideoOut(MFVideoFormat_H264, 64, 64, 30), index), S_OK);
  ASSERT_EQ(w->SetInputMediaType(index, VideoIn(MFVideoFormat_RGB32, 64, 64, 30), nullptr), S_OK);
  ASSERT_EQ(w->BeginWriting(), S_OK);
  std::vector<uint8_t> frame(64 * 64 * 4, 90);
  // The first sample is given the later time, 666667, so the next one at 333333 goes backwards.
  ASSERT_EQ(w->WriteSample(index, TMFSample{frame.data(), uint32_t(frame.size()), 666667, 333333, false}), S_OK);
  EXPECT_EQ(w->WriteSample(index, TMFSample{frame.data(), uint32_t(frame.size()), 333333, 333333, false}),
            MF_E_INVALIDREQUEST);
  // Once failed, the writer stays failed and puts no file in place.
  EXPECT_LT(w->Finalize(), 0);
  w.reset();
  EXPECT_TRUE(Others().isEmpty());
}

TEST_F(MediaSinkWriterTest, AnUnwritableFolderFailsAtOnce) {
  const QString folder = Home->File(QStringLiteral("locked"));
  ASSERT_TRUE(QDir().mkpath(folder));
  // Mode 0500 lets the folder be listed and entered but nothing be created in it.
  ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0500), 0);
  std::unique_ptr<TMFSinkWriter> w;
  HRESULT hr;
  {
    TNoFileOverride modes;
    hr = MFCreateSinkWriterFromURL(folder + QStringLiteral("/x.mp4"), nullptr, w);
  }
  // Given back before any further check: an ASSERT below may leave the test early, and the folder
  // could then not be cleared away. The result in hr is compared only at the end.
  chmod(QFile::encodeName(folder).constData(), 0700);
  // A folder that does not exist, a file where a folder should be, a folder where the file should be.
  EXPECT_EQ(MFCreateSinkWriterFromURL(Home->File(QStringLiteral("missing/x.mp4")), nullptr, w), HRESULT(0x80070003u));
  ASSERT_TRUE(WriteBytes(Home->File(QStringLiteral("plain")), QByteArray("x")));
  EXPECT_EQ(MFCreateSinkWriterFromURL(Home->File(QStringLiteral("plain/x.mp4")), nullptr, w), HRESULT(0x80070003u));
  ASSERT_TRUE(QDir().mkpath(Home->File(QStringLiteral("dir.mp4"))));
  EXPECT_TRUE(FAILED(MFCreateSinkWriterFromURL(Home->File(QStringLiteral("dir.mp4")), nullptr, w)));
  EXPECT_FALSE(w);
  EXPECT_EQ(hr, E_ACCESSDENIED);
}

TEST_F(MediaSinkWriterTest, AFullDiskFailsAndKeepsTheOlderFile) {
  const QString file = Home->File(QStringLiteral("old.mp4"));
  ASSERT_TRUE(WriteBytes(file, QByteArray("the older file")));
  const QString probe = Home->File(QStringLiteral("probe.mp4"));
  // A trial run measures how large the clip becomes, so that the limits can be set relative to it.
  // It has to be the same clip as in the loop, or the last limit, 100 bytes short, would miss the
  // end.
  ASSERT_EQ(WriteClip(probe, 320, 240, 30, true), S_OK);
  const int64_t full = QFileInfo(probe).size();
  ASSERT_TRUE(QFile::remove(probe));
  // At the start, in the middle, and only at the end, when the index is written.
  for (const int64_t limit : {int64_t(0), full / 2, full - 100}) {
    // The fault is tied to the file's name and a number of bytes. It is cleared right after the
    // write, before the checks and before the next clip.
    SetMediaWriteFaultForTests(QStringLiteral("old.mp4"), limit);
    QString error;
    const HRESULT hr = WriteClip(file, 320, 240, 30, true, &error);
    SetMediaWriteFaultForTests(QString(), 0);
    // Whenever the space runs out, the caller sees the same code, and the older file keeps its
    // content because the new one takes its place only when complete.
    EXPECT_EQ(hr, E_DISK_FULL) << "limit " << limit;
    EXPECT_TRUE(error.contains(QStringLiteral("No space left"))) << error.toStdString();
    EXPECT_EQ(ReadBytes(file), QByteArray("the older file"));
    EXPECT_TRUE(Others({QStringLiteral("old.mp4")}).isEmpty()) << Others().join(' ').toStdString();
  }
  // And with room, the new file takes the old one's place.
  ASSERT_EQ(WriteClip(file, 320, 240, 5, false), S_OK);
  EXPECT_EQ(ProbeMedia(file).Video()->Packets, 5);
}

TEST_F(MediaSinkWriterTest, AFileSizeLimitOfTheSystemIsReportedAsAFailure) {
  // The system's own refusal to grow a file (EFBIG), not the test seam.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default this signal ends the process when a write passes the limit; ignored, the write
  // fails with EFBIG and the writer can report it.
  auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  // Only the soft limit is lowered, as a process may raise that again by itself. The clip has to
  // need more than these 40000 bytes.
  limited.rlim_cur = 40000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const HRESULT hr = WriteClip(Home->File(QStringLiteral("big.mp4")), 640, 480, 30, false);
  // The limit holds for the whole process, so it is lifted before the checks, which may write
  // output of their own.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(hr, E_FILE_TOO_LARGE);
  EXPECT_TRUE(Others().isEmpty());
}

TEST_F(MediaSinkWriterTest, AWriterReleasedWithoutFinalizeLeavesNothing) {
  const QString file = Home->File(QStringLiteral("keep.mp4"));
  ASSERT_TRUE(WriteBytes(file, QByteArray("older")));
  {
    // The inner block ends the writer's life after one accepted sample, so the checks below see
    // the folder after its destructor has run.
    std::unique_ptr<TMFSinkWriter> w;
    ASSERT_EQ(MFCreateSinkWriterFromURL(file, nullptr, w), S_OK);
    uint32_t v = 0;
    ASSERT_EQ(w->AddStream(VideoOut(MFVideoFormat_H264, 64, 64, 30), v), S_OK);
    ASSERT_EQ(w->SetInputMediaType(v, VideoIn(MFVideoFormat_RGB32, 64, 64, 30), nullptr), S_OK);
    ASSERT_EQ(w->BeginWriting(), S_OK);
    std::vector<uint8_t> frame(64 * 64 * 4, 90);
    ASSERT_EQ(w->WriteSample(v, TMFSample{frame.data(), uint32_t(frame.size()), 0, 333333, false}), S_OK);
  }
  EXPECT_EQ(ReadBytes(file), QByteArray("older"));
  EXPECT_TRUE(Others({QStringLiteral("keep.mp4")}).isEmpty());
}

// Hardware encoding allowed but no device that takes it: the software encoder writes the file, and
// nothing counts as a hardware encoder.
TEST_F(MediaSinkWriterTest, WithoutAUsableDeviceHardwareFallsBackToSoftware) {
  // No device at all, a path where nothing exists, and a device that can be opened but does no
  // video work: each fails at a different stage.
  const QStringList cases[] = {{}, {Home->File(QStringLiteral("renderD128"))}, {QStringLiteral("/dev/null")}};
  for (const auto& devices : cases) {
    SCOPED_TRACE(devices.join(QLatin1Char(' ')).toStdString());
    MediaSetHardwareDevicesForTests(devices);
    EXPECT_FALSE(MFHasHardwareVideoEncoder(MFVideoFormat_H264));
    EXPECT_FALSE(MFHasHardwareVideoEncoder(MFVideoFormat_HEVC));
    const QString file = Home->File(QStringLiteral("clip.mp4"));
    QString error, encoder;
    ASSERT_EQ(WriteClip(file, 322, 180, 10, false, &error, true, &encoder), S_OK) << error.toStdString();
    EXPECT_EQ(encoder, QStringLiteral("libx264"));
    const TProbe probe = ProbeMedia(file);
    ASSERT_TRUE(probe.Ok && probe.Video());
    EXPECT_EQ(probe.Video()->Packets, 10);
    // Trying the device and giving up must not leave an error in the log, as the clip itself was
    // written without one.
    EXPECT_TRUE(MediaLastLogError().isEmpty()) << MediaLastLogError().toStdString();
  }
  // The list is kept outside the writer, so without this later tests would go on with the last
  // case.
  MediaResetHardwareDevicesForTests();
}

// Hardware encoding asked for on this machine's own devices: a VA-API device that encodes H.264
// takes the clip, and without one the software encoder does; either way the clip is whole.
TEST_F(MediaSinkWriterTest, EncodesOnTheHardwareDeviceWhereThereIsOneElseInSoftware) {
  MediaResetHardwareDevicesForTests();
  // The expected encoder name depends on the machine, so it is taken from the same query a caller
  // would use, and the test holds with or without a device.
  const bool hardware = MFHasHardwareVideoEncoder(MFVideoFormat_H264);
  for (const auto& size : {QSize(320, 240), QSize(1366, 769)}) {
    const QString file = Home->File(QStringLiteral("hw.mp4"));
    QString error, encoder;
    ASSERT_EQ(WriteClip(file, size.width(), size.height(), 30, true, &error, true, &encoder), S_OK)
        << error.toStdString();
    EXPECT_EQ(encoder, hardware ? QStringLiteral("h264_vaapi") : QStringLiteral("libx264"));
    const TProbe probe = ProbeMedia(file);
    ASSERT_TRUE(probe.Ok && probe.Video());
    EXPECT_EQ(probe.Video()->Codec, QStringLiteral("h264"));
    EXPECT_EQ(probe.Video()->Packets, 30);
    int w = 0, h = 0;
    const auto frames = DecodeVideo(file, &w, &h);
    ASSERT_EQ(frames.size(), 30u);
    // Odd sides are rounded up to even ones: 1366 x 769 decodes as 1366 x 770, while 320 x 240
    // stays as it is.
    EXPECT_EQ(QSize(w, h), QSize(size.width() + (size.width() & 1), size.height() + (size.height() & 1)));
    const auto source = SyntheticFrame(size.width(), size.height(), 15);
    // Compared over the source's own size, with the decoded width as stride, so an added row or
    // column does not count.
    EXPECT_GT(PsnrBGRA(frames[15].BGRA.data(), source.data(), size.width(), size.height(), w * 4, size.width() * 4), 30.0);
  }
}

namespace {

// A recording written in fragments: 30 frames a second of 160 x 120 pictures and a tone, one frame
// and one chunk of sound at a time.
class TRecordingWriter {
public:
  // A constructor cannot return a failure, so the first one is kept in Result, and later steps and
  // WriteTo do nothing once it is set.
  explicit TRecordingWriter(const QString& AFile) {
    TMFAttributes fragments;
    fragments.SetUINT32(MF_SINK_WRITER_FRAGMENTED, 1);
    Result = MFCreateSinkWriterFromURL(AFile, &fragments, W);
    if (SUCCEEDED(Result)) Result = W->AddStream(VideoOut(MFVideoFormat_H264, 160, 120, 30), V);
    if (SUCCEEDED(Result)) Result = W->SetInputMediaType(V, VideoIn(MFVideoFormat_RGB32, 160, 120, 30), nullptr);
    if (SUCCEEDED(Result)) Result = W->AddStream(AudioOut(MFAudioFormat_AAC), A);
    if (SUCCEEDED(Result)) Result = W->SetInputMediaType(A, AudioIn(), nullptr);
    if (SUCCEEDED(Result)) Result = W->BeginWriting();
  }
  // Frames up to AFrames, as far as the writer takes them.
  HRESULT WriteTo(int AFrames) {
    // AFrames is a total, not an addition: WriteTo(75) followed by WriteTo(90) adds 15 frames,
    // with times and tone running on. A frame that fails is still counted in Frames.
    for (; Frames < AFrames && SUCCEEDED(Result); ++Frames) {
      const auto frame = BottomUp(SyntheticFrame(160, 120, Frames), 160, 120);
      Result = W->WriteSample(V, TMFSample{frame.data(), uint32_t(frame.size()), Frames * 10000000LL / 30, 333333, false});
      const auto tone = Tone(1470, 44100, 440, int64_t(Frames) * 1470);
      if (SUCCEEDED(Result))
        Result = W->WriteSample(A, TMFSample{reinterpret_cast<const uint8_t*>(tone.data()), 1470 * 4,
                                             Frames * 10000000LL / 30, 0, false});
    }
    return Result;
  }
  // Passed straight on without touching Result, so a test can compare the failure of the writing
  // with that of the closing. The writer must have been created.
  HRESULT Finalize() { return W->Finalize(); }

  std::unique_ptr<TMFSinkWriter> W;
  uint32_t V = 0, A = 0;
  int Frames = 0;
  HRESULT Result = S_OK;
};

// The types of the top-level boxes of an ISO file, in order.
QStringList TopBoxes(const QString& AFile) {
  const QByteArray data = ReadBytes(AFile);
  QStringList boxes;
  // A box starts with its size, 4 bytes with the highest first, then its 4 letter type; the size
  // includes these 8 bytes, so adding it leads to the next box.
  for (qsizetype pos = 0; pos + 8 <= data.size();) {
    const uint32_t size = qFromBigEndian<uint32_t>(data.constData() + pos);
    boxes << QString::fromLatin1(data.mid(pos + 4, 4));
    // Smaller values are no plain size, and 0 would keep the loop on the same spot for ever. The
    // type has been noted by then.
    if (size < 8) break;
    pos += size;
  }
  return boxes;
}

}  // namespace

// While it runs a recording is its own file, in whole fragments of about a second: what the file holds
// at any moment plays. At the end it is the usual file with its index in front, holding the same
// pictures and the same sound as a file written the usual way.
TEST_F(MediaSinkWriterTest, ARecordingIsWrittenInFragmentsAndEndsAsTheUsualFile) {
  const QString file = Home->File(QStringLiteral("rec.mp4"));
  TRecordingWriter rec(file);
  ASSERT_EQ(rec.WriteTo(75), S_OK);
  // As a crash would leave it, two and a half seconds in.
  const QString crashed = Home->File(QStringLiteral("crashed.mp4"));
  // Copied while the writer is still open and nothing has been finalized, so the copy holds just
  // what had reached the file.
  ASSERT_TRUE(QFile::copy(file, crashed));
  EXPECT_TRUE(Others({QStringLiteral("rec.mp4"), QStringLiteral("crashed.mp4")}).isEmpty()) << Others().join(' ').toStdString();
  EXPECT_TRUE(MFIsFragmentedFile(crashed));
  const size_t kept = DecodeVideo(crashed).size();
  // At least one of the 2.5 seconds must be there, but not all 75 pictures, since the last
  // fragment is still being gathered.
  EXPECT_GE(kept, 30u);
  EXPECT_LT(kept, 75u);
  ASSERT_EQ(rec.WriteTo(90), S_OK);
  ASSERT_EQ(rec.Finalize(), S_OK);

  EXPECT_FALSE(MFIsFragmentedFile(file));
  const QStringList boxes = TopBoxes(file);
  ASSERT_GE(boxes.size(), 3);
  // The index comes before the media data, so a player can start without reading to the end.
  EXPECT_EQ(boxes.mid(0, 2), (QStringList{QStringLiteral("ftyp"), QStringLiteral("moov")}));
  const QString usual = Home->File(QStringLiteral("usual.mp4"));
  ASSERT_EQ(WriteClip(usual, 160, 120, 90, true), S_OK);
  EXPECT_EQ(DecodeVideo(file).size(), 90u);
  // Equal lengths show that joining the fragments neither dropped nor doubled any sound.
  EXPECT_EQ(DecodeAudio(file).size(), DecodeAudio(usual).size());
  EXPECT_TRUE(Others({QStringLiteral("rec.mp4"), QStringLiteral("crashed.mp4"), QStringLiteral("usual.mp4")}).isEmpty());

  // And what the crash left is made the usual file afterwards, with every picture it held.
  EXPECT_EQ(MFFinishFragmentedFile(crashed), S_OK);
  EXPECT_FALSE(MFIsFragmentedFile(crashed));
  EXPECT_EQ(DecodeVideo(crashed).size(), kept);
  // A second call finds an ordinary file and says so with S_FALSE, so calling it again does no
  // harm.
  EXPECT_EQ(MFFinishFragmentedFile(crashed), S_FALSE);
}

// A disk that fills ends a recording after its last whole fragment, which stays; once there is room
// again it is made the usual file with the same pictures.
TEST_F(MediaSinkWriterTest, AFullDiskEndsARecordingAfterItsLastWholeFragment) {
  const QString probe = Home->File(QStringLiteral("probe.mp4"));
  {
    // The block closes the writer without Finalize. Unlike the usual writer, a recording leaves
    // its file behind, and its size in fragments is the measure for the limits below.
    TRecordingWriter rec(probe);
    ASSERT_EQ(rec.WriteTo(90), S_OK);
  }
  const int64_t full = QFileInfo(probe).size();
  for (const int64_t limit : {full / 2, full * 5 / 6}) {
    SCOPED_TRACE(testing::Message() << "room for " << limit << " bytes");
    const QString file = Home->File(QStringLiteral("full.mp4"));
    SetMediaWriteFaultForTests(QStringLiteral("full.mp4"), limit);
    TRecordingWriter rec(file);
    // The return value is dropped on purpose: Result keeps it and is checked once the fault has
    // been cleared.
    rec.WriteTo(90);
    const HRESULT finalized = rec.Finalize();
    SetMediaWriteFaultForTests(QString(), 0);
    EXPECT_EQ(rec.Result, E_DISK_FULL);
    // Finalize after the failure must report the full disk again and not a success for the
    // shortened file.
    EXPECT_EQ(finalized, E_DISK_FULL);
    EXPECT_LE(QFileInfo(file).size(), limit);
    const size_t frames = DecodeVideo(file).size();
    // Half a second is the least that has to survive, and fewer than all 90 pictures show that the
    // limit really took effect.
    EXPECT_GE(frames, 15u);
    EXPECT_LT(frames, 90u);
    EXPECT_EQ(MFFinishFragmentedFile(file), S_OK);
    // Finishing must neither lose nor invent a picture, so the count taken before it has to match.
    EXPECT_EQ(DecodeVideo(file).size(), frames);
    EXPECT_TRUE(Others({QStringLiteral("probe.mp4"), QStringLiteral("full.mp4")}).isEmpty());
    // The next round has to begin without a file under this name.
    QFile::remove(file);
  }
}

// A recording cut anywhere by a crash is finished with every packet it holds whole; one cut before its
// first fragment has nothing to finish and stays as it is.
TEST_F(MediaSinkWriterTest, ARecordingCutAnywhereIsFinishedWithWhatItHolds) {
  const QString source = Home->File(QStringLiteral("source.mp4"));
  {
    TRecordingWriter rec(source);
    ASSERT_EQ(rec.WriteTo(90), S_OK);
    // Copied before the block ends, so that closing the writer cannot add anything to what a crash
    // would have left.
    ASSERT_TRUE(QFile::copy(source, Home->File(QStringLiteral("whole.mp4"))));
  }
  const QByteArray whole = ReadBytes(Home->File(QStringLiteral("whole.mp4")));
  // Each cut keeps more bytes than the one before, so the number of pictures may stay the same but
  // must not fall.
  size_t before = 0;
  for (const double part : {0.3, 0.55, 0.8, 1.0}) {
    SCOPED_TRACE(testing::Message() << "cut at " << part);
    const QString file = Home->File(QStringLiteral("cut.mp4"));
    // The cut falls on whatever byte the fraction gives, in the middle of a box or packet as well.
    // At 1.0 nothing is missing, yet the file still has to be finished.
    ASSERT_TRUE(WriteBytes(file, whole.left(qsizetype(double(whole.size()) * part))));
    ASSERT_EQ(MFFinishFragmentedFile(file), S_OK);
    const size_t frames = DecodeVideo(file).size();
    EXPECT_GE(frames, before);
    EXPECT_GT(frames, 0u);
    before = frames;
  }
  const QString early = Home->File(QStringLiteral("early.mp4"));
  ASSERT_TRUE(WriteBytes(early, whole.left(600)));
  // Which code comes back is left open, as long as it is not S_OK; what counts is that the 600
  // bytes are unchanged.
  EXPECT_NE(MFFinishFragmentedFile(early), S_OK);
  EXPECT_EQ(ReadBytes(early), whole.left(600));
}
