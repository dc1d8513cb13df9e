// The few pieces of the C++ runtime that would throw, given here as what
// they come to in this program: an end. Nothing in Halvorn catches an
// exception, and it is built without them, so a failed allocation or a
// length past max_size ends the program whichever way it is reported. Taken
// from libstdc++, each of these pieces links in exception objects, their
// copy-on-write strings, the unwinder and the personality routine: some
// 80 KB of the exe for a path that only ever ends in abort.
#include <cstdlib>
#include <memory>
#include <new>

// The library's headers declare each of these no-return already.
namespace std {

void __throw_bad_alloc() { std::abort(); }
void __throw_bad_array_new_length() { std::abort(); }
void __throw_length_error(const char*) { std::abort(); }
void __throw_logic_error(const char*) { std::abort(); }
void __throw_out_of_range(const char*) { std::abort(); }
void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }
void __throw_invalid_argument(const char*) { std::abort(); }
void __throw_bad_function_call() { std::abort(); }

// make_shared's block answers this only for code built with type
// information against older headers, which asks it for the tag's real
// type_info; nothing in this program is built so. The library's own copy
// would bring the exception runtime back in.
bool _Sp_make_shared_tag::_S_eq(const type_info&) noexcept { return false; }

}  // namespace std

// An uncaught exception in a windowed program has nowhere to print its
// message, so it ends in a plain abort. Given here, the library's verbose
// handler and the C++ name demangler it drags in stay out of the exe.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

// The replaceable allocation functions: the library's own catch the
// out-of-memory exception of the throwing form.
void* operator new(std::size_t size) {
    if (void* block = std::malloc(size ? size : 1)) return block;
    std::abort();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

// The start-up code patches the references to data a program imports from
// a DLL without declaring it so (pseudo-relocations). This exe has none:
// it is linked with auto-import refused (win32/CMakeLists.txt), so a
// reference that would need one fails the link. The patcher, its messages
// and its error handling have nothing to do and stay out.
extern "C" void _pei386_runtime_relocator() {}
