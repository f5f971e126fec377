// Probe of zundra.dll's binding of its siblings.  Loads
// <case folder>\zundra.dll by full path (the probe's own folder holds no
// DLL, so nothing is found by the ordinary search), calls exports that
// need fundix2.dll, and checks what happened.  A vectored exception
// handler records a delay-load exception, gives the failed call a stub
// and lets it go on.  Exit code 0 when the case behaves as it must.
//   prueba_carga completo|falta_dll|falta_funcion|contador|plantada|una_vez|hilos
#include <windows.h>
#include <delayimp.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<DWORD> codigo_recibido{0};
char dll_recibida[MAX_PATH];
char funcion_recibida[64];

extern "C" const char *stub_unidad(int) { return "stub"; }

// A function of a module by name, as the caller's function type.
template <class F>
F funcion(HMODULE modulo, const char *nombre) {
  return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(modulo, nombre)));
}

LONG CALLBACK manejador(EXCEPTION_POINTERS *e) {
  DWORD c = e->ExceptionRecord->ExceptionCode;
  if (c != 0xC06D007E && c != 0xC06D007F) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  codigo_recibido = c;
  auto *info = reinterpret_cast<DelayLoadInfo *>(e->ExceptionRecord->ExceptionInformation[0]);
  std::snprintf(dll_recibida, sizeof dll_recibida, "%s", info->szDll);
  if (info->dlp.fImportByName) {
    std::snprintf(funcion_recibida, sizeof funcion_recibida, "%s", info->dlp.szProcName);
  }
  info->pfnCur = reinterpret_cast<FARPROC>(reinterpret_cast<void *>(stub_unidad));
  return EXCEPTION_CONTINUE_EXECUTION;
}

using escribe_acceso_t = void (*)(void *, const char *, uint32_t);
using crea_memoria_t = void *(*)(int16_t);
using texto_memoria_t = const char *(*)(const void *, uint32_t *);
using cierra_t = int16_t (*)(void **);

struct Zundra {
  HMODULE modulo = nullptr;
  escribe_acceso_t escribe_acceso = nullptr;
};

std::string carpeta_probe() {
  char ruta[MAX_PATH];
  GetModuleFileNameA(nullptr, ruta, MAX_PATH);
  std::string r(ruta);
  return r.substr(0, r.find_last_of("\\/") + 1);
}

