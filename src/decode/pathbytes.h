// File names as text and back, byte for byte. A name is bytes; those that are
// valid UTF-8 read as what they say, and each byte that is not (a name
// written in another encoding) stands as one character of its own in
// U+EF80..U+EFFF, a range of the Private Use Area kept for this (a valid name
// that holds such a character has its bytes written so as well). The text
// turns back into exactly the bytes it came from, so a file found by name is
// opened, stored and compared by the name it has.
#pragma once

#include <string>
#include <string_view>

// The text of a path's bytes.
std::u16string PathTextOfBytes(std::string_view bytes);
// The bytes of a path's text (UTF-8, with U+EF80..U+EFFF as single bytes).
std::string PathBytesOfText(std::u16string_view text);
