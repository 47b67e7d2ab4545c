#include "codec/UHuffman.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/UCodecFormat.h"

using namespace codec;

THuffmanCode* TSliceCodeTables::Table(int n) { return T + kTableOffset[n]; }
const THuffmanCode* TSliceCodeTables::Table(int n) const { return T + kTableOffset[n]; }

namespace {

// The alphabets are at most 511 symbols: everything fits on the stack, rebuilt for every slice of
// every frame without an allocation.
constexpr int kMaxLeaves = 512;

struct TLeaf {
  uint32_t Count;
  uint16_t Symbol;
};

// One pass of the two-queue construction over the K leaves L; returns the longest code length.
uint32_t BuildOnce(const TLeaf* L, int k, THuffmanCode* Table) {
  // Node ids: leaves 0..k-1 (sorted order), internal nodes k + j.
  struct TNode {
    int Child0, Child1;
    uint64_t Count;
    uint32_t Code, Length;
  };
  TNode inner[kMaxLeaves];
  int innerCount = 0;
  uint32_t leafCode[kMaxLeaves], leafLen[kMaxLeaves];
  int nextLeaf = k - 1;  // consumed from the end: least frequent first
  int head = 0;          // first unconsumed internal node
  auto count = [&](int id) -> uint64_t { return id < k ? L[id].Count : inner[id - k].Count; };
  inner[innerCount++] = {k - 1, k - 2, uint64_t(L[k - 1].Count) + L[k - 2].Count, 0, 0};
  nextLeaf = k - 3;
  auto take = [&]() -> int {
    bool haveLeaf = nextLeaf >= 0, haveInner = head < innerCount;
    if (haveLeaf && (!haveInner || L[nextLeaf].Count < inner[head].Count)) return nextLeaf--;
    return k + head++;
  };
  while (nextLeaf >= 0 || innerCount - head > 1) {
    int x = take();
    int y = take();
    inner[innerCount++] = {y, x, count(x) + count(y), 0, 0};
  }
  uint32_t maxLen = 0;
  // The root is the last node; parents come after their children.
  for (int n = innerCount; n-- > 0;) {
    const TNode& p = inner[n];
    for (int c = 0; c < 2; ++c) {
      int id = c == 0 ? p.Child0 : p.Child1;
      uint32_t len = p.Length + 1;
      // Deeper than 32 bits cannot be represented; the caller retries with flatter counts.
      uint32_t code = p.Code;
      if (c && p.Length < 32) code += 1u << p.Length;
      if (id < k) {
        leafCode[id] = code;
        leafLen[id] = len;
      } else {
        inner[id - k].Code = code;
        inner[id - k].Length = len;
      }
      maxLen = std::max(maxLen, len);
    }
  }
  for (int i = 0; i < k; ++i) Table[L[i].Symbol] = {leafCode[i], leafLen[i]};
  return maxLen;
}

}  // namespace

void BuildHuffmanCodes(const uint32_t* Counts, int N, THuffmanCode* Table, int AMaxLength) {
  N = std::min(N, kMaxLeaves);
  // Largest count first, equal counts in ascending symbol order: as keys, all different, so that a
  // plain sort gives the order of a stable one.
  uint64_t keys[kMaxLeaves];
  int k = 0;
  for (int s = 0; s < N; ++s)
    if (Counts[s]) keys[k++] = uint64_t(~Counts[s]) << 16 | uint32_t(s);
  if (k == 0) return;
  if (k == 1) {
    Table[keys[0] & 0xFFFF] = {0, 1};
    return;
  }
  std::sort(keys, keys + k);
  TLeaf leaves[kMaxLeaves];
  for (int i = 0; i < k; ++i) leaves[i] = {~uint32_t(keys[i] >> 16), uint16_t(keys[i] & 0xFFFF)};
  while (BuildOnce(leaves, k, Table) > uint32_t(AMaxLength)) {
    // Halving keeps the order (so the sort stays valid) and flattens the tree.
    for (int i = 0; i < k; ++i) leaves[i].Count = (leaves[i].Count + 1) / 2;
  }
}

