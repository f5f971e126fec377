// memoria_trama_test.cpp - the memory a frame receiver reserves, seen
// through the allocator that quibio's memory files use.
//
// A memory file's storage is grown with realloc (quibio's fichmem.cpp).
// This program puts an observer in front of that realloc: on Linux it
// defines realloc itself, which the dynamic linker binds libquibio's calls
// to ahead of the C library's; on Windows it rewrites quibio.dll's import
// of msvcrt's realloc.  While the test thread has it armed, the observer
// keeps the largest size asked for and the sum of all sizes asked for, so
// that a test sees every reservation the receiver makes as the bytes of a
// frame arrive.  It has a program of its own, so that no other test runs
// under it.  Sanitizer builds put their own realloc in front and are not
// observed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "fundix.h"
#include "quibio.h"
#include "red_prueba.h"
#include "soporte.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MEMORIA_SIN_OBSERVADOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define MEMORIA_SIN_OBSERVADOR 1
#endif
#endif

namespace {

// What the observer saw while it was armed.
struct Reservas {
  uint64_t mayor = 0;    // the largest size asked for
  uint64_t suma = 0;     // all sizes asked for, added up
  uint32_t cuantas = 0;  // the calls seen
};

Reservas vistas;

#if defined(_WIN32)
// The thread whose calls are seen; 0 when the observer is not armed.
DWORD hilo_observado = 0;
bool armado() {
  return hilo_observado != 0 && GetCurrentThreadId() == hilo_observado;
}
void arma(bool si) {
  hilo_observado = si ? GetCurrentThreadId() : 0;
}
#else
thread_local bool armado_aqui = false;
bool armado() {
  return armado_aqui;
}
void arma(bool si) {
  armado_aqui = si;
}
#endif

[[maybe_unused]] void anota(size_t n) {
  if (!armado()) return;
  vistas.mayor = std::max<uint64_t>(vistas.mayor, n);
  vistas.suma += n;
  ++vistas.cuantas;
}

#if defined(_WIN32)
using Realloc = void *(__cdecl *)(void *, size_t);
Realloc realloc_de_msvcrt = nullptr;

void *__cdecl realloc_observado(void *p, size_t n) {
  anota(n);
  return realloc_de_msvcrt(p, n);
}

// Points quibio.dll's import of msvcrt's realloc at realloc_observado.
bool pon_observador() {
  auto *base = reinterpret_cast<uint8_t *>(GetModuleHandleA("quibio.dll"));
  if (base == nullptr) return false;
  auto *dos = reinterpret_cast<IMAGE_DOS_HEADER *>(base);
  auto *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto *imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + dir.VirtualAddress);
       imp->Name != 0; ++imp) {
    if (_stricmp(reinterpret_cast<char *>(base + imp->Name), "msvcrt.dll") != 0) continue;
    auto *nombres = reinterpret_cast<IMAGE_THUNK_DATA *>(base + imp->OriginalFirstThunk);
    auto *iat = reinterpret_cast<IMAGE_THUNK_DATA *>(base + imp->FirstThunk);
    for (; nombres->u1.AddressOfData != 0; ++nombres, ++iat) {
      if (IMAGE_SNAP_BY_ORDINAL(nombres->u1.Ordinal)) continue;
      auto *nombre = reinterpret_cast<IMAGE_IMPORT_BY_NAME *>(base + nombres->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<char *>(nombre->Name), "realloc") != 0) continue;
      DWORD antes = 0;
      if (!VirtualProtect(&iat->u1.Function, sizeof iat->u1.Function, PAGE_READWRITE, &antes)) {
        return false;
      }
      realloc_de_msvcrt = reinterpret_cast<Realloc>(iat->u1.Function);
      iat->u1.Function = reinterpret_cast<uintptr_t>(&realloc_observado);
      VirtualProtect(&iat->u1.Function, sizeof iat->u1.Function, antes, &antes);
      return true;
    }
  }
  return false;
}
#elif !defined(MEMORIA_SIN_OBSERVADOR)
bool pon_observador() {
  return true;
}
#else
bool pon_observador() {
  return false;
}
#endif

}  // namespace

