#pragma once
// The sink writer: compressed streams in one container file. Streams are added with the compressed
// type they are to have, given the uncompressed type they are fed with, and then fed sample by sample.
// The file is written under a temporary name and takes the target's place only when Finalize
// succeeds; a writer released without Finalize leaves the target as it was.
//
// A recording (MF_SINK_WRITER_FRAGMENTED) is written under its own name instead, as fragments of
// about half a second that each reach the file whole: a crash loses at most the fragment being made, and
// a write that fails (a full disk) ends the file after the last whole fragment, which is kept.
// Finalize then makes the usual file of it (MFFinishFragmentedFile); where that cannot be done the
// fragmented file stays, complete and playable.

#include "platform/media/MediaTypes.h"

#include <QString>
#include <memory>

class TMFSinkWriter {
public:
  ~TMFSinkWriter();
  TMFSinkWriter(const TMFSinkWriter&) = delete;
  TMFSinkWriter& operator=(const TMFSinkWriter&) = delete;

  // Video: MFVideoFormat_H264, MFVideoFormat_HEVC, MFVideoFormat_WMV3 (written as WMV 8).
  // Audio: MFAudioFormat_AAC, MFAudioFormat_MP3, MFAudioFormat_WMAudioV8 (written as WMA 2).
  HRESULT AddStream(const TMFMediaType& AOutputType, uint32_t& AStreamIndex);
  // Video input: MFVideoFormat_RGB32 (bottom-up unless MF_MT_DEFAULT_STRIDE is positive),
  // MFVideoFormat_YUY2, MFVideoFormat_NV12, MFVideoFormat_I420 (even sides, rows unpadded). Audio input:
  // MFAudioFormat_PCM, 16 bits. Opens the encoder.
  HRESULT SetInputMediaType(uint32_t AStreamIndex, const TMFMediaType& AInputType,
                            const TMFAttributes* AEncodingParameters);
  HRESULT BeginWriting();
  HRESULT WriteSample(uint32_t AStreamIndex, const TMFSample& ASample);
  // The planes (Y, U, V) and row strides the next picture of a video stream fed with I420 may be
  // written into, for a sample marked Prepared that then follows: no copy into the encoder's
  // picture. False when the stream takes no such picture.
  bool PicturePlanes(uint32_t AStreamIndex, uint8_t* APlanes[3], int AStrides[3]);
  // A gap in a stream; the time stamps of the samples already say it.
  HRESULT SendStreamTick(uint32_t AStreamIndex, int64_t ATimestamp);
  // Drains the encoders, completes the container and puts the file in place.
  HRESULT Finalize();
  HRESULT GetStatistics(uint32_t AStreamIndex, TMFSinkWriterStatistics& AStatistics) const;

  // Words for the first failure, for the caller's message.
  QString ErrorText() const;
  QString FileName() const;
  // The FFmpeg encoder behind a stream, empty before AddStream.
  QString EncoderName(uint32_t AStreamIndex) const;

  struct TImpl;

private:
  TMFSinkWriter();
  friend HRESULT MFCreateSinkWriterFromURL(const QString&, const TMFAttributes*, std::unique_ptr<TMFSinkWriter>&);
  std::unique_ptr<TImpl> F;
};

// Opens a writer on AURL; the extension chooses the container: ".mp4", ".m4a", ".mp3", ".wmv"/".wma"/
// ".asf" (compared without regard to case). Fails when the folder cannot be written.
HRESULT MFCreateSinkWriterFromURL(const QString& AURL, const TMFAttributes* AAttributes,
                                  std::unique_ptr<TMFSinkWriter>& AWriter);

// Makes the usual file of a fragmented MP4 or M4A (a recording written as it went, perhaps cut short
// by a crash): the same packets under one index, in front of the data. S_FALSE when the file is not
// fragmented (nothing to do). A file that ends inside a fragment keeps every whole packet before it.
// The file is replaced only when the new one was written whole; otherwise it stays as it was and the
// failure is returned, with words for it in AError.
HRESULT MFFinishFragmentedFile(const QString& AFileName, QString* AError = nullptr);
// True when AFileName is an ISO file written as fragments.
bool MFIsFragmentedFile(const QString& AFileName);

// The constant-quality setting of the H.264 and HEVC encoders for a quality of 0 to 100.
double MFQualityToCRF(uint32_t AQuality);
