#include "win32/skin/accessibility.h"

#include <commctrl.h>
#include <oleacc.h>

#include "win32/skin/subclass.h"
#include "win32/system/com.h"
#include "win32/system/system_functions.h"

namespace halvorn::win32 {
namespace {

// Our own copies of the identifiers: not every toolchain's import
// libraries carry them.
constexpr GUID kIidAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
constexpr GUID kClsidAccPropServices = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr GUID kIidAccPropServices = {0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
constexpr GUID kLiveSettingProperty = {0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr LONG kLivePolite = 1;
constexpr DWORD kEventLiveRegionChanged = 0x8019;  // Windows 8 and later

constexpr wchar_t kSelectedProp[] = L"HalvornSelectedTab";
// Set on a live label once it carries the annotation.
constexpr wchar_t kAnnotatedProp[] = L"HalvornLiveAnnotated";

using CreateStdAccessibleObjectFn = HRESULT WINAPI(HWND, LONG, REFIID, void**);
using LresultFromObjectFn = LRESULT WINAPI(REFIID, WPARAM, LPUNKNOWN);

// oleacc.dll from the system folder, loaded when a screen reader first asks:
// most runs never need it, and a copy planted beside the program must not
// be the one loaded.
struct Oleacc {
    CreateStdAccessibleObjectFn* createStd = nullptr;
    LresultFromObjectFn* lresultFromObject = nullptr;
};

const Oleacc& oleacc() {
    static const Oleacc loaded = [] {
        Oleacc o;
        const HMODULE module = loadSystemLibrary(L"oleacc.dll");
        o.createStd = functionIn<CreateStdAccessibleObjectFn>(module, "CreateStdAccessibleObject");
        o.lresultFromObject = functionIn<LresultFromObjectFn>(module, "LresultFromObject");
        return o;
    }();
    return loaded;
}

bool isSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// The system's own description of the header button, with the role and
// state of a page tab. Everything else (name, place, focus, default action)
// stays the system's.
class PageTabAccessible final : public IAccessible {
public:
    PageTabAccessible(HWND header, IAccessible* inner) : header_(header), inner_(inner) {}

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, kIidAccessible)) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        // Clients find the window and the children through these; they are
        // the system's. Anything else (IMarshal above all) must not be, or
        // the system's object would be handed out in place of this one.
        if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IEnumVARIANT))
            return inner_->QueryInterface(iid, out);
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&refs_);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return inner_->GetTypeInfoCount(count); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override {
        return inner_->GetTypeInfo(index, lcid, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid,
                                            DISPID* ids) override {
        return inner_->GetIDsOfNames(iid, names, count, lcid, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argError) override {
        return inner_->Invoke(id, iid, lcid, flags, params, result, exception, argError);
    }

    // IAccessible: role and state are ours
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (!isSelf(child)) return inner_->get_accRole(child, role);
        if (!role) return E_POINTER;
        role->vt = VT_I4;
        role->lVal = ROLE_SYSTEM_PAGETAB;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        const HRESULT hr = inner_->get_accState(child, state);
        if (FAILED(hr) || !isSelf(child) || state->vt != VT_I4) return hr;
        // A tab is selected or not; it is never "pressed" like a button.
        state->lVal &= ~(STATE_SYSTEM_PRESSED | STATE_SYSTEM_DEFAULT);
        state->lVal |= STATE_SYSTEM_SELECTABLE;
        if (GetPropW(header_, kSelectedProp)) state->lVal |= STATE_SYSTEM_SELECTED;
        return hr;
    }

    // IAccessible: the rest is the system's
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return inner_->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override { return inner_->get_accChildCount(count); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
        return inner_->get_accChild(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override { return inner_->get_accName(child, name); }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return inner_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
        return inner_->get_accDescription(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override { return inner_->get_accHelp(child, help); }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        return inner_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return inner_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return inner_->get_accFocus(child); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return inner_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return inner_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override { return inner_->accSelect(flags, child); }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
        return inner_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        return inner_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
        return inner_->accHitTest(x, y, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override { return inner_->accDoDefaultAction(child); }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override { return inner_->put_accName(child, name); }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return inner_->put_accValue(child, value);
    }

private:
    ~PageTabAccessible() { inner_->Release(); }

    LONG refs_ = 1;
    HWND header_;
    IAccessible* inner_;
};

LRESULT answerObjectRequest(HWND header, WPARAM wp) {
    const Oleacc& o = oleacc();
    // The answer is marshalled to the asking process: COM must run here.
    if (!o.createStd || !o.lresultFromObject || !com::start()) return 0;
    IAccessible* inner = nullptr;
    if (FAILED(o.createStd(header, OBJID_CLIENT, kIidAccessible, reinterpret_cast<void**>(&inner))) || !inner)
        return 0;
    auto* tab = new PageTabAccessible(header, inner);
    const LRESULT result = o.lresultFromObject(kIidAccessible, wp, static_cast<IAccessible*>(tab));
    tab->Release();
    return result;
}

LRESULT pageTabProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR) {
    switch (msg) {
    case WM_GETOBJECT:
        if (static_cast<DWORD>(lp) == static_cast<DWORD>(OBJID_CLIENT)) {
            if (const LRESULT answer = answerObjectRequest(hwnd, wp)) return answer;
        }
        break;
    case WM_NCDESTROY:
        RemovePropW(hwnd, kSelectedProp);
        break;
    }
    return callNextProcedure(hwnd, msg, wp, lp);
}

template <class F>
void withPropServices(F&& use) {
    IAccPropServices* services = nullptr;
    if (FAILED(com::createInstance(kClsidAccPropServices, kIidAccPropServices, reinterpret_cast<void**>(&services))) ||
        !services)
        return;
    use(*services);
    services->Release();
}

void annotateAsLiveRegion(HWND label) {
    VARIANT polite{};
    polite.vt = VT_I4;
    polite.lVal = kLivePolite;
    withPropServices([&](IAccPropServices& s) {
        s.SetHwndProp(label, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, kLiveSettingProperty, polite);
    });
}

// A property tells whether the label has been annotated. A
// screen reader asks a window for its object before it reads it, so the
// annotation (which needs COM and oleacc) waits for the first such request
// and the runs without a reader never load them.
LRESULT liveRegionProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR) {
    const bool annotated = GetPropW(hwnd, kAnnotatedProp) != nullptr;
    if (msg == WM_GETOBJECT && !annotated) {
        SetPropW(hwnd, kAnnotatedProp, reinterpret_cast<HANDLE>(1));
        annotateAsLiveRegion(hwnd);
        // Asked again from the top, so that whatever the annotation put
        // in front of this window answers this request too.
        return SendMessageW(hwnd, msg, wp, lp);
    }
    if (msg == WM_NCDESTROY) {
        // The annotation outlives the window unless taken back.
        if (annotated) {
            MSAAPROPID props[] = {kLiveSettingProperty};
            withPropServices([&](IAccPropServices& s) {
                s.ClearHwndProps(hwnd, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, props, 1);
            });
        }
        RemovePropW(hwnd, kAnnotatedProp);
    }
    return callNextProcedure(hwnd, msg, wp, lp);
}

// Windows 8 brought live regions; before it, a changed name is the closest
// a screen reader understands. The version comes from RtlGetVersion, which
// does not pretend to be an older Windows as GetVersionEx does.
bool hasLiveRegions() {
    using RtlGetVersionFn = LONG WINAPI(OSVERSIONINFOW*);
    static const bool has = [] {
        auto* getVersion = functionIn<RtlGetVersionFn>(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion");
        OSVERSIONINFOW v{};
        v.dwOSVersionInfoSize = sizeof(v);
        if (!getVersion || getVersion(&v) != 0) return false;
        return v.dwMajorVersion > 6 || (v.dwMajorVersion == 6 && v.dwMinorVersion >= 2);
    }();
    return has;
}

}  // namespace

void announceAsPageTab(HWND header) { addSubclass(header, pageTabProc, 0); }

void setPageTabSelected(HWND header, bool selected) {
    const bool was = GetPropW(header, kSelectedProp) != nullptr;
    if (selected)
        SetPropW(header, kSelectedProp, reinterpret_cast<HANDLE>(1));
    else
        RemovePropW(header, kSelectedProp);
    if (was == selected) return;
    NotifyWinEvent(EVENT_OBJECT_STATECHANGE, header, OBJID_CLIENT, CHILDID_SELF);
    if (selected) NotifyWinEvent(EVENT_OBJECT_SELECTION, header, OBJID_CLIENT, CHILDID_SELF);
}

void markLiveRegion(HWND label) { addSubclass(label, liveRegionProc, 0); }

void announceLiveChange(HWND label) {
    NotifyWinEvent(hasLiveRegions() ? kEventLiveRegionChanged : EVENT_OBJECT_NAMECHANGE, label, OBJID_CLIENT,
                   CHILDID_SELF);
}

}  // namespace halvorn::win32