#if !defined(_WIN32) && !defined(MEMORIA_SIN_OBSERVADOR)
// glibc's own realloc, under the name it exports for such wrappers.
extern "C" void *__libc_realloc(void *p, size_t n);

extern "C" void *realloc(void *p, size_t n) {
  anota(n);
  return __libc_realloc(p, n);
}
#endif

namespace prueba {
namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kKiB4 = 4 * 1024;

// A frame header announcing longitud content bytes with the checksum crc.
std::string cabecera(uint32_t longitud, uint32_t crc) {
  std::string h = "QBFM";
  for (uint32_t v : {longitud, crc}) {
    for (int i = 0; i < 4; ++i) h += static_cast<char>(v >> (8 * i));
  }
  return h;
}

// A peer announces a frame and sends some or all of its content, then
// closes.  However much arrives, every reservation stays within
// max(4 KiB, received / 2) of the bytes received (13 bytes of a frame
// announced at the limit hold 4 KiB, not a megabyte), and the reservations
// add up to at most 5 times them and 8 KiB (growth in proportion, not in
// fixed steps, which would copy quadratically).  The largest reservation
// also held all that arrived, which shows the observer saw the storage.
TEST(MemoriaDeTrama, LaReservaSigueALoRecibido) {
  if (!pon_observador()) GTEST_SKIP() << "no observer of realloc in this build";
  struct Caso {
    const char *que;
    uint32_t anunciado;  // the length in the header
    uint32_t enviado;    // content bytes sent before closing
  };
  const Caso casos[] = {
      {"13 bytes of a frame at the limit", FICHSOCK_MAX_LONGITUD, 13},
      {"5 MiB of a frame at the limit", FICHSOCK_MAX_LONGITUD, 5 * kMiB + 7},
      {"40 MiB of a frame at the limit", FICHSOCK_MAX_LONGITUD, 40 * kMiB},
      {"a whole frame of 40 MiB", 40 * kMiB, 40 * kMiB},
      {"a whole frame of 100 bytes", 100, 100},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.que);
    std::string contenido(c.enviado, '\0');
    for (size_t i = 0; i < contenido.size(); ++i) contenido[i] = static_cast<char>(i * 13 + 1);
    const bool entera = c.enviado == c.anunciado;
    const uint32_t crc = quibio_crc32(0, contenido.data(), c.enviado);
    const std::string bytes = cabecera(c.anunciado, crc) + contenido;
    contenido.clear();
    contenido.shrink_to_fit();
    CapturaInformes informes;
    Vivos antes = vivos();
    Conexion k = conecta();
    std::thread emisor([&] {
      envia_crudo(k.b, bytes);
      cierra_socket(k.b);
    });
    vistas = Reservas{};
    arma(true);
    fichmem *recibido = fichsock_lee_fichmem_de_socket(k.sa());
    arma(false);
    emisor.join();
    cierra_socket(k.a);
    const Reservas r = vistas;
    if (entera) {
      EXPECT_TRUE(recibido != nullptr &&
                  std::string(reinterpret_cast<const char *>(fichmem_datos(recibido)),
                              fichmem_longitud(recibido)) == bytes.substr(12));
    } else {
      EXPECT_EQ(nullptr, recibido);
    }
    fichmem_destruye(&recibido);
    EXPECT_EQ(0u, informes.cuantos());
    EXPECT_EQ(describe(antes), describe(vivos()));

    const uint64_t llegado = c.enviado;
    EXPECT_LE(llegado, r.mayor) << "the observer did not see the storage";
    EXPECT_LE(r.mayor, llegado + std::max(kKiB4, llegado / 2))
        << r.mayor << " bytes reserved for " << llegado << " received";
    EXPECT_LE(r.suma, 5 * llegado + 2 * kKiB4)
        << r.cuantas << " reservations add up to " << r.suma << " bytes";
  }
}

}  // namespace
}  // namespace prueba
