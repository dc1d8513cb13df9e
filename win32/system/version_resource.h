// A program file's version resource, for the health check to tell whose a
// module is.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"

namespace halvorn::win32 {

// The file's version resource as GetFileVersionInfoW gives it; nothing when
// it has none. The system maps the file as data: none of its code runs.
std::optional<Bytes> versionResourceOf(const std::string& path);

}  // namespace halvorn::win32
