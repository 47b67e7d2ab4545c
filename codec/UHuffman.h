#pragma once
// Huffman code construction and the bit packing of slice records (encoder side), and the lookup
// tables and row decoding of the decoder side.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct THuffmanCode {
  uint32_t Code;    // first bit sent in bit 0
  uint32_t Length;  // 0: the symbol has no code word
};

// Builds code words for the symbols 0..N-1 (N at most 512) from their counts. Code words never
// exceed AMaxLength bits: when the plain construction would, the counts are halved until it fits.
void BuildHuffmanCodes(const uint32_t* Counts, int N, THuffmanCode* Table, int AMaxLength);

// The five code tables of a slice, T0..T4, laid out as in the work buffer.
struct TSliceCodeTables {
  THuffmanCode T[1535];
  THuffmanCode* Table(int n);
  const THuffmanCode* Table(int n) const;
};

// The tokens of one macroblock row, where the encoder left them.
struct TSymbolRange {
  uint16_t* Begin = nullptr;
  uint16_t* End = nullptr;
};

// Adds how often each token occurs in the rows' tokens to ACounts (kCountsSize counters), then
// the counts of the pair tokens to the counters of their runs (T1) and levels (T4), and those of
// the blocks with only a DC to count 1 (T0) and their differences (T3).
void CountTokens(const TSymbolRange* ARows, int ARowCount, uint32_t* ACounts);
void CountTokens(uint16_t* ABegin, uint16_t* AEnd, uint32_t* ACounts);

// Writes one slice record at Output from the code tables and the tokens of ARows rows of
// AMbPerRow macroblocks, each row's at a place of its own; returns the slice size, which also
// lands in the record's first 4 bytes.
size_t PackSlice(const TSliceCodeTables& Tables, const TSymbolRange* ARowSymbols, uint8_t* Output, int ARows,
                 int AMbPerRow);

// A slice whose planes use all 256 DC values cannot list them in its one-byte table count. Moves
// the rarest DC value of block 0s and flat planes to its neighbour, adjusting the differences that
// refer to it; returns whether anything changed. Counts as CountTokens leaves them.
bool LimitDcAlphabet(uint16_t* Symbols, uint16_t* SymbolsEnd, uint32_t* Counts);
// The same over the rows' tokens of one slice.
bool LimitDcAlphabet(const TSymbolRange* ARows, int ARowCount, uint32_t* Counts);

// ---------------------------------------------------------------------------------------------
// Decoder side.

// Lookup for one table: a direct table over the next Bits bits, and a binary tree for the rare
// code words longer than that.
struct THuffmanLookup {
  static constexpr int kDirectBits = 11;
  static constexpr uint32_t kLong = 0xFF;  // length byte of a direct entry that continues in the tree
  int Bits = 0;
  uint32_t Direct[1 << kDirectBits];  // symbol << 8 | length; 0 = no code word
  // Child[node][bit]: > 0 the next node, < 0 a leaf ~(symbol << 8 | length), 0 nothing.
  std::vector<std::array<int32_t, 2>> Tree;
};

struct TSliceDecodeTables {
  THuffmanLookup T[5];
};

// Reads the five stored code tables of the slice record [ASlice, ASliceEnd) into ATables and
// returns the address of the row-length array, or nullptr when the tables are damaged.
const uint8_t* BuildDecodeTables(const uint8_t* ASlice, const uint8_t* ASliceEnd, TSliceDecodeTables& ATables);

// Decodes APlaneCount plane codes from the row bit string [ARowBits, ARowEnd) into the
// coefficient store at ACoefficients (256 coefficients per plane); bits past ARowEnd read as 0.
// AChanged[m] is set for every macroblock m with a plane that is not unchanged. Returns false for
// a damaged row; whatever it wrote stays inside the row's planes.
bool DecodeMacroblockRow(const uint8_t* ARowBits, const uint8_t* ARowEnd, int16_t* ACoefficients,
                         const TSliceDecodeTables& ATables, int APlaneCount, uint8_t* AChanged);
