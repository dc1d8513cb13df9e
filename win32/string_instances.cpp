// The members of std::string and std::wstring, instantiated in the program
// itself rather than taken from libstdc++, which precompiles each string type
// into one object file: calling any member there links in all of them.
// Built without exceptions and unwind tables (see CMakeLists.txt), so that
// each member is a section of its own the linker drops when nothing calls
// it. An exception thrown inside a string member (out of memory, a length
// past max_size) then cannot unwind through it and ends the program at once;
// Halvorn catches no exception anywhere, so every exception ends it anyway.
#include <string>

template class std::basic_string<char>;
template class std::basic_string<wchar_t>;