bool carga(const std::string &caso, Zundra &z) {
  std::string ruta = carpeta_probe() + caso + "\\zundra.dll";
  z.modulo = LoadLibraryExA(ruta.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (z.modulo == nullptr) {
    std::printf("cannot load %s (%lu)\n", ruta.c_str(), GetLastError());
    return false;
  }
  z.escribe_acceso =
      funcion<escribe_acceso_t>(z.modulo, "utilgen_escribe_pragma_acceso_fichero");
  return z.escribe_acceso != nullptr;
}

// Writes one access pragma through a memory writer of the quibtxt.dll
// beside zundra.dll; gives back the text written.
std::string escribe_pragma(const std::string &caso, Zundra &z) {
  std::string ruta = carpeta_probe() + caso + "\\quibtxt.dll";
  HMODULE txt = LoadLibraryExA(ruta.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  auto crea = funcion<crea_memoria_t>(txt, "ctxt_crea_en_memoria");
  auto texto = funcion<texto_memoria_t>(txt, "ctxt_texto_memoria");
  auto cierra = funcion<cierra_t>(txt, "ctxt_cierra");
  if (crea == nullptr || texto == nullptr || cierra == nullptr) {
    std::printf("cannot use %s (%lu)\n", ruta.c_str(), GetLastError());
    std::exit(1);
  }
  void *h = crea(0);
  z.escribe_acceso(h, "f.dat", 1);
  const char *escrito = texto(h, nullptr);
  std::string r = escrito != nullptr ? escrito : "";
  cierra(&h);
  return r;
}

// The number of references held on a loaded module, found by releasing
// them one by one (the module is gone afterwards).
int referencias(const char *nombre) {
  int n = 0;
  HMODULE m;
  while ((m = GetModuleHandleA(nombre)) != nullptr && n < 100) {
    FreeLibrary(m);
    ++n;
  }
  return n;
}

int falla(const char *que) {
  std::printf("FAILED: %s (code 0x%08lx, dll '%s', function '%s')\n", que,
              static_cast<unsigned long>(codigo_recibido.load()), dll_recibida, funcion_recibida);
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  std::string caso = argv[1];
  AddVectoredExceptionHandler(1, manejador);
  Zundra z;

  if (caso == "completo") {
    if (GetModuleHandleA("fundix2.dll") != nullptr) return falla("fundix2 loaded before use");
    if (!carga("completo", z)) return falla("load");
    if (GetModuleHandleA("fundix2.dll") != nullptr) return falla("sibling loaded with zundra");
    std::string t = escribe_pragma("completo", z);
    if (codigo_recibido != 0) return falla("unexpected exception");
    if (GetModuleHandleA("fundix2.dll") == nullptr) return falla("fundix2 not bound");
    if (t.find("acceso_fichero") == std::string::npos) return falla(t.c_str());
  } else if (caso == "falta_dll") {
    if (!carga("falta_dll", z)) return falla("load");
    escribe_pragma("falta_dll", z);
    if (codigo_recibido != 0xC06D007E) return falla("expected 0xC06D007E");
    std::string dll = dll_recibida;
    if (dll.size() < 12 || dll.substr(dll.size() - 12) != "\\fundix2.dll") return falla("wrong dll");
  } else if (caso == "falta_funcion") {
    if (!carga("falta_funcion", z)) return falla("load");
    escribe_pragma("falta_funcion", z);
    if (codigo_recibido != 0xC06D007F) return falla("expected 0xC06D007F");
    if (std::strcmp(funcion_recibida, "subred_nombre_unidad") != 0) return falla("wrong name");
  } else if (caso == "plantada") {
    // The current folder holds a fundix2.dll; zundra's folder has none.
    // The planted DLL must not be used: the missing DLL is reported.
    SetCurrentDirectoryA((carpeta_probe() + "plantada").c_str());
    if (!carga("falta_dll", z)) return falla("load");
    escribe_pragma("falta_dll", z);
    if (codigo_recibido != 0xC06D007E) return falla("planted DLL was picked up");
  } else if (caso == "contador" || caso == "una_vez") {
    // Every call asks for the unit name once; the sibling is loaded once.
    if (!carga("contador", z)) return falla("load");
    for (int i = 0; i < 5; ++i) {
      std::string t = escribe_pragma("contador", z);
      if (t.find("unidad_contada") == std::string::npos) return falla(t.c_str());
    }
    auto llamadas = funcion<long (*)()>(GetModuleHandleA("fundix2.dll"), "fundix2_llamadas");
    if (llamadas == nullptr || llamadas() != 5) return falla("unit name not asked once per call");
    if (caso == "una_vez" && referencias("fundix2.dll") != 1) {
      return falla("sibling bound more than once");
    }
  } else if (caso == "hilos") {
    // Two threads bind the same sibling for the first time at once.
    if (!carga("contador", z)) return falla("load");
    std::atomic<int> listos{0};
    std::atomic<int> bien{0};
    std::vector<std::thread> hilos;
    for (int i = 0; i < 2; ++i) {
      hilos.emplace_back([&] {
        ++listos;
        while (listos < 2) {
        }
        if (escribe_pragma("contador", z).find("unidad_contada") != std::string::npos) ++bien;
      });
    }
    for (auto &h : hilos) h.join();
    if (bien != 2 || codigo_recibido != 0) return falla("concurrent first binding");
    if (referencias("fundix2.dll") != 1) return falla("more than one reference survived");
  } else {
    return 2;
  }
  std::printf("%s: ok\n", caso.c_str());
  return 0;
}
