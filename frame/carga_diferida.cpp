// carga_diferida.cpp - where delay-loaded siblings are looked for (Windows only).
//
// The toolchain's delay-load helper binds each sibling DLL on the first
// call that needs it.  Left alone it would call LoadLibrary with the bare
// file name, which searches the executable's folder, the system folders,
// the current folder and PATH, but not the folder of zundra.dll: a
// generator that loads zundra.dll by full path from elsewhere would not
// find the siblings, and a planted DLL in the current folder could be
// picked up.  This notification hook loads each sibling from zundra.dll's
// own folder instead.  When it is not there, the search goes on only in
// the executable's folder and System32, by full path; when it is found
// nowhere, the helper is left to try the full path in zundra's folder,
// which fails and raises the missing-DLL exception 0xC06D007E (its
// DelayLoadInfo names that path), so the unsafe plain search never runs.
// A missing function is left to the helper, which raises 0xC06D007F.
#ifdef _WIN32
#include <windows.h>
#include <delayimp.h>

#include <mutex>
#include <set>
#include <string>

namespace {

// The folder of a module (nullptr: the executable), with its final
// backslash; empty when it cannot be told.
std::wstring carpeta_de_modulo(HMODULE modulo) {
  std::wstring ruta(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(modulo, ruta.data(), static_cast<DWORD>(ruta.size()));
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

std::wstring carpeta_de_zundra() {
  HMODULE propio = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&carpeta_de_modulo), &propio)) {
    return {};
  }
  return carpeta_de_modulo(propio);
}

std::wstring carpeta_de_sistema() {
  wchar_t ruta[MAX_PATH];
  UINT n = GetSystemDirectoryW(ruta, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) {
    return {};
  }
  return std::wstring(ruta, n) + L"\\";
}

// A narrow copy of ruta that lives for the process (one per sibling, so
// the set stays as small as the sibling list).
const char *ruta_fija(const std::wstring &ruta) {
  static std::mutex cerrojo;
  static std::set<std::string> rutas;
  int n = WideCharToMultiByte(CP_ACP, 0, ruta.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string estrecha(n > 0 ? n - 1 : 0, '\0');
  if (n > 0) {
    WideCharToMultiByte(CP_ACP, 0, ruta.c_str(), -1, estrecha.data(), n, nullptr, nullptr);
  }
  std::lock_guard<std::mutex> g(cerrojo);
  return rutas.insert(estrecha).first->c_str();
}

FARPROC WINAPI notificacion_carga(unsigned aviso, PDelayLoadInfo info) {
  if (aviso != dliNotePreLoadLibrary || info == nullptr || info->szDll == nullptr) {
    return nullptr;
  }
  std::wstring nombre;
  for (const char *c = info->szDll; *c != '\0'; ++c) {
    nombre.push_back(static_cast<unsigned char>(*c));
  }
  // Only full paths are given to the loader, so no search list (which
  // would hold the current folder) is ever walked for a sibling.
  HMODULE modulo = nullptr;
  for (const std::wstring &carpeta :
       {carpeta_de_zundra(), carpeta_de_modulo(nullptr), carpeta_de_sistema()}) {
    if (!carpeta.empty()) {
      modulo = LoadLibraryExW((carpeta + nombre).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
      if (modulo != nullptr) {
        break;
      }
    }
  }
  if (modulo == nullptr) {
    // Found nowhere safe: point the helper's own attempt at the full path
    // in zundra's folder, so that it fails there and raises the missing-DLL
    // exception, instead of searching by the bare name.
    info->szDll = ruta_fija(carpeta_de_zundra() + nombre);
  }
  return reinterpret_cast<FARPROC>(modulo);
}

}  // namespace

// Declared with C linkage by delayimp.h.
PfnDliHook __pfnDliNotifyHook2 = notificacion_carga;
#endif
