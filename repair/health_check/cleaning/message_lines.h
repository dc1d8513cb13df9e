// The pieces of the cleaning's and the undo's messages.
#pragma once

#include <string>

#include "repair/health_check/health_check.h"

namespace halvorn::health {

// A line with the file, then its reason and the advice that exists for its
// error, each on a line of its own.
void addProblem(std::string& lines, const FileOutcome& file);

// The outcome of a file that was not done, with the reason.
FileOutcome failed(FileOutcome outcome, const std::string& reason, unsigned long code = 0);

// An empty line, the lead and the lines; nothing without lines.
void addSection(std::string& message, const char* lead, const std::string& lines);

}  // namespace halvorn::health
