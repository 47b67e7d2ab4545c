#include "codec/UHuffman.h"

#include "codec/UCodecFormat.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace codec;

THuffmanCode* TSliceCodeTables::Table(int n) { return T + kTableOffset[n]; }
const THuffmanCode* TSliceCodeTables::Table(int n) const { return T + kTableOffset[n]; }

namespace {

struct TLeaf {
  uint32_t Count;
  uint16_t Symbol;
};

// One pass of the two-queue construction; returns the longest code length.
uint32_t BuildOnce(const std::vector<TLeaf>& L, THuffmanCode* Table) {
  const int k = int(L.size());
  // Node ids: leaves 0..k-1 (sorted order), internal nodes k + j.
  struct TNode {
    int Child0, Child1;
    uint64_t Count;
    uint32_t Code, Length;
  };
  std::vector<TNode> inner;
  inner.reserve(k);
  std::vector<uint32_t> leafCode(k), leafLen(k);
  int nextLeaf = k - 1;  // consumed from the end: least frequent first
  size_t head = 0;       // first unconsumed internal node
  auto count = [&](int id) -> uint64_t { return id < k ? L[id].Count : inner[id - k].Count; };
  inner.push_back({k - 1, k - 2, uint64_t(L[k - 1].Count) + L[k - 2].Count, 0, 0});
  nextLeaf = k - 3;
  auto take = [&]() -> int {
    bool haveLeaf = nextLeaf >= 0, haveInner = head < inner.size();
    if (haveLeaf && (!haveInner || L[nextLeaf].Count < inner[head].Count)) return nextLeaf--;
    return k + int(head++);
  };
  while (nextLeaf >= 0 || inner.size() - head > 1) {
    int x = take();
    int y = take();
    inner.push_back({y, x, count(x) + count(y), 0, 0});
  }
  uint32_t maxLen = 0;
  // The root is the last node; parents come after their children.
  for (size_t n = inner.size(); n-- > 0;) {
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
  std::vector<TLeaf> leaves;
  for (int s = 0; s < N; ++s)
    if (Counts[s]) leaves.push_back({Counts[s], uint16_t(s)});
  if (leaves.empty()) return;
  if (leaves.size() == 1) {
    Table[leaves[0].Symbol] = {0, 1};
    return;
  }
  // Largest count first; equal counts keep ascending symbol order.
  std::stable_sort(leaves.begin(), leaves.end(), [](const TLeaf& a, const TLeaf& b) { return a.Count > b.Count; });
  while (BuildOnce(leaves, Table) > uint32_t(AMaxLength)) {
    // Halving keeps the order (so the sort stays valid) and flattens the tree.
    for (TLeaf& l : leaves) l.Count = (l.Count + 1) / 2;
  }
}

namespace {

struct TBitWriter {
  uint8_t* Pos;
  uint64_t Acc = 0;
  uint32_t Pending = 0;
  void Put(uint32_t ACode, uint32_t ALength) {
    Acc |= uint64_t(ACode) << Pending;
    Pending += ALength;
  }
  void Flush() {
    std::memcpy(Pos, &Acc, 8);
    uint32_t bytes = Pending >> 3;
    Pos += bytes;
    Acc = bytes == 8 ? 0 : Acc >> (bytes * 8);
    Pending &= 7;
  }
};

}  // namespace

size_t PackSlice(const TSliceCodeTables& Tables, const uint8_t* Symbols, uint8_t* Output, int ARows,
                 int AMbPerRow) {
  PutU16(Output + 4, uint16_t(ARows));
  PutU16(Output + 6, uint16_t(AMbPerRow));
  uint8_t* o = Output + 13;
  static constexpr int kStoredSymbols[kTableCount] = {17, 17, 256, 511, 256};
  for (int n = 0; n < kTableCount; ++n) {
    const THuffmanCode* t = Tables.Table(n);
    uint8_t* countPos = o;
    o += n == 3 ? 2 : 1;
    int count = 0;
    uint32_t longest = 0;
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
  }
  const THuffmanCode* t0 = Tables.Table(0);
  const THuffmanCode* t1 = Tables.Table(1);
  const THuffmanCode* t2 = Tables.Table(2);
  const THuffmanCode* t3 = Tables.Table(3);
  const THuffmanCode* t4 = Tables.Table(4);
  uint8_t* lengths = o;
  o += 4 * ARows;
  const uint8_t* s = Symbols;
  for (int r = 0; r < ARows; ++r) {
    uint8_t* rowStart = o;
    TBitWriter w {o};
    bool anyChanged = false;
    for (int p = 0; p < 3 * AMbPerRow; ++p) {
      uint8_t first = *s;
      if (first == kSymUnchanged) {
        w.Put(0, 1);
        ++s;
        continue;
      }
      anyChanged = true;
      if (first == kSymFlat) {
        w.Put(3, 2);
        w.Put(t2[s[1]].Code, t2[s[1]].Length);
        w.Flush();
        s += 2;
        continue;
      }
      w.Put(1, 2);
      for (int b = 0; b < 16; ++b) {
        int n = s[0];
        w.Put(t0[n].Code, t0[n].Length);
        if (b == 0) {
          w.Put(t2[s[1]].Code, t2[s[1]].Length);
        } else {
          int sym = int16_t(GetU16(s + 1)) + 255;
          w.Put(t3[sym].Code, t3[sym].Length);
        }
        w.Flush();
        s += 3;
        for (int i = 1; i < n; ++i, s += 2) {
          w.Put(t1[s[0]].Code, t1[s[0]].Length);
          w.Put(t4[s[1]].Code, t4[s[1]].Length);
          w.Flush();
        }
      }
    }
    w.Flush();
    uint32_t rowLength = 0;
    if (anyChanged) {
      *w.Pos = uint8_t(w.Acc);  // the last byte is always stored, zero-filled
      o = w.Pos + 1;
      rowLength = uint32_t(o - rowStart);
    } else {
      o = rowStart;
    }
    PutU32(lengths + 4 * r, rowLength);
  }
  size_t size = size_t(o - Output);
  PutU32(Output, uint32_t(size));
  return size;
}

bool LimitDcAlphabet(uint8_t* Symbols, const uint8_t* SymbolsEnd, uint32_t* Counts) {
  uint32_t* t2 = Counts + kTableOffset[2];
  uint32_t* t3 = Counts + kTableOffset[3];
  for (int d = 0; d < 256; ++d)
    if (!t2[d]) return false;
  int rare = 0;
  for (int d = 1; d < 256; ++d)
    if (t2[d] < t2[rare]) rare = d;
  const int to = rare == 255 ? 254 : rare + 1;
  // A flat plane may not carry DC 0; "to" is never 0.
  for (uint8_t* s = Symbols; s < SymbolsEnd;) {
    if (*s == kSymUnchanged) {
      ++s;
    } else if (*s == kSymFlat) {
      if (s[1] == rare) s[1] = uint8_t(to);
      s += 2;
    } else {
      uint8_t* block0 = s;
      bool moved = block0[1] == rare;
      if (moved) block0[1] = uint8_t(to);
      for (int b = 0; b < 16; ++b) {
        int n = s[0];
        if (moved && (b == 1 || b == 4)) {
          // Blocks 1 and 4 refer to block 0.
          int diff = int16_t(GetU16(s + 1));
          --t3[diff + 255];
          diff -= to - rare;
          ++t3[diff + 255];
          PutU16(s + 1, uint16_t(int16_t(diff)));
        }
        s += 1 + 2 * n;
      }
    }
  }
  t2[to] += t2[rare];
  t2[rare] = 0;
  return true;
}
