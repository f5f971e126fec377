// dllmain.cpp - the DLL entry of zundra.dll: switches off thread notifications
// and does nothing else.  The library has no start-up work of its own.
#ifdef _WIN32
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instancia, DWORD motivo, LPVOID) {
  if (motivo == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instancia);
  }
  return TRUE;
}
#endif
