/*
 * Lazily creates the skin's GDI fonts, brushes, icons and pictures on first request and caches
 * them in maps keyed by what was asked for, so repeated calls return the same handle while Art
 * keeps ownership until its destructor frees it. Only fonts are tied to DPIs: retainDpi and
 * releaseDpi count the windows at each DPI, and a font is deleted once no DPI it was requested at
 * has users left. Small images are unpacked from RCDATA resources into DIB sections without COM,
 * while the donation picture goes through WIC, whose factory and decoded bitmap are made at most
 * once. Failed loads are cached as well, so they are not tried again.
 */
#include "win32/skin/art.h"

#include <wincodec.h>

#include <algorithm>
#include <tuple>

#include "model/scale.h"
#include "win32/skin/packed_image.h"
#include "win32/system/com.h"
#include "win32/system/text.h"
#include "resources/resource_ids.h"

namespace halvorn::win32 {
namespace {

// Sets the flag passed through LPARAM and returns 0, which stops EnumFontFamiliesExW at the first
// match.
int CALLBACK noteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

// DEFAULT_CHARSET makes the enumeration cover every character set, and _TRUNCATE cuts an over-long
// name to LF_FACESIZE rather than failing.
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

// Owns one COM reference and releases it on destruction; put() is only used on an empty pointer
// here, and release() hands the reference out without releasing it.
template <class T>
struct ComPtr {
    T* p = nullptr;
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() {
        if (p) p->Release();
    }
    T** put() { return &p; }
    T* get() const { return p; }
    T* operator->() const { return p; }
    T* release() {
        T* out = p;
        p = nullptr;
        return out;
    }
};

// The resource's bytes live as long as the module: they are read in place.
const BYTE* resourceBytes(int resourceId, DWORD& size) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(resourceId), RT_RCDATA);
    // size is left untouched on this path, so callers start it at 0.
    if (!found) return nullptr;
    size = SizeofResource(module, found);
    return static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
}

// A top-down 32-bpp DIB section, the layout GdiAlphaBlend takes
// premultiplied pixels in.
HBITMAP newDibSection(UINT width, UINT height, void*& bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    // A negative height makes the DIB top-down, so row 0 is the top row, the order both the packed
    // pixels and CopyPixels write in.
    info.bmiHeader.biHeight = -static_cast<LONG>(height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    bits = nullptr;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

Bitmap unpackResource(int resourceId) {
    DWORD size = 0;
    const BYTE* data = resourceBytes(resourceId, size);
    // A missing resource is passed on as zero bytes, so readPackedImage gives width 0 and an empty
    // Bitmap marks the failure.
    const PackedImage packed = readPackedImage(data, data ? size : 0);
    if (!packed.width) return {};
    void* bits = nullptr;
    HBITMAP dib = newDibSection(static_cast<UINT>(packed.width), static_cast<UINT>(packed.height), bits);
    if (!dib) return {};
    if (!unpackPixels(packed, static_cast<std::uint32_t*>(bits))) {
        DeleteObject(dib);
        return {};
    }
    return Bitmap{dib, packed.width, packed.height};
}

// Decodes frame 0 through WIC and converts it to 32bppPBGRA, the premultiplied BGRA layout Bitmap
// describes; any failed step returns false.
bool decodeResource(IWICImagingFactory* wic, int resourceId, ComPtr<IWICBitmapSource>& out) {
    DWORD size = 0;
    const BYTE* data = resourceBytes(resourceId, size);
    if (!data || !size) return false;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    // The steps run in order and stop at the first failure; InitializeFromMemory takes a non-const
    // pointer, and nothing here writes through it.
    if (FAILED(wic->CreateStream(stream.put())) || FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data), size)) ||
        FAILED(wic->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.put())) ||
        FAILED(decoder->GetFrame(0, frame.put())) || FAILED(wic->CreateFormatConverter(converter.put())) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr,
                                     0.0, WICBitmapPaletteTypeCustom)))
        return false;
    // Only the converter leaves; the stream, decoder and frame locals drop their own references on
    // return.
    out.p = converter.release();
    return true;
}

