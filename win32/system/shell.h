// The few shell functions the program calls. shell32 is a large DLL needed
// only for drops, the folder picker and the known folders, none of them
// before the first paint, so it is loaded at the first call of one of these
// rather than with the program. Each fails as its original does when the
// DLL cannot be loaded.
#pragma once

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

namespace halvorn::win32::shell {

UINT dragQueryFile(HDROP drop, UINT index, wchar_t* path, UINT size);
void dragFinish(HDROP drop);
HRESULT getKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PWSTR* path);
HRESULT createItemFromParsingName(PCWSTR path, IBindCtx* context, REFIID iid, void** item);

}  // namespace halvorn::win32::shell
