// Where delay-loaded siblings are looked for (Windows only).
//
// The toolchain's delay-load helper binds each sibling DLL on the first
// call that needs it.  Left alone it would call LoadLibrary with the bare
// file name, which searches the executable's folder, the system folders,
// the current folder and PATH, but not the folder of zundra.dll: a
// generator that loads zundra.dll by full path from elsewhere would not
// find the siblings, and a planted DLL in the current folder could be
// picked up.  This notification hook loads each sibling from zundra.dll's
// own folder instead.  When it is not there, the search goes on only in
// the safe places (the application folder and System32); when it is found
// nowhere, the hook raises the helper's own exception for a missing DLL
// (0xC06D007E, with the DelayLoadInfo as its argument), so the unsafe
// plain search never runs.  A missing function is left to the helper,
// which raises 0xC06D007F.
#ifdef _WIN32
#include <windows.h>
#include <delayimp.h>

#include <string>

namespace {

// The folder of the module that holds this code, with its final backslash.
std::wstring carpeta_de_zundra() {
  HMODULE propio = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&carpeta_de_zundra), &propio)) {
    return {};
  }
  std::wstring ruta(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(propio, ruta.data(), static_cast<DWORD>(ruta.size()));
    if (n == 0) {
      return {};
    }
    if (n < ruta.size()) {
      ruta.resize(n);
      break;
    }
    ruta.resize(ruta.size() * 2);
  }
  size_t corte = ruta.find_last_of(L"\\/");
  return corte == std::wstring::npos ? std::wstring() : ruta.substr(0, corte + 1);
}

FARPROC WINAPI notificacion_carga(unsigned aviso, PDelayLoadInfo info) {
  if (aviso != dliNotePreLoadLibrary || info == nullptr || info->szDll == nullptr) {
    return nullptr;
  }
  std::wstring nombre;
  for (const char *c = info->szDll; *c != '\0'; ++c) {
    nombre.push_back(static_cast<unsigned char>(*c));
  }
  HMODULE modulo = nullptr;
  std::wstring carpeta = carpeta_de_zundra();
  if (!carpeta.empty()) {
    modulo = LoadLibraryExW((carpeta + nombre).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
  if (modulo == nullptr) {
    modulo = LoadLibraryExW(nombre.c_str(), nullptr,
                            LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
  if (modulo == nullptr) {
    info->dwLastError = GetLastError();
    ULONG_PTR argumento = reinterpret_cast<ULONG_PTR>(info);
    RaiseException(VcppException(ERROR_SEVERITY_ERROR, ERROR_MOD_NOT_FOUND), 0, 1, &argumento);
  }
  return reinterpret_cast<FARPROC>(modulo);
}

}  // namespace

// Declared with C linkage by delayimp.h.
PfnDliHook __pfnDliNotifyHook2 = notificacion_carga;
#endif
