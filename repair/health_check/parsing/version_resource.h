// A program file's version resource (what Windows shows as its "details"),
// read from its bytes as the system hands them over: a tree of blocks, each
//     WORD length, WORD value length, WORD type, UTF-16 key + NUL,
//     padding to 4 bytes, value, padding to 4 bytes, child blocks
// with the fixed file information as the root's value and the maker's
// name among the strings of "StringFileInfo", one table per language.
// Nothing here trusts a length: a block that does not fit is not read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace halvorn::health::version {

// The "CompanyName" string of the first language table that has one, as
// written (UTF-16); nothing when the bytes are no version resource or name
// no maker.
std::optional<std::u16string> companyNameOf(const Bytes& resource);

}  // namespace halvorn::health::version
