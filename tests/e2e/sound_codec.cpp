// A stand-in for one of the sound library's codecs (mssmp3.asi and the
// like): a DLL whose version resource names the library's maker, as the
// real ones do. The health check reads only that resource; nothing here
// ever runs.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