Bitmap toDibSection(IWICBitmapSource* source) {
    UINT width = 0, height = 0;
    if (FAILED(source->GetSize(&width, &height)) || !width || !height) return {};
    void* bits = nullptr;
    HBITMAP dib = newDibSection(width, height, bits);
    if (!dib) return {};
    // Four bytes per pixel and no row padding: a 100x50 image has a 400-byte stride and needs
    // 20000 bytes.
    const UINT stride = width * 4;
    if (FAILED(source->CopyPixels(nullptr, stride, stride * height, static_cast<BYTE*>(bits)))) {
        DeleteObject(dib);
        return {};
    }
    return Bitmap{dib, static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace

Art::Art() = default;

// Every handle the getters returned becomes invalid from here.
Art::~Art() {
    for (auto& i : images_) DeleteObject(i.second.handle);
    for (auto& d : donations_) DeleteObject(d.second.handle);
    for (auto& f : fonts_) DeleteObject(f.second.handle);
    for (auto& b : brushes_) DeleteObject(b.second);
    for (auto& i : icons_) DestroyIcon(i.second);
    if (donation_) donation_->Release();
    if (imaging_) imaging_->Release();
}

void Art::retainDpi(int dpi) { ++dpiUsers_[dpi]; }

void Art::releaseDpi(int dpi) {
    auto users = dpiUsers_.find(dpi);
    // An unknown DPI, or one another window still uses, changes nothing.
    if (users == dpiUsers_.end() || --users->second > 0) return;
    dpiUsers_.erase(users);
    // A font stays while any DPI it was requested at is retained: two DPIs that scale to the same
    // height share one handle, deleted only after both are released. Brushes, icons and images
    // stay until destruction.
    for (auto it = fonts_.begin(); it != fonts_.end();) {
        it->second.dpis.erase(dpi);
        if (it->second.dpis.empty()) {
            DeleteObject(it->second.handle);
            it = fonts_.erase(it);
        } else {
            ++it;
        }
    }
}

// The layout names classic Chinese faces; where one is missing (Wine, a
// trimmed system) the nearest installed CJK face stands in, so the text
// never falls back to boxes.
std::wstring Art::faceFor(const char* face) {
    // Candidates in order: the named face, its listed alternatives, then a general list; a null
    // face goes straight to the general list, and "MS Shell Dlg 2" is used when none is installed.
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
        // Each face is enumerated once per Art, and its absence is remembered too.
        if (known == faceKnown_.end()) known = faceKnown_.emplace(c, faceInstalled(c)).first;
        if (known->second) return c;
    }
    return L"MS Shell Dlg 2";
}

// Keyed by face, scaled height, weight and italic but not DPI, so DPIs that yield the same height
// share a handle; the DPI is only recorded for releaseDpi.
HFONT Art::font(const Font& wanted, int dpi) {
    const std::wstring face = faceFor(wanted.face);
    // A zero height in the definition means 12, scaled for the DPI like any given height.
    const int height = scale(wanted.height ? wanted.height : 12, dpi);
    const auto key = std::make_tuple(face, height, wanted.weight, wanted.italic);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) {
        it->second.dpis.insert(dpi);
        return it->second.handle;
    }
    LOGFONTW lf{};
    lf.lfHeight = -height;  // character height, not cell height
    lf.lfWeight = wanted.weight;
    lf.lfItalic = wanted.italic ? TRUE : FALSE;
    lf.lfCharSet = GB2312_CHARSET;
    lf.lfQuality = CLEARTYPE_QUALITY;
    wcsncpy_s(lf.lfFaceName, face.c_str(), _TRUNCATE);
    HFONT font = CreateFontIndirectW(&lf);
    fonts_.emplace(key, CachedFont{font, {dpi}});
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

// The first factory: the second one does not exist on Windows 7. COM
// loads it from the system's registered path, never the program's folder.
// Only the donation picture needs it, so it comes with the usage window.
IWICImagingFactory* Art::imaging() {
    // One attempt only: on failure imaging_ stays null and later calls return null without COM.
    if (!imagingTried_) {
        imagingTried_ = true;
        if (FAILED(com::createInstance(CLSID_WICImagingFactory1, IID_IWICImagingFactory,
                                       reinterpret_cast<void**>(&imaging_))))
            imaging_ = nullptr;
    }
    return imaging_;
}

// Failures are cached as an empty Bitmap; the returned pointer points into the map, whose nodes do
// not move as other images are added, so it stays valid until the Art is destroyed.
const Bitmap* Art::image(int resourceId) {
    auto it = images_.find(resourceId);
    if (it == images_.end()) it = images_.emplace(resourceId, unpackResource(resourceId)).first;
    return it->second.handle ? &it->second : nullptr;
}

// Each image has one resource per set at consecutive ids from its base; imageSetFor(dpi) picks the
// offset.
const Bitmap* Art::titleIcon(int dpi) { return image(IDR_LEAVES_TITLE + imageSetFor(dpi)); }

const Bitmap* Art::sysButton(SysButton which, ButtonLook look, int dpi) {
    const int base = which == SysButton::Close ? IDR_SYS_CLOSE_NORMAL : IDR_SYS_MIN_NORMAL;
    // Ids run per look, each look holding IDR_SET_COUNT consecutive sets: Hover (1) with set 2
    // gives base + IDR_SET_COUNT + 2.
    return image(base + static_cast<int>(look) * IDR_SET_COUNT + imageSetFor(dpi));
}

const Bitmap* Art::icon(Icon which, int dpi) {
    const int set = imageSetFor(dpi);
    switch (which) {
    case Icon::Leaves: return image(IDR_ICON_LEAVES + set);
    case Icon::Tick: return image(IDR_ICON_TICK + set);
    case Icon::Peach: return image(IDR_ICON_PEACH + set);
    case Icon::None: break;
    }
    return nullptr;
}

// Decoded once into a WIC bitmap that caches its pixels on load, so each new size scales from
// memory; a failure leaves null and is not retried.
IWICBitmap* Art::decodedDonation() {
    if (!donationTried_) {
        donationTried_ = true;
        ComPtr<IWICBitmapSource> source;
        IWICImagingFactory* wic = imaging();
        if (wic && decodeResource(wic, IDR_DONATION, source) &&
            FAILED(wic->CreateBitmapFromSource(source.get(), WICBitmapCacheOnLoad, &donation_)))
            donation_ = nullptr;
    }
    return donation_;
}

const Bitmap* Art::picture(Picture which, int width, int height) {
    // Other pictures and non-positive sizes give null without caching anything.
    if (which != Picture::Donation || width <= 0 || height <= 0) return nullptr;
    const auto key = std::make_pair(width, height);
    auto it = donations_.find(key);
    if (it == donations_.end()) {
        Bitmap scaled;
        IWICImagingFactory* wic = imaging();
        IWICBitmap* source = decodedDonation();
        // High-quality cubic came with Windows 10; Fant is the best before.
        constexpr auto kHighQualityCubic = static_cast<WICBitmapInterpolationMode>(4);
        // The first mode that yields a bitmap wins; with no decoded source both are skipped and an
        // empty Bitmap is cached for this size.
        for (WICBitmapInterpolationMode mode : {kHighQualityCubic, WICBitmapInterpolationModeFant}) {
            ComPtr<IWICBitmapScaler> scaler;
            if (!source || FAILED(wic->CreateBitmapScaler(scaler.put())) ||
                FAILED(scaler->Initialize(source, static_cast<UINT>(width), static_cast<UINT>(height), mode)))
                continue;
            scaled = toDibSection(scaler.get());
            if (scaled.handle) break;
        }
        it = donations_.emplace(key, scaled).first;
    }
    return it->second.handle ? &it->second : nullptr;
}

}  // namespace halvorn::win32
