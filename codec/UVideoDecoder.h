#pragma once
// The screen decoder: frames into a coefficient store (which carries unchanged planes from frame
// to frame), then the store into pixels. Both steps run on the codec's thread pool.

#include <QString>
#include <memory>
#include <vector>

#include "codec/UDecoderKernels.h"
#include "codec/UHuffman.h"
#include "foundation/UKAligned.h"

struct DecoderRowJob {
  int PlaneCount = 0;
  const uint8_t* RowBits = nullptr;
  uint32_t RowLength = 0;
  const TSliceDecodeTables* Tables = nullptr;
  int16_t* Coefficients = nullptr;
  uint8_t* Planes = nullptr;
  uint8_t* Pixels = nullptr;
  uint8_t* Changed = nullptr;  // one flag per macroblock of the row
};

struct DecoderThreadJob {
  int RowCount = 0;
  int FirstRow = 0;  // index into ArrayLines
};

class TVideoDecoder {
public:
  TVideoDecoder() = default;
  ~TVideoDecoder() { StopDecode(); }
  TVideoDecoder(const TVideoDecoder&) = delete;
  TVideoDecoder& operator=(const TVideoDecoder&) = delete;

  // False, with ErrorText, for a size or level this decoder cannot read.
  bool StartDecode(int AWidth, int AHeight, int AQstep);
  // The same with the size and level of the frame record at PInput.
  bool StartDecode(const uint8_t* PInput, size_t ASize);
  // Reads the frame record [PInput, PInput + ASize) into the coefficient store. A frame whose
  // structure does not match the geometry is refused before anything changes; false then, or for
  // a frame whose bits turned out damaged.
  bool DecodeToCoef(const uint8_t* PInput, size_t ASize);
  // Reconstructs the pixels of every macroblock that changed since the last call.
  void DecodeToArgb();
  // Copies the visible picture, rows of Img_Width * 4 bytes.
  void GetArgb(uint8_t* POutput) const;
  bool Decode(const uint8_t* PInput, size_t ASize, uint8_t* POutput);
  void StopDecode();

  // Row groups for AMbRows macroblock rows on AProcessors logical processors.
  static int GroupCount(int AProcessors, int AMbRows);

  int Nr_decode_threads = 0;
  int Img_Width = 0, Img_Height = 0;
  int Img_Width_Ex = 0, Img_Height_Ex = 0;
  int Img_Width_mb = 0, Img_Height_mb = 0;
  int QStep = 0;
  int Nr_mb_y = 0;
  bool MultiThread = false;
  const TDecoderKernels* Kernels = &BestDecoderKernels();
  QString ErrorText;

private:
  void ReconstructRows(const DecoderThreadJob& AGroup);

  TAlignedBuffer BufferCoef;
  TAlignedBuffer BufferYUV;
  TAlignedBuffer Buffer_ARGB;
  std::vector<uint8_t> FChanged;  // per macroblock: coefficients changed since the last pixels
  std::vector<std::unique_ptr<TSliceDecodeTables>> ArrayTablesData;
  std::vector<DecoderRowJob> ArrayLines;
  std::vector<DecoderThreadJob> ArrayThreadsDecData;
  bool FDecodedAny = false;  // groups exist for DecodeToArgb once a frame was read
};
