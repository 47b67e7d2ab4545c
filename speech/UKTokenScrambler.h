#pragma once
// Stored credentials are scrambled before they reach the secret store, so that they never appear as
// they are in a dump of it. The scrambling hides nothing from anyone who has this program: the
// store protects the values, not this.

#include <QByteArray>
#include <cstdint>

// Key of the values kept in the store, and key of the transfer text of the tokens.
constexpr uint16_t TokenStorageKey = 0x4F52;
constexpr uint16_t TokenTransferKey = 0x4C45;

// A keyed byte stream, then 6 bits a character from the Base64 alphabet without padding: n bytes
// give ceil(4n / 3) characters.
QByteArray ScrambleToken(const QByteArray& AText, uint16_t AKey);
// The reverse; characters outside the alphabet count as 0, a lone trailing character gives nothing.
QByteArray UnscrambleToken(const QByteArray& AText, uint16_t AKey);
