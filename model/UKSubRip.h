#pragma once
// SubRip caption files (".srt"): blocks of a running number, a timing line
// "hh:mm:ss,mmm --> hh:mm:ss,mmm", the caption's text lines and an empty line.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "foundation/UKTypes.h"

using TKCaptionRecords = std::vector<TKCaptionRecord>;

// The text of a file, decoded by its byte-order mark (UTF-8, UTF-16 little or big endian, the mark
// dropped); without one as UTF-8 when the bytes are valid UTF-8, else as Windows-1252.
QString DecodeSubRipText(const QByteArray& AData);
// Lines ended by CR LF, LF or CR; a line break at the very end adds no empty line.
QStringList SplitSubRipLines(const QString& AText);

// What stopped a read at a limit of the program rather than at a fault of the file.
enum class TSubRipLimit {
  None,
  Blocks,        // a block after limits::kMaxCaptionBlocks
  CaptionLength  // a caption longer than limits::kMaxTextLength characters
};

// Reads the blocks of AData into ARecords (in file order, times relative to the file). 0 when the
// whole file was read, else the 1-based number of the line at which reading stopped; the blocks
// read completely before it are in ARecords. A block whose timing line does not read, or whose end
// lies before its start, stops reading at that line and is left out. Empty lines at the end of
// the file are not a block. A block after limits::kMaxCaptionBlocks stops reading at its number
// line, a caption's text line that takes it past limits::kMaxTextLength at that line; ALimit says
// which limit it was. Lines are read one at a time, never held as a list.
int ParseSubRip(const QByteArray& AData, TKCaptionRecords& ARecords, TSubRipLimit* ALimit = nullptr);

// "hh:mm:ss,mmm"; a negative time is written as 0.
QString SubRipTime(int32_t AMs);
// A time as written in a timing line (surrounding blanks allowed); false when it does not read.
bool ParseSubRipTime(const QString& AText, int32_t& AMs);

// The records as a SubRip file in UTF-8 with a byte-order mark and CR LF line ends, numbered from 1
// in the order given. Empty lines of a caption's text are left out: they would end its block.
QByteArray WriteSubRip(const TKCaptionRecords& ARecords);
