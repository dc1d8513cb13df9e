// Conversions between the program's UTF-8 texts and what Windows wants:
// UTF-16 for the W calls, the ANSI code page for the bytes the game's own
// tools read and write.
#pragma once

#include "platform/platform.h"

#include <optional>
#include <string>

namespace halvorn::win32 {

// UTF-8 to UTF-16. Malformed input becomes U+FFFD; never throws.
std::wstring widen(const std::string& utf8);

// UTF-16 to UTF-8. Unpaired surrogates become U+FFFD; never throws.
std::string narrow(const std::wstring& wide);

// The text in the ANSI code page, or nothing when a character has no exact
// representation there: a best-fit look-alike would name a different file.
std::optional<Bytes> utf8ToAnsi(const std::string& utf8);

// Bytes in the ANSI code page to UTF-8. NUL bytes, and bytes that do not
// decode, become U+FFFD, one per byte that could not start a character.
std::string ansiToUtf8(const Bytes& bytes);

// The system's wording of an error code in the user's language, followed by
// " (错误代码 N)" so a person can report the number too.
std::string systemErrorText(unsigned long code);

}  // namespace halvorn::win32
