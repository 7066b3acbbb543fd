#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zerbin {

// Messages are UTF-8, but the texts quoted in them (a value from the
// settings file, a file name) are arbitrary 8-bit bytes. Valid UTF-8
// sequences are kept; every other byte is taken as a Latin-1 character, so
// the result is always valid UTF-8 and nothing the user wrote disappears.
std::string utf8_or_latin1(std::string_view bytes);

// A value quoted in an error text: in single quotes, as utf8_or_latin1
// gives it, cut after its first 64 characters with "…" after them, so that
// a runaway value makes a readable message, not a 10 MB one.
std::string quoted_excerpt(std::string_view bytes);

// Length of the valid UTF-8 sequence starting at pos, or 0 when the bytes
// there are no valid sequence (overlong forms, surrogates and values above
// U+10FFFF are rejected, as a decoder must).
std::size_t valid_sequence_length(std::string_view text, std::size_t pos);

// The code point of the last character of a UTF-8 text; a trailing byte
// that ends no valid sequence counts as its Latin-1 character. 0 for an
// empty text.
char32_t last_code_point(std::string_view text);

}  // namespace zerbin