void CountTokens(const TSymbolRange* ARows, int ARowCount, uint32_t* ACounts) {
  // Neighbouring tokens often repeat (count 1 after every DC, the same pair in a row): two
  // banks, two tokens each in turn, so that an increment seldom waits on the store of the one
  // before.
  uint32_t bank[kCountsSize] = {};
  // The rows' tokens were written while their rows were coded, a slice's worth of pictures ago,
  // and lie far apart: fetched ahead by hand, as the processor starts fetching a row by itself
  // only after several misses in each of its pages.
  constexpr int kAhead = 512;  // tokens: 1 KB ahead
  const auto add4 = [&](const uint16_t* t) {
    ++ACounts[t[0]];
    ++ACounts[t[1]];
    ++bank[t[2]];
    ++bank[t[3]];
  };
  for (int r = 0; r < ARowCount; ++r) {
    const uint16_t* t = ARows[r].Begin;
    const uint16_t* end = ARows[r].End;
    for (ptrdiff_t i = 0; i < std::min<ptrdiff_t>(end - t, kAhead); i += 32) __builtin_prefetch(t + i);
    for (; end - t >= 32; t += 32) {
      // By address: the place may lie past the row's buffer, and a prefetch does not fault.
      __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(t) + kAhead * sizeof(uint16_t)));
      for (int k = 0; k < 32; k += 4) add4(t + k);
    }
    for (; end - t >= 4; t += 4) add4(t);
    for (; t < end; ++t) ++ACounts[*t];
  }
  for (int i = 0; i < kCountsSize; ++i) ACounts[i] += bank[i];
  uint32_t* t1 = ACounts + kTableOffset[1];
  uint32_t* t4 = ACounts + kTableOffset[4];
  for (int run = 1; run < 16; ++run) {
    const uint32_t* pairs = ACounts + kTokPair + 256 * run;
    uint32_t sum = 0;
    for (int level = 0; level < 256; ++level) {
      sum += pairs[level];
      t4[level] += pairs[level];
    }
    t1[run] += sum;
  }
  uint32_t dcOnly = 0;
  for (int d = 0; d < kAlphabet[3]; ++d) {
    dcOnly += ACounts[kTokDcOnly + d];
    ACounts[kTableOffset[3] + d] += ACounts[kTokDcOnly + d];
  }
  ACounts[kTableOffset[0] + 1] += dcOnly;
}

void CountTokens(uint16_t* ABegin, uint16_t* AEnd, uint32_t* ACounts) {
  const TSymbolRange all{ABegin, AEnd};
  CountTokens(&all, 1, ACounts);
}

namespace {

// The code word of every token, the code in the low 48 bits and its length above (a pair's two
// code words take up to 45 bits).
constexpr uint64_t TokenCode(uint64_t ACode, uint32_t ALength) { return uint64_t(ALength) << 48 | ACode; }

// How many tokens of at most ALongest bits go between two flushes: three of at most 18 bits, or
// two of at most 28, fit the 64-bit accumulator on top of the 7 bits a flush leaves; one of 45 does.
int TokensPerFlush(uint32_t ALongest) { return ALongest <= 18 ? 3 : ALongest <= 28 ? 2 : 1; }

// The row bit strings from the tokens' code words, after the row-length array at o; returns the
// end. Compiled twice: with BMI2 the variable shifts need no count register.
inline __attribute__((always_inline)) uint8_t* PackRows(const uint64_t* codes, int perFlush,
                                                       const TSymbolRange* ARowSymbols, int ARows, int AMbPerRow,
                                                       uint8_t* o) {
  uint8_t* lengths = o;
  o += 4 * ARows;
  for (int r = 0; r < ARows; ++r) {
    const uint16_t* t = ARowSymbols[r].Begin;
    const uint16_t* end = ARowSymbols[r].End;
    // Every plane gives one token when unchanged and more when not.
    if (end - t == 3 * ptrdiff_t(AMbPerRow)) {
      PutU32(lengths + 4 * r, 0);
      continue;
    }
    // One plain loop over the row's tokens: the bits of each token go into the accumulator above
    // the pending ones, and after every perFlush tokens the whole bytes leave, 0..7 bits stay.
    uint8_t* pos = o;
    uint64_t acc = 0;
    uint32_t pending = 0;
    // The tokens of a group are joined first, apart from the accumulator, so that each group
    // adds one link to the chain through the accumulator and the pending count, not one a token.
    constexpr uint64_t kCode = (uint64_t(1) << 48) - 1;
    auto put = [&](uint64_t ACode, uint32_t ALength) {
      acc |= ACode << pending;
      pending += ALength;
      std::memcpy(pos, &acc, 8);
      pos += pending >> 3;
      acc >>= pending & 56;
      pending &= 7;
    };
    if (perFlush == 3) {
      for (; end - t >= 3; t += 3) {
        const uint64_t a = codes[t[0]], b = codes[t[1]], c = codes[t[2]];
        const uint32_t la = uint32_t(a >> 48), lab = la + uint32_t(b >> 48);
        put((a & kCode) | (b & kCode) << la | (c & kCode) << lab, lab + uint32_t(c >> 48));
      }
    } else if (perFlush == 2) {
      for (; end - t >= 2; t += 2) {
        const uint64_t a = codes[t[0]], b = codes[t[1]];
        const uint32_t la = uint32_t(a >> 48);
        put((a & kCode) | (b & kCode) << la, la + uint32_t(b >> 48));
      }
    }
    for (; t < end; ++t) put(codes[*t] & kCode, uint32_t(codes[*t] >> 48));
    *pos++ = uint8_t(acc);  // the last byte is always stored, zero-filled
    PutU32(lengths + 4 * r, uint32_t(pos - o));
    o = pos;
  }
  return o;
}

uint8_t* PackRowsPlain(const uint64_t* codes, int perFlush, const TSymbolRange* ARowSymbols, int ARows,
                       int AMbPerRow, uint8_t* o) {
  return PackRows(codes, perFlush, ARowSymbols, ARows, AMbPerRow, o);
}

__attribute__((target("bmi2"))) uint8_t* PackRowsBMI2(const uint64_t* codes, int perFlush,
                                                      const TSymbolRange* ARowSymbols, int ARows, int AMbPerRow,
                                                      uint8_t* o) {
  return PackRows(codes, perFlush, ARowSymbols, ARows, AMbPerRow, o);
}

}  // namespace

