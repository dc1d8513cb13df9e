#include "win32/skin/subclass.h"

#include <vector>

namespace halvorn::win32 {
namespace {

constexpr wchar_t kChainProp[] = L"HalvornSubclasses";

struct Link {
    SubclassProc proc;
    UINT_PTR data;
};

struct Chain {
    WNDPROC original = nullptr;
    std::vector<Link> links;
    // How many links lie below the one running now: where the next call
    // on this window goes. Saved and put back around each call, so a
    // message sent to the window from inside a link starts at the top.
    size_t below = 0;
    // Messages being handled now: a window destroyed from inside one of
    // them leaves its chain to the outermost, which frees it on return.
    int running = 0;
    bool windowGone = false;
};

Chain* chainOf(HWND hwnd) { return static_cast<Chain*>(GetPropW(hwnd, kChainProp)); }

LRESULT callFrom(Chain& chain, size_t count, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (count == 0) return CallWindowProcW(chain.original, hwnd, msg, wp, lp);
    const size_t saved = chain.below;
    chain.below = count - 1;
    const Link link = chain.links[count - 1];
    const LRESULT result = link.proc(hwnd, msg, wp, lp, link.data);
    chain.below = saved;
    return result;
}

LRESULT CALLBACK chainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Chain* chain = chainOf(hwnd);
    if (!chain) return DefWindowProcW(hwnd, msg, wp, lp);
    ++chain->running;
    const LRESULT result = callFrom(*chain, chain->links.size(), hwnd, msg, wp, lp);
    --chain->running;
    if (msg == WM_NCDESTROY) {
        // Someone else may have chained in front of us since; then their
        // procedure calls ours last, and ours must keep answering.
        if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)) == chainProc)
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(chain->original));
        RemovePropW(hwnd, kChainProp);
        chain->windowGone = true;
    }
    if (chain->windowGone && chain->running == 0) delete chain;
    return result;
}

}  // namespace

bool addSubclass(HWND hwnd, SubclassProc proc, UINT_PTR data) {
    if (!hwnd) return false;
    Chain* chain = chainOf(hwnd);
    if (!chain) {
        chain = new Chain;
        if (!SetPropW(hwnd, kChainProp, chain)) {
            delete chain;
            return false;
        }
        chain->original =
            reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(chainProc)));
    }
    chain->links.push_back(Link{proc, data});
    return true;
}

LRESULT callNextProcedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Chain* chain = chainOf(hwnd);
    if (!chain) return DefWindowProcW(hwnd, msg, wp, lp);
    return callFrom(*chain, chain->below, hwnd, msg, wp, lp);
}

}  // namespace halvorn::win32
