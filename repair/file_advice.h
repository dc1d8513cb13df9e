// What a person can do about a file the program could not write or
// delete, by the system's error code.
#pragma once

#include <string>

namespace halvorn {

// The error codes Windows gives for the problems players meet.
namespace win_error {
inline constexpr unsigned long pathNotFound = 3;
inline constexpr unsigned long accessDenied = 5;
inline constexpr unsigned long writeProtected = 19;
inline constexpr unsigned long sharingViolation = 32;
inline constexpr unsigned long lockViolation = 33;
inline constexpr unsigned long fileExists = 80;
inline constexpr unsigned long alreadyExists = 183;
inline constexpr unsigned long handleDiskFull = 39;
inline constexpr unsigned long diskFull = 112;
}  // namespace win_error

// One line of advice, or empty when the code has no common remedy.
std::string adviceFor(unsigned long code);

// The interception notice's caption while deletes keep failing with `code`.
std::string interceptionProblem(unsigned long code);

}  // namespace halvorn