size_t PackSlice(const TSliceCodeTables& Tables, const TSymbolRange* ARowSymbols, uint8_t* Output, int ARows,
                 int AMbPerRow) {
  PutU16(Output + 4, uint16_t(ARows));
  PutU16(Output + 6, uint16_t(AMbPerRow));
  uint8_t* o = Output + 13;
  static constexpr int kStoredSymbols[kTableCount] = {17, 17, 256, 511, 256};
  // Per thread: 45 KB, rebuilt for every slice.
  thread_local std::vector<uint64_t> codeStore(kTokenCount);
  uint64_t* codes = codeStore.data();
  uint32_t longestTable[kTableCount] = {};
  for (int n = 0; n < kTableCount; ++n) {
    const THuffmanCode* t = Tables.Table(n);
    uint8_t* countPos = o;
    o += n == 3 ? 2 : 1;
    int count = 0;
    uint32_t longest = 0;
    for (int s = 0; s < kTableEntries[n]; ++s) codes[kTableOffset[n] + s] = TokenCode(t[s].Code, t[s].Length);
    for (int s = 0; s < kStoredSymbols[n]; ++s) {
      if (!t[s].Length) continue;
      ++count;
      if (n == 3) {
        PutU16(o, uint16_t(s));
        o += 2;
      } else {
        *o++ = uint8_t(s);
      }
      PutU32(o, t[s].Code);
      o[4] = uint8_t(t[s].Length);
      o += 5;
      longest = std::max(longest, t[s].Length);
    }
    if (n == 3)
      PutU16(countPos, uint16_t(count));
    else
      *countPos = uint8_t(count);
    Output[8 + n] = uint8_t(longest);
    longestTable[n] = longest;
  }
  codes[kTokUnchanged] = TokenCode(0, 1);
  codes[kTokFlat] = TokenCode(3, 2);
  codes[kTokCoded] = TokenCode(1, 2);
  // A pair's code words as one, the run's first. Runs without a code word occur in no pair.
  const THuffmanCode* runs = Tables.Table(1);
  const THuffmanCode* levels = Tables.Table(4);
  for (int run = 1; run < 16; ++run) {
    if (!runs[run].Length) continue;
    uint64_t* row = codes + kTokPair + 256 * run;
    for (int level = 0; level < 256; ++level)
      row[level] = TokenCode(runs[run].Code | uint64_t(levels[level].Code) << runs[run].Length,
                             runs[run].Length + levels[level].Length);
  }
  // A block with only a DC: count 1 and its difference as one.
  const THuffmanCode one = Tables.Table(0)[1];
  const THuffmanCode* diffs = Tables.Table(3);
  if (one.Length) {
    for (int d = 0; d < kAlphabet[3]; ++d)
      codes[kTokDcOnly + d] = TokenCode(one.Code | uint64_t(diffs[d].Code) << one.Length, one.Length + diffs[d].Length);
  }
  const uint32_t longestToken = std::max({uint32_t(2), longestTable[0], longestTable[2], longestTable[3],
                                          longestTable[1] + longestTable[4], one.Length + longestTable[3]});
  const int perFlush = TokensPerFlush(longestToken);

  static const bool bmi2 = __builtin_cpu_supports("bmi2");
  o = (bmi2 ? PackRowsBMI2 : PackRowsPlain)(codes, perFlush, ARowSymbols, ARows, AMbPerRow, o);
  size_t size = size_t(o - Output);
  PutU32(Output, uint32_t(size));
  return size;
}

