#pragma once
// Huffman code construction and the bit packing of slice records (encoder side), and the lookup
// tables and row decoding of the decoder side.

#include <cstddef>
#include <cstdint>

struct THuffmanCode {
  uint32_t Code;    // first bit sent in bit 0
  uint32_t Length;  // 0: the symbol has no code word
};

// Builds code words for the symbols 0..N-1 from their counts. Code words never exceed
// AMaxLength bits: when the plain construction would, the counts are halved until it fits.
void BuildHuffmanCodes(const uint32_t* Counts, int N, THuffmanCode* Table, int AMaxLength);

// The five code tables of a slice, T0..T4, laid out as in the work buffer.
struct TSliceCodeTables {
  THuffmanCode T[1535];
  THuffmanCode* Table(int n);
  const THuffmanCode* Table(int n) const;
};

// Writes one slice record at Output from the code tables and the symbol stream of ARows rows of
// AMbPerRow macroblocks; returns the slice size, which also lands in the record's first 4 bytes.
size_t PackSlice(const TSliceCodeTables& Tables, const uint8_t* Symbols, uint8_t* Output, int ARows,
                 int AMbPerRow);

// A slice whose planes use all 256 DC values cannot list them in its one-byte table count. Moves
// the rarest DC value of block 0s and flat planes to its neighbour, adjusting the differences that
// refer to it; returns whether anything changed.
bool LimitDcAlphabet(uint8_t* Symbols, const uint8_t* SymbolsEnd, uint32_t* Counts);

// ---------------------------------------------------------------------------------------------
// Decoder side.

// Lookup for one table: a direct table over the next few bits, and a binary tree for the rare
// longer code words.
struct THuffmanLookup {
  static constexpr int kDirectBits = 11;
  int Bits = 0;  // index width of Direct
  uint32_t Direct[1 << kDirectBits];  // symbol << 8 | length; 0 = no code; 0xFF length = tree
  // Tree nodes for code words longer than Bits: Child[node][bit]; a leaf is ~(symbol << 8 | len).
  int32_t Child[512 * 32][2];
  int Nodes = 0;
};

struct TSliceDecodeTables {
  THuffmanLookup T[5];
};

// Reads the five stored code tables of the slice record [ASlice, ASliceEnd) into ATables and
// returns the address of the row-length array, or nullptr when the tables are damaged.
const uint8_t* BuildDecodeTables(const uint8_t* ASlice, const uint8_t* ASliceEnd, TSliceDecodeTables& ATables);

// Decodes APlaneCount plane codes from the row bit string [ARowBits, ARowEnd) into the
// coefficient store at ACoefficients (512 bytes per plane). Bits past ARowEnd read as 0.
// Returns false when the row is damaged (what it wrote stays inside its own planes).
bool DecodeMacroblockRow(const uint8_t* ARowBits, const uint8_t* ARowEnd, int16_t* ACoefficients,
                         const TSliceDecodeTables& ATables, int APlaneCount);
