// The transliteration table of the exports (MATCAR): which byte of a text becomes which
// plain character before the text enters the authority's document, so accented letters
// of either code page and the characters the document must not carry never reach it.
#pragma once

#include <string>
#include <string_view>

#include "rt/value.h"

namespace kv {

// (byte, replacement) pairs as a run-time array of two-element arrays of one-character
// texts, ordered by replacement. No byte is listed twice, so the order of application does
// not change the result; bytes not listed (letters, digits, "?" ...) are kept.
Value transliteration_table();

// CONVCAR: the text without its trailing blanks, each byte of the table replaced by its
// plain character and every byte still outside printable ASCII (>= 0x80, < 0x20) by a
// blank; an empty or blank text gives one blank.
std::string CONVCAR(std::string_view text);

}  // namespace kv
