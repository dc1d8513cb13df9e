#include "win32/system/text.h"

#include <windows.h>

#include <algorithm>
#include <climits>

namespace halvorn::win32 {

namespace {

// The conversion calls take int lengths, for what goes in and for what comes
// out; anything longer goes through in pieces that never split a character.
// One UTF-16 unit becomes at most three UTF-8 bytes, so a third of INT_MAX
// keeps the output of a piece countable too.
constexpr std::size_t kMaxPiece = static_cast<std::size_t>(INT_MAX) / 3;

std::size_t utf8PieceLength(const char* text, std::size_t left) {
    if (left <= kMaxPiece) return left;
    std::size_t take = kMaxPiece;
    // Back up over continuation bytes so the next piece starts on a lead
    // byte; malformed runs longer than a character are cut anywhere, they
    // decode to U+FFFD either way.
    for (int i = 0; i < 3 && (static_cast<unsigned char>(text[take]) & 0xC0) == 0x80; ++i) --take;
    return take;
}

std::size_t utf16PieceLength(const wchar_t* text, std::size_t left) {
    if (left <= kMaxPiece) return left;
    std::size_t take = kMaxPiece;
    if (text[take - 1] >= 0xD800 && text[take - 1] <= 0xDBFF) --take;
    return take;
}

bool isTrailingJunk(wchar_t c) {
    return c == L'\r' || c == L'\n' || c == L' ' || c == L'\t' || c == L'.' ||
           c == 0x3002 /* ideographic full stop */ || c == 0x3000 /* ideographic space */;
}

}  // namespace

std::wstring widen(const std::string& utf8) {
    std::wstring out;
    const char* text = utf8.data();
    std::size_t left = utf8.size();
    while (left > 0) {
        const std::size_t take = utf8PieceLength(text, left);
        const int length = static_cast<int>(take);
        // Without MB_ERR_INVALID_CHARS malformed bytes become U+FFFD.
        const int needed = MultiByteToWideChar(CP_UTF8, 0, text, length, nullptr, 0);
        if (needed <= 0) break;
        const std::size_t at = out.size();
        out.resize(at + static_cast<std::size_t>(needed));
        const int written = MultiByteToWideChar(CP_UTF8, 0, text, length, &out[at], needed);
        out.resize(at + static_cast<std::size_t>(std::max(written, 0)));
        text += take;
        left -= take;
    }
    return out;
}

std::string narrow(const std::wstring& wide) {
    std::string out;
    const wchar_t* text = wide.data();
    std::size_t left = wide.size();
    while (left > 0) {
        const std::size_t take = utf16PieceLength(text, left);
        const int length = static_cast<int>(take);
        const int needed = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
        if (needed <= 0) break;
        const std::size_t at = out.size();
        out.resize(at + static_cast<std::size_t>(needed));
        const int written =
            WideCharToMultiByte(CP_UTF8, 0, text, length, &out[at], needed, nullptr, nullptr);
        out.resize(at + static_cast<std::size_t>(std::max(written, 0)));
        text += take;
        left -= take;
    }
    return out;
}

std::optional<Bytes> utf8ToAnsi(const std::string& utf8) {
    if (utf8.empty()) return Bytes{};
    // Paths are never near this long; refusing is better than a wrong name.
    if (utf8.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;

    // Malformed UTF-8 has no exact counterpart anywhere.
    const int utf8Length = static_cast<int>(utf8.size());
    const int wideLength =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), utf8Length, nullptr, 0);
    if (wideLength <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), utf8Length, &wide[0],
                            wideLength) != wideLength) {
        return std::nullopt;
    }

    const UINT codePage = GetACP();
    // A system set to UTF-8 as its ANSI code page rejects the default-char
    // flag, and needs no conversion anyway.
    if (codePage == CP_UTF8) return Bytes(utf8.begin(), utf8.end());

    BOOL usedDefault = FALSE;
    const int ansiLength = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(),
                                               wideLength, nullptr, 0, nullptr, &usedDefault);
    if (ansiLength <= 0 || usedDefault) return std::nullopt;
    Bytes ansi(static_cast<std::size_t>(ansiLength));
    usedDefault = FALSE;
    if (WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength,
                            reinterpret_cast<char*>(ansi.data()), ansiLength, nullptr,
                            &usedDefault) != ansiLength ||
        usedDefault) {
        return std::nullopt;
    }

    // Belt and braces: the bytes must read back as the very same text, or a
    // look-alike slipped through and would name another file.
    const int backLength = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS,
                                               reinterpret_cast<const char*>(ansi.data()),
                                               ansiLength, nullptr, 0);
    if (backLength != wideLength) return std::nullopt;
    std::wstring back(static_cast<std::size_t>(backLength), L'\0');
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(ansi.data()),
                        ansiLength, &back[0], backLength);
    if (back != wide) return std::nullopt;
    return ansi;
}

