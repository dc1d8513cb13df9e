/*
 * Loads and caches what the windows draw with: fonts, solid brushes, the program's icon at each
 * size, and GDI+ images decoded from RCDATA resources. Each getter looks in its own map first and
 * creates the object only on the first request, so repeated calls hand back the same handle, which
 * stays owned by Art. The constructor starts GDI+; the destructor frees the images while GDI+
 * still runs, then deletes the fonts, brushes and icons, and shuts GDI+ down last. Whether a font
 * face is installed is asked once per name and remembered.
 */
#include "platform/win32/art.h"

#include <algorithm>
#include <tuple>

#include "platform/win32/gdiplus_include.h"

#include "platform/win32/text.h"
#include "resources/resource_ids.h"

namespace halvorn::win32 {
namespace {

// Only called for a face that exists; returning 0 stops the enumeration at the first match.
int CALLBACK noteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

// Any charset counts (DEFAULT_CHARSET); a name longer than the face field is cut short, so it
// would be looked up truncated.
bool faceInstalled(const std::wstring& face) {
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    wcsncpy_s(lf.lfFaceName, face.c_str(), _TRUNCATE);
    bool found = false;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesExW(dc, &lf, noteFace, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    return found;
}

// The pictures are stored as PNG or JPEG bytes; GDI+ wants a stream it may
// keep reading, so the bytes are copied into memory the stream owns.
Gdiplus::Image* loadImage(int resourceId) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(resourceId), RT_RCDATA);
    if (!found) return nullptr;
    const DWORD size = SizeofResource(module, found);
    const void* data = LockResource(LoadResource(module, found));
    if (!data || !size) return nullptr;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!copy) return nullptr;
    memcpy(GlobalLock(copy), data, size);
    GlobalUnlock(copy);
    IStream* stream = nullptr;
    // With TRUE the stream takes ownership of the memory and frees it on its last release, so it
    // is freed here only when no stream was made.
    if (FAILED(CreateStreamOnHGlobal(copy, TRUE, &stream))) {
        GlobalFree(copy);
        return nullptr;
    }
    Gdiplus::Image* image = Gdiplus::Image::FromStream(stream);
    // GDI+ keeps its own reference to the stream while the image lives, so dropping ours does not
    // free the bytes it reads.
    stream->Release();
    if (image && image->GetLastStatus() != Gdiplus::Ok) {
        delete image;
        return nullptr;
    }
    return image;
}

}  // namespace

Art::Art() {
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&gdiplusToken_, &input, nullptr);
}

Art::~Art() {
    // Images must go before GdiplusShutdown below; deleting one after it is not allowed.
    images_.clear();
    for (auto& f : fonts_) DeleteObject(f.second);
    for (auto& b : brushes_) DeleteObject(b.second);
    for (auto& i : icons_) DestroyIcon(i.second);
    Gdiplus::GdiplusShutdown(gdiplusToken_);
}

// The layout names classic Chinese faces; where one is missing (Wine, a
// trimmed system) the nearest installed CJK face stands in, so the text
// never falls back to boxes.
std::wstring Art::faceFor(const char* face) {
    std::vector<std::wstring> candidates;
    if (face) {
        const std::wstring named = widen(face);
        candidates.push_back(named);
        if (named == L"宋体") candidates.insert(candidates.end(), {L"SimSun", L"NSimSun"});
        if (named == L"黑体") candidates.insert(candidates.end(), {L"SimHei", L"Microsoft YaHei"});
        if (named == L"楷体") candidates.insert(candidates.end(), {L"KaiTi", L"STKaiti", L"SimSun"});
    }
    candidates.insert(candidates.end(),
                      {L"Microsoft YaHei UI", L"Microsoft YaHei", L"WenQuanYi Micro Hei", L"SimSun", L"Tahoma"});
    for (const std::wstring& c : candidates) {
        auto known = faceKnown_.find(c);
        // Remembers the answer for each name, so later fonts need no enumeration; for "黑体" missing
        // and SimHei installed, SimHei is returned.
        if (known == faceKnown_.end()) known = faceKnown_.emplace(c, faceInstalled(c)).first;
        if (known->second) return c;
    }
    // Reached only when none of the fixed fallbacks is installed either.
    return L"MS Shell Dlg 2";
}

HFONT Art::font(const Font& wanted) {
    const std::wstring face = faceFor(wanted.face);
    // A height of 0 means the default 12.
    const int height = wanted.height ? wanted.height : 12;
    // Keyed by the resolved face, so two requested names that resolve to the same face share one
    // font.
    const auto key = std::make_tuple(face, height, wanted.weight, wanted.italic);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    LOGFONTW lf{};
    lf.lfHeight = -height;  // character height, not cell height
    lf.lfWeight = wanted.weight;
    lf.lfItalic = wanted.italic ? TRUE : FALSE;
    // Asks GDI for glyphs of the GB2312 Chinese character set.
    lf.lfCharSet = GB2312_CHARSET;
    lf.lfQuality = CLEARTYPE_QUALITY;
    wcsncpy_s(lf.lfFaceName, face.c_str(), _TRUNCATE);
    HFONT font = CreateFontIndirectW(&lf);
    fonts_.emplace(key, font);
    return font;
}

HBRUSH Art::brush(COLORREF colour) {
    auto it = brushes_.find(colour);
    if (it == brushes_.end()) it = brushes_.emplace(colour, CreateSolidBrush(colour)).first;
    return it->second;
}

HICON Art::appIcon(int size) {
    auto it = icons_.find(size);
    if (it != icons_.end()) return it->second;
    HICON icon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    icons_.emplace(size, icon);
    return icon;
}

Gdiplus::Image* Art::image(int resourceId) {
    auto it = images_.find(resourceId);
    // A resource that is missing or fails to decode is cached as null too, and every later call
    // returns null without loading again.
    if (it == images_.end()) it = images_.emplace(resourceId, loadImage(resourceId)).first;
    return it->second.get();
}

Gdiplus::Image* Art::sysButton(SysButton which, ButtonLook look) {
    // The look is an offset from the normal image's id, so each look's resource must follow it in
    // the enum's order.
    const int base = which == SysButton::Close ? IDR_SYS_CLOSE_NORMAL : IDR_SYS_MIN_NORMAL;
    return image(base + static_cast<int>(look));
}

Gdiplus::Image* Art::icon(Icon which) {
    switch (which) {
    case Icon::Leaves: return image(IDR_ICON_LEAVES);
    case Icon::Tick: return image(IDR_ICON_TICK);
    case Icon::Peach: return image(IDR_ICON_PEACH);
    case Icon::None: break;
    }
    return nullptr;
}

Gdiplus::Image* Art::picture(Picture which) {
    return which == Picture::Donation ? image(IDR_DONATION) : nullptr;
}

}  // namespace halvorn::win32
