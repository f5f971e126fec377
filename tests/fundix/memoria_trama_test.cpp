// memoria_trama_test.cpp - the memory a frame receiver reserves, seen
// through the allocator that quibio's memory files use, and the memory an
// editable-text reader takes for a file that goes on past its size.
//
// A memory file's storage is grown with realloc (quibio's fichmem.cpp);
// fundix takes a text file's buffer with malloc.  This program puts an
// observer in front of both: on Linux it defines realloc and malloc
// itself, which the dynamic linker binds libquibio's and libfundix's calls
// to ahead of the C library's; on Windows it rewrites quibio.dll's import
// of msvcrt's realloc and fundix.dll's of its malloc.  While the test
// thread has it armed, the observer keeps the largest size asked for and
// the sum of all sizes asked for, so that a test sees every reservation
// the receiver makes as the bytes of a frame arrive.  It has a program of
// its own, so that no other test runs under it.  Sanitizer builds put
// their own allocator in front and are not observed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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
using Malloc = void *(__cdecl *)(size_t);
Realloc realloc_de_msvcrt = nullptr;
Malloc malloc_de_msvcrt = nullptr;

void *__cdecl realloc_observado(void *p, size_t n) {
  anota(n);
  return realloc_de_msvcrt(p, n);
}

void *__cdecl malloc_observado(size_t n) {
  anota(n);
  return malloc_de_msvcrt(n);
}

// Points dll's import of msvcrt's funcion at nueva; the function it
// pointed at, or nullptr when there is none.
void *engancha(const char *dll, const char *funcion, void *nueva) {
  auto *base = reinterpret_cast<uint8_t *>(GetModuleHandleA(dll));
  if (base == nullptr) return nullptr;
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
      if (std::strcmp(reinterpret_cast<char *>(nombre->Name), funcion) != 0) continue;
      DWORD antes = 0;
      if (!VirtualProtect(&iat->u1.Function, sizeof iat->u1.Function, PAGE_READWRITE, &antes)) {
        return nullptr;
      }
      void *original = reinterpret_cast<void *>(iat->u1.Function);
      iat->u1.Function = reinterpret_cast<uintptr_t>(nueva);
      VirtualProtect(&iat->u1.Function, sizeof iat->u1.Function, antes, &antes);
      return original;
    }
  }
  return nullptr;
}

// Puts the observer in front of quibio.dll's realloc and fundix.dll's
// malloc (once).
bool pon_observador() {
  static const bool puesto = [] {
    realloc_de_msvcrt = reinterpret_cast<Realloc>(
        engancha("quibio.dll", "realloc", reinterpret_cast<void *>(&realloc_observado)));
    malloc_de_msvcrt = reinterpret_cast<Malloc>(
        engancha("fundix.dll", "malloc", reinterpret_cast<void *>(&malloc_observado)));
    return realloc_de_msvcrt != nullptr && malloc_de_msvcrt != nullptr;
  }();
  return puesto;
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
// glibc's own realloc and malloc, under the names it exports for such
// wrappers.
extern "C" void *__libc_realloc(void *p, size_t n);

extern "C" void *realloc(void *p, size_t n) {
  anota(n);
  return __libc_realloc(p, n);
}

extern "C" void *__libc_malloc(size_t n);

extern "C" void *malloc(size_t n) {
  anota(n);
  return __libc_malloc(n);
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

// A text file that goes on past its size at opening: one that grew by
// 1 MiB after it was opened and, on Linux, /proc/self/pagemap (size 0,
// endless).  Read as an editable-text record it is refused with one
// report, and the largest allocation made while it is read stays within
// its size and two blocks of 64 KiB; the largest also held the size,
// which shows the observer saw the buffer.
// The system's files that say they are empty and never end (Linux:
// /proc/self/pagemap), which a text read must stop at their size.
#if defined(__linux__)
std::vector<const char *> ficheros_sin_fin() {
  return {"/proc/self/pagemap"};
}
#else
std::vector<const char *> ficheros_sin_fin() {
  return {};
}
#endif

TEST(MemoriaDeTexto, UnFicheroSinFinNoSeLeeMasAllaDeSuTamano) {
  if (!pon_observador()) GTEST_SKIP() << "no observer of malloc in this build";
  constexpr uint64_t kBloque = 64 * 1024;
  const std::string creciente = "fundix_memoria_creciente.txt";
  const std::string principio = "# un registro que crece\n" + std::string(5000, '#') + "\n";
  struct Caso {
    const char *que;
    std::string nombre;
    uint64_t tamano;  // the size at opening
  };
  std::vector<Caso> casos = {{"grown by 1 MiB after opening", creciente, principio.size()}};
  for (const char *f : ficheros_sin_fin()) casos.push_back({f, f, 0});
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.que);
    if (c.nombre == creciente) std::ofstream(creciente, std::ios::binary) << principio;
    Vivos antes = vivos();
    CapturaInformes informes;
    const std::u16string nombre = u16(c.nombre);
    lc_fichero *f =
        f_lc_fopen_u(wc(nombre), reinterpret_cast<const qb_wchar *>(u"rt"), "prueba", __LINE__);
    ASSERT_NE(nullptr, f);
    if (c.nombre == creciente) {
      std::ofstream(creciente, std::ios::binary | std::ios::app) << std::string(kMiB, '#');
    }
    vistas = Reservas{};
    arma(true);
    quibsave *ctx = quibsave_registra_texto_editable(f);
    arma(false);
    const Reservas r = vistas;
    EXPECT_TRUE(quibsave_en_error(ctx));
    EXPECT_FALSE(quibsave_libera(&ctx));
    EXPECT_FALSE(lc_fclose_al_final(f));
    EXPECT_EQ(1u, informes.cuantos());
    EXPECT_EQ(describe(antes), describe(vivos()));
    EXPECT_LE(c.tamano, r.mayor) << "the observer did not see the buffer";
    EXPECT_LE(r.mayor, c.tamano + 2 * kBloque)
        << r.mayor << " bytes taken for a file of " << c.tamano << " bytes at opening";
  }
}

}  // namespace
}  // namespace prueba