namespace {

// One run of bytes without NUL, decoded from the ANSI code page.
std::wstring decodeAnsi(const char* text, std::size_t length) {
    if (length == 0) return std::wstring();
    const UINT codePage = GetACP();
    if (codePage == CP_UTF8) return widen(std::string(text, length));

    // Well-formed text, the usual case, converts in one call.
    if (length <= static_cast<std::size_t>(INT_MAX)) {
        const int wideLength = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text,
                                                   static_cast<int>(length), nullptr, 0);
        if (wideLength > 0) {
            std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
            if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text, static_cast<int>(length),
                                    &wide[0], wideLength) == wideLength) {
                return wide;
            }
        }
    }

    // Otherwise character by character, so that one bad byte costs one
    // U+FFFD and the readable rest survives (the system's own replacement
    // differs between code pages and is often a plain '?').
    std::wstring wide;
    wide.reserve(length);
    std::size_t at = 0;
    while (at < length) {
        const BYTE first = static_cast<BYTE>(text[at]);
        const int step = (IsDBCSLeadByteEx(codePage, first) && at + 1 < length) ? 2 : 1;
        wchar_t decoded[2];
        const int got =
            MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text + at, step, decoded, 2);
        if (got > 0) {
            wide.append(decoded, static_cast<std::size_t>(got));
            at += static_cast<std::size_t>(step);
        } else {
            // Only the lead byte is lost: its follower may be a character.
            wide.push_back(static_cast<wchar_t>(0xFFFD));
            at += 1;
        }
    }
    return wide;
}

}  // namespace

std::string ansiToUtf8(const Bytes& bytes) {
    // A NUL cannot stand in a window text; it shows as U+FFFD like any
    // other byte that is not text, so the rest of the file stays visible.
    std::wstring wide;
    const char* text = reinterpret_cast<const char*>(bytes.data());
    std::size_t start = 0;
    for (;;) {
        const auto nul = std::find(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end(),
                                   static_cast<unsigned char>(0));
        const std::size_t end = static_cast<std::size_t>(nul - bytes.begin());
        wide += decodeAnsi(text + start, end - start);
        if (nul == bytes.end()) break;
        wide.push_back(static_cast<wchar_t>(0xFFFD));
        start = end + 1;
    }
    return narrow(wide);
}

std::string systemErrorText(unsigned long code) {
    wchar_t* buffer = nullptr;
    // Language 0 lets the system pick the user's language first.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::wstring message;
    if (length > 0 && buffer != nullptr) message.assign(buffer, length);
    if (buffer != nullptr) LocalFree(buffer);

    // The number follows in brackets, so a closing full stop or line break
    // would sit oddly before it.
    while (!message.empty() && isTrailingJunk(message.back())) message.pop_back();

    const std::string suffix = " (错误代码 " + std::to_string(code) + ")";
    if (message.empty()) return "未知错误" + suffix;
    return narrow(message) + suffix;
}

}  // namespace halvorn::win32
