/*
 * Turns bytes into text and back with a 16-bit running state that starts at the key. ScrambleToken
 * XORs and then packs; UnscrambleToken unpacks and then XORs, so the key, the state step and the
 * bit order must match on both sides. Groups are packed lowest bits first, unlike standard Base64.
 */
#include "speech/UKTokenScrambler.h"

namespace {

constexpr uint16_t StreamM = 52845;
constexpr uint16_t StreamA = 22719;
const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int AlphabetIndex(char AChar) {
  if (AChar >= 'A' && AChar <= 'Z') return AChar - 'A';
  if (AChar >= 'a' && AChar <= 'z') return AChar - 'a' + 26;
  if (AChar >= '0' && AChar <= '9') return AChar - '0' + 52;
  if (AChar == '+') return 62;
  if (AChar == '/') return 63;
  // The same value as 'A', so a stray character shifts nothing after it.
  return 0;
}

// The state always advances with the scrambled byte, in both directions.
// In unsigned arithmetic: the product passes the range of int, and only its low 16 bits count.
uint16_t Advance(uint16_t AState, uint8_t AScrambled) {
  return uint16_t((uint32_t(AScrambled) + AState) * StreamM + StreamA);
}

}  // namespace

QByteArray ScrambleToken(const QByteArray& AText, uint16_t AKey) {
  QByteArray bytes(AText.size(), Qt::Uninitialized);
  uint16_t state = AKey;
  for (qsizetype i = 0; i < AText.size(); ++i) {
    const uint8_t c = uint8_t(AText[i]) ^ uint8_t(state >> 8);
    bytes[i] = char(c);
    state = Advance(state, c);
  }
  QByteArray out;
  out.reserve((bytes.size() * 4 + 2) / 3);
  for (qsizetype at = 0; at < bytes.size(); at += 3) {
    const qsizetype n = std::min<qsizetype>(3, bytes.size() - at);
    uint32_t v = 0;
    for (qsizetype k = 0; k < n; ++k) v |= uint32_t(uint8_t(bytes[at + k])) << (8 * k);
    // n bytes give n + 1 characters: the single byte 0x41 gives 65 & 63 = 1, then 65 >> 6 = 1, so
    // "BB".
    for (qsizetype k = 0; k <= n; ++k) out += Alphabet[(v >> (6 * k)) & 63];
  }
  return out;
}

QByteArray UnscrambleToken(const QByteArray& AText, uint16_t AKey) {
  QByteArray bytes;
  bytes.reserve(AText.size() * 3 / 4);
  for (qsizetype at = 0; at < AText.size(); at += 4) {
    const qsizetype m = std::min<qsizetype>(4, AText.size() - at);
    uint32_t v = 0;
    for (qsizetype k = 0; k < m; ++k) v |= uint32_t(AlphabetIndex(AText[at + k])) << (6 * k);
    for (qsizetype k = 0; k + 1 < m; ++k) bytes += char((v >> (8 * k)) & 0xFF);
  }
  uint16_t state = AKey;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const uint8_t c = uint8_t(bytes[i]);
    bytes[i] = char(c ^ uint8_t(state >> 8));
    // Uses c, the byte as it was scrambled, because bytes[i] already holds the plain one.
    state = Advance(state, c);
  }
  return bytes;
}