bool LimitDcAlphabet(uint16_t* Symbols, uint16_t* SymbolsEnd, uint32_t* Counts) {
  const TSymbolRange all{Symbols, SymbolsEnd};
  return LimitDcAlphabet(&all, 1, Counts);
}

bool LimitDcAlphabet(const TSymbolRange* ARows, int ARowCount, uint32_t* Counts) {
  uint32_t* t2 = Counts + kTableOffset[2];
  uint32_t* t3 = Counts + kTableOffset[3];
  for (int d = 0; d < 256; ++d)
    if (!t2[d]) return false;
  int rare = 0;
  for (int d = 1; d < 256; ++d)
    if (t2[d] < t2[rare]) rare = d;
  const int to = rare == 255 ? 254 : rare + 1;
  const uint16_t rareToken = uint16_t(kTableOffset[2] + rare), toToken = uint16_t(kTableOffset[2] + to);
  // A flat plane may not carry DC 0; "to" is never 0.
  for (int row = 0; row < ARowCount; ++row) {
    for (uint16_t *s = ARows[row].Begin, *end = ARows[row].End; s < end;) {
      if (*s == kTokUnchanged) {
        ++s;
      } else if (*s == kTokFlat) {
        if (s[1] == rareToken) s[1] = toToken;
        s += 2;
      } else {
        // The prefix; then sixteen blocks, each a count, a DC and N - 1 pairs, or one token.
        ++s;
        const bool moved = s[1] == rareToken;
        if (moved) s[1] = toToken;
        for (int b = 0; b < 16; ++b) {
          const bool dcOnly = *s >= kTokDcOnly;
          uint16_t* diff = dcOnly ? s : s + 1;
          if (moved && (b == 1 || b == 4)) {
            // Blocks 1 and 4 refer to block 0.
            const int base = dcOnly ? kTokDcOnly : kTableOffset[3];
            int sym = *diff - base;
            --t3[sym];
            sym -= to - rare;
            ++t3[sym];
            *diff = uint16_t(base + sym);
          }
          s += dcOnly ? 1 : 1 + (s[0] - kTableOffset[0]);
        }
      }
    }
  }
  t2[to] += t2[rare];
  t2[rare] = 0;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Decoder side.

namespace {

bool AddCode(THuffmanLookup& t, uint32_t ASymbol, uint32_t ACode, uint32_t ALength) {
  const uint32_t entry = (ASymbol << 8) | ALength;
  const uint32_t code = ALength >= 32 ? ACode : (ACode & ((1u << ALength) - 1));
  if (int(ALength) <= t.Bits) {
    for (uint32_t i = code; i < (1u << t.Bits); i += 1u << ALength) t.Direct[i] = entry;
    return true;
  }
  t.Direct[code & ((1u << t.Bits) - 1)] = THuffmanLookup::kLong;
  if (t.Tree.empty()) t.Tree.push_back({0, 0});
  int32_t node = 0;
  for (uint32_t d = 0; d + 1 < ALength; ++d) {
    int bit = (code >> d) & 1;
    int32_t next = t.Tree[node][bit];
    if (next <= 0) {
      // A leaf in the way (a code word that is the prefix of another) is replaced.
      next = int32_t(t.Tree.size());
      t.Tree.push_back({0, 0});
      t.Tree[node][bit] = next;
    }
    node = next;
  }
  t.Tree[node][(code >> (ALength - 1)) & 1] = ~int32_t(entry);
  return true;
}

}  // namespace

const uint8_t* BuildDecodeTables(const uint8_t* ASlice, const uint8_t* ASliceEnd, TSliceDecodeTables& ATables) {
  const uint8_t* p = ASlice + 13;
  for (int n = 0; n < kTableCount; ++n) {
    THuffmanLookup& t = ATables.T[n];
    const int countBytes = n == 3 ? 2 : 1;
    const int entryBytes = n == 3 ? 7 : 6;
    if (ASliceEnd - p < countBytes) return nullptr;
    const int count = n == 3 ? GetU16(p) : p[0];
    p += countBytes;
    if (ASliceEnd - p < ptrdiff_t(count) * entryBytes) return nullptr;
    // The stored longest length is not trusted: the entries themselves say how long they are.
    uint32_t longest = 0;
    for (int e = 0; e < count; ++e) {
      uint32_t len = p[e * entryBytes + entryBytes - 1];
      if (len == 0 || len > uint32_t(kMaxCodeLength)) return nullptr;
      longest = std::max(longest, len);
    }
    t.Bits = int(std::min<uint32_t>(longest, THuffmanLookup::kDirectBits));
    std::memset(t.Direct, 0, sizeof(uint32_t) << t.Bits);
    t.Tree.clear();
    for (int e = 0; e < count; ++e, p += entryBytes) {
      uint32_t symbol = n == 3 ? GetU16(p) : p[0];
      const uint8_t* q = p + countBytes;
      AddCode(t, symbol, GetU32(q), q[4]);
    }
  }
  return p;
}

namespace {

class TBitReader {
public:
  TBitReader(const uint8_t* ABegin, const uint8_t* AEnd) : FBegin(ABegin), FLength(size_t(AEnd - ABegin)) {}
  // The next bits, least significant first; at least 57 of them are valid.
  uint64_t Peek() const {
    size_t byte = FPos >> 3;
    uint64_t w = 0;
    if (byte + 8 <= FLength) {
      std::memcpy(&w, FBegin + byte, 8);
    } else {
      for (size_t i = 0; i < 8 && byte + i < FLength; ++i) w |= uint64_t(FBegin[byte + i]) << (8 * i);
    }
    return w >> (FPos & 7);
  }
  void Skip(uint32_t ABits) { FPos += ABits; }

private:
  const uint8_t* FBegin;
  size_t FLength;
  size_t FPos = 0;
};

// The symbol of the next code word of table t, or -1 when no code word matches.
inline int64_t ReadSymbol(TBitReader& r, const THuffmanLookup& t) {
  uint64_t w = r.Peek();
  uint32_t e = t.Direct[w & ((1u << t.Bits) - 1)];
  uint32_t len = e & 0xFF;
  if (len == THuffmanLookup::kLong) {
    int32_t node = 0;
    for (uint32_t d = 0; d < uint32_t(kMaxCodeLength); ++d) {
      int32_t next = t.Tree[node][(w >> d) & 1];
      if (next < 0) {
        e = uint32_t(~next);
        len = e & 0xFF;
        break;
      }
      if (next == 0) return -1;
      node = next;
    }
    if (len == THuffmanLookup::kLong) return -1;
  }
  if (len == 0) return -1;
  r.Skip(len);
  return int64_t(e >> 8);
}

}  // namespace

bool DecodeMacroblockRow(const uint8_t* ARowBits, const uint8_t* ARowEnd, int16_t* ACoefficients,
                         const TSliceDecodeTables& ATables, int APlaneCount, uint8_t* AChanged) {
  TBitReader r(ARowBits, ARowEnd);
  const THuffmanLookup& t0 = ATables.T[0];
  const THuffmanLookup& t1 = ATables.T[1];
  const THuffmanLookup& t2 = ATables.T[2];
  const THuffmanLookup& t3 = ATables.T[3];
  const THuffmanLookup& t4 = ATables.T[4];
  for (int plane = 0; plane < APlaneCount; ++plane) {
    int16_t* c = ACoefficients + 256 * size_t(plane);
    uint64_t w = r.Peek();
    if ((w & 1) == 0) {
      r.Skip(1);
      continue;
    }
    r.Skip(2);
    AChanged[plane / 3] = 1;
    std::memset(c, 0, 512);
    if (w & 2) {
      int64_t d = ReadSymbol(r, t2);
      if (d < 0) return false;
      for (int b = 0; b < 16; ++b) c[16 * b] = int16_t(d);
      continue;
    }
    int16_t dc[16];
    for (int b = 0; b < 16; ++b) {
      int16_t* block = c + 16 * b;
      int64_t n = ReadSymbol(r, t0);
      if (n < 1 || n > 16) return false;
      if (b == 0) {
        int64_t d = ReadSymbol(r, t2);
        if (d < 0) return false;
        dc[0] = int16_t(d);
      } else {
        int64_t diff = ReadSymbol(r, t3);
        if (diff < 0) return false;
        dc[b] = int16_t(uint16_t(dc[(b & 3) ? b - 1 : b - 4] + (diff - 255)));
      }
      block[0] = dc[b];
      int p = 0;
      for (int i = 1; i < n; ++i) {
        int64_t run = ReadSymbol(r, t1);
        int64_t level = ReadSymbol(r, t4);
        if (run < 0 || level < 0) return false;
        p += int(run);
        if (p > 15) return false;
        block[p] = int16_t(int8_t(uint8_t(level)));
      }
    }
  }
  return true;
}
