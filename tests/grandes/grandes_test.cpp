// grandes_test.cpp - large inputs: a 64 MiB literal through the splitter
// and the lines function, a literal too long for a string, a list of 1,000,000 includes, a 100 MiB
// record through a binary file and a memory file, and memory files over a socket at the frame limit
// and beyond it.  Each works, or is refused with a clear report, within a stated bound of memory.
//
// On Linux each case runs in a child process of its own (fork), which
// reports the growth of its peak resident memory (ru_maxrss against the
// resident size at its start); the bound is stated per case as a multiple
// of the input.  Sanitizer builds keep freed memory in quarantine and
// shadow every byte, so there only the results are checked.  Under wine
// the inputs are smaller (a 32-bit process, and wine is slower) and only
// the results are checked; the frame at the limit runs natively only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "fundix.h"
#include "hijos.h"
#include "quibio.h"
#include "quibstr.h"
#include "red_prueba.h"
#include "registro_prueba.h"
#include "soporte.h"
#include "tablix.h"
#include "verbix.h"
#include "zundra.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define GRANDES_SIN_MEDIDA 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define GRANDES_SIN_MEDIDA 1
#endif
#endif

namespace prueba {
namespace {

constexpr uint64_t kMiB = 1024 * 1024;

#if defined(_WIN32)
constexpr uint64_t kLiteral = 16 * kMiB;
constexpr uint32_t kIncludes = 250000;
constexpr uint64_t kRegistro = 32 * kMiB;
#else
constexpr uint64_t kLiteral = 64 * kMiB;
constexpr uint32_t kIncludes = 1000000;
constexpr uint64_t kRegistro = 100 * kMiB;
#endif

// What a case gave: "" when it worked, else what went wrong; and the
// growth of its peak resident memory, in MiB (0 where not measured).
struct Resultado {
  std::string error;
  uint64_t crecimiento_mib = 0;
};

#if defined(_WIN32) || defined(GRANDES_SIN_MEDIDA)
constexpr bool kSeMide = false;
Resultado ejecuta(const std::function<std::string()> &caso) {
  return {caso(), 0};
}
#else
constexpr bool kSeMide = true;

uint64_t residente_kib() {
  FILE *f = std::fopen("/proc/self/status", "r");
  char linea[256];
  uint64_t kib = 0;
  while (f != nullptr && std::fgets(linea, sizeof linea, f) != nullptr) {
    if (std::sscanf(linea, "VmRSS: %lu kB", &kib) == 1) break;
  }
  if (f != nullptr) std::fclose(f);
  return kib;
}

// Runs caso in a child process and measures it there.
Resultado ejecuta(const std::function<std::string()> &caso) {
  int tubo[2];
  if (pipe(tubo) != 0) return {"pipe", 0};
  pid_t hijo = bifurca();
  if (hijo == 0) {
    close(tubo[0]);
    uint64_t inicio = residente_kib();
    std::string error = caso();
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    uint64_t pico = static_cast<uint64_t>(uso.ru_maxrss);
    std::string salida = std::to_string(pico > inicio ? (pico - inicio) / 1024 : 0) + " " + error;
    ssize_t escrito = write(tubo[1], salida.data(), salida.size());
    _exit(escrito == static_cast<ssize_t>(salida.size()) ? 0 : 1);
  }
  close(tubo[1]);
  std::string salida;
  char b[512];
  ssize_t n;
  while ((n = read(tubo[0], b, sizeof b)) > 0) salida.append(b, static_cast<size_t>(n));
  close(tubo[0]);
  int estado = 0;
  waitpid(hijo, &estado, 0);
  if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) {
    return {"the child process ended abnormally (status " + std::to_string(estado) + ")", 0};
  }
  size_t blanco = salida.find(' ');
  return {salida.substr(blanco + 1), std::stoull(salida.substr(0, blanco))};
}
#endif

// Checks a case's result and its memory against limite_mib.
void espera_bien(const Resultado &r, uint64_t limite_mib) {
  EXPECT_EQ("", r.error);
  if (kSeMide) {
    EXPECT_LE(r.crecimiento_mib, limite_mib)
        << "peak memory grew by " << r.crecimiento_mib << " MiB";
    std::printf("peak memory growth %lu MiB (bound %lu MiB)\n",
                static_cast<unsigned long>(r.crecimiento_mib),
                static_cast<unsigned long>(limite_mib));
  }
}

// A text of n bytes of printable ASCII without quotes or backslashes (so
// that the narrow primitive writes it as it is), lines of 100 bytes when
// con_saltos.
std::string texto_de(uint64_t n, bool con_saltos) {
  std::string t(n, ' ');
  for (uint64_t i = 0; i < n; ++i) {
    t[i] = con_saltos && i % 100 == 99 ? '\n' : static_cast<char>('a' + (i * 7 + i / 97) % 26);
  }
  return t;
}

// ---- literals -------------------------------------------------------------

TEST(Grandes, LiteralPorElDivisor) {
  // The input, the interior's copy and the result (the interior plus 4
  // bytes a piece), with room for the result's growth.
  espera_bien(
      ejecuta([] {
        std::string interior = texto_de(kLiteral, false);
        std::string entrada = "\"" + interior + "\"";
        char *r =
            utilgen_cadena_entrecomillada_para_generacion_codigo(entrada.c_str(), "  ", FALSO);
        if (r == nullptr) return std::string("NULL result");
        // Walk the result: "<piece>" lines joined by LF and two blanks.
        const char *p = r;
        std::string error;
        for (uint64_t i = 0; i < kLiteral && error.empty(); i += 80) {
          uint64_t n = std::min<uint64_t>(80, kLiteral - i);
          if (i > 0 && std::strncmp(p, "\n  ", 3) != 0) error = "joiner";
          if (i > 0) p += 3;
          if (*p != '"' || std::memcmp(p + 1, interior.data() + i, n) != 0 || p[n + 1] != '"') {
            error = "piece at " + std::to_string(i);
          }
          p += n + 2;
        }
        if (error.empty() && *p != '\0') error = "text after the last piece";
        quibstr_destruye(&r);
        return error;
      }),
      kLiteral * 5 / kMiB);
}

TEST(Grandes, LiteralPorLaFuncionDeLineas) {
  // Many lines: the text, its lines as owned strings, and the result.
  espera_bien(ejecuta([] {
                std::string texto = texto_de(kLiteral, true);
                char *r = utilgen_dame_lineas_entrecomilladas_para_generacion_codigo(
                    texto.c_str(), "\t", FALSO, FALSO);
                if (r == nullptr) return std::string("NULL result");
                // Line k of 99 letters comes back as "<99 letters>\n" and a
                // quote, the lines after the first led by LF and a tab.
                std::string error;
                const char *p = r;
                for (uint64_t i = 0; i < kLiteral && error.empty(); i += 100) {
                  uint64_t n = std::min<uint64_t>(99, kLiteral - i);
                  bool ultima = i + 100 >= kLiteral;
                  if (i > 0 && std::strncmp(p, "\n\t", 2) != 0) error = "joiner";
                  if (i > 0) p += 2;
                  if (*p != '"' || std::memcmp(p + 1, texto.data() + i, n) != 0) {
                    error = "line at " + std::to_string(i);
                  }
                  p += n + 1;
                  if (!ultima && std::strncmp(p, "\\n", 2) == 0) p += 2;
                  if (*p++ != '"') error = "end of line at " + std::to_string(i);
                }
                if (error.empty() && *p != '\0') error = "text after the last line";
                quibstr_destruye(&r);
                return error;
              }),
              kLiteral * 5 / kMiB);
}

TEST(Grandes, LiteralAnchoDeUnaLinea) {
  // One wide line: the text, its one piece, its UTF-16 form (twice the
  // bytes) and the literal: at most 7 times the text.
  espera_bien(ejecuta([] {
                std::string texto = texto_de(kLiteral, false);
                char *r = utilgen_dame_lineas_entrecomilladas_para_generacion_codigo(
                    texto.c_str(), "", FALSO, CIERTO);
                std::string error;
                if (r == nullptr) return std::string("NULL result");
                if (std::strncmp(r, "L\"", 2) != 0 ||
                    std::memcmp(r + 2, texto.data(), texto.size()) != 0 ||
                    std::strcmp(r + 2 + texto.size(), "\"") != 0) {
                  error = "not the literal of the line";
                }
                quibstr_destruye(&r);
                return error;
              }),
              kLiteral * 7 / kMiB);
}

#if !defined(_WIN32)
// A literal longer than a string may hold (512 MiB of control bytes, each
// a four-byte escape) is refused whole: NULL and one report, never a part.
TEST(Grandes, LiteralDemasiadoLargoDaNulo) {
  espera_bien(ejecuta([] {
                const std::string texto(512 * kMiB, '\x01');
                CapturaInformes informes;
                char *r = utilagco_dame_cadena_entrecomillada(texto.c_str());
                std::string error;
                if (r != nullptr) error = "a result of " + std::to_string(std::strlen(r));
                if (informes.cuantos() != 1 || informes.informes()[0].ubicacion != "quibstr") {
                  error += " reports: " + std::to_string(informes.cuantos());
                }
                quibstr_destruye_opcional(&r);
                return error;
              }),
              512 + 64);
}
#endif

// ---- includes -----------------------------------------------------------

TEST(Grandes, MillonDeIncludes) {
  // Three lists of the entries (the caller's, the sorted copy, the
  // arrangement) and the text written: at most 400 bytes an entry.
  espera_bien(ejecuta([] {
                // kIncludes distinct names in a scrambled order (7919 is prime
                // to kIncludes), every tenth also in capitals: kIncludes * 1.1
                // entries, each name written once, in the form that sorts
                // first (the capitals).
                std::vector<bool> capitales(kIncludes);
                ArrCADENA *l = arr_CreaCADENA(0);
                char nombre[32];
                for (uint32_t i = 0; i < kIncludes; ++i) {
                  uint32_t k = static_cast<uint32_t>((uint64_t{i} * 7919u) % kIncludes);
                  std::snprintf(nombre, sizeof nombre, "f%07u", k);
                  utilgen_anyade_include(l, nombre, "h");
                  if (i % 10 == 9) {
                    std::snprintf(nombre, sizeof nombre, "F%07u", k);
                    utilgen_anyade_include(l, nombre, "h");
                    capitales[k] = true;
                  }
                }
                utilgen_anyade_include(l, "propio", "c");
                utilgen_anyade_include(l, "propio", "h");
                ctxt_escritor *h = ctxt_crea_en_memoria(FALSO);
                utilgen_escribe_includes2(l, "propio", "h", h);
                uint32_t longitud = 0;
                const char *texto = ctxt_texto_memoria(h, &longitud);
                // The own entries first, then the others sorted, each once.
                std::string error;
                const char *p = texto;
                auto linea = [&](const char *esperada) {
                  char l2[64];
                  int n = std::snprintf(l2, sizeof l2, "#include \"%s\"\n", esperada);
                  if (error.empty() && std::strncmp(p, l2, static_cast<size_t>(n)) != 0) {
                    error = std::string("expected ") + esperada + " at byte " +
                            std::to_string(p - texto);
                  }
                  p += n;
                };
                linea("propio.h");
                linea("propio.c");
                for (uint32_t k = 0; k < kIncludes && error.empty(); ++k) {
                  std::snprintf(nombre, sizeof nombre, "%c%07u.h", capitales[k] ? 'F' : 'f', k);
                  linea(nombre);
                }
                if (error.empty() && p != texto + longitud) error = "text after the last entry";
                ctxt_cierra(&h);
                arr_DestruyeCADENA(&l);
                return error;
              }),
              static_cast<uint64_t>(kIncludes) * 400 / kMiB);
}

// ---- records --------------------------------------------------------------

// A record of one large byte block (and a few small fields).
struct RegistroGrande {
  std::vector<unsigned char> bloque;
  Registro r;
  explicit RegistroGrande(uint64_t n) : bloque(n) {
    for (uint64_t i = 0; i < n; ++i) bloque[i] = static_cast<unsigned char>(i * 31 + (i >> 20));
    r.i32 = 42;
    r.cadena = const_cast<char *>("grande");
    r.bloque = bloque.data();
    r.num_bloque = static_cast<uint32_t>(n);
  }
  std::string compara(void *leido) const {
    if (leido == nullptr) return "nothing read";
    Registro *l = static_cast<Registro *>(leido);
    std::string error;
    if (l->i32 != 42 || l->num_bloque != bloque.size() ||
        std::memcmp(l->bloque, bloque.data(), bloque.size()) != 0) {
      error = "the record read differs";
    }
    delete l;
    return error;
  }
};

TEST(Grandes, RegistroPorFicheroBinario) {
  // The caller's block and the encoding built in memory; on reading, the
  // encoding and the block read: at most 5 times the record.
  espera_bien(ejecuta([] {
                CapturaInformes informes;
                RegistroGrande g(kRegistro);
                const char *nombre = "grandes_registro.bin";
                fistruct_nousar_graba(&g.r, nombre, graba_registro);
                std::string error = g.compara(fistruct_nousar_lee(nombre, CIERTO, lee_registro));
                std::remove(nombre);
                if (informes.cuantos() != 0)
                  error += " reports: " + informes.informes()[0].expresion;
                return error;
              }),
              kRegistro * 5 / kMiB);
}

TEST(Grandes, RegistroPorFicheroDeMemoria) {
  // The caller's block, the memory file, the encoding of the checksum's
  // own memory file being built beside it: at most 5 times the record.
  espera_bien(
      ejecuta([] {
        CapturaInformes informes;
        RegistroGrande g(kRegistro);
        fichmem *fm = fistruct_nousar_graba_fichmem(&g.r, graba_registro);
        if (fm == nullptr) return std::string("no memory file");
        std::string error = g.compara(fistruct_nousar_lee_fichmem(fm, lee_registro));
        if (fistruct_nousar_calcula_crc32(&g.r, graba_registro) != fichmem_calcula_crc32(fm)) {
          error += " checksum";
        }
        fichmem_destruye(&fm);
        if (informes.cuantos() != 0) error += " reports: " + informes.informes()[0].expresion;
        return error;
      }),
      kRegistro * 5 / kMiB);
}

// ---- frames ---------------------------------------------------------------

#if !defined(_WIN32)
// A memory file of n bytes of a pattern, written in 1 MiB pieces.
fichmem *fichmem_de_patron(uint64_t n) {
  fichmem *fm = fichmem_crea();
  std::vector<unsigned char> trozo(kMiB);
  for (uint64_t hecho = 0; hecho < n;) {
    uint64_t k = std::min<uint64_t>(kMiB, n - hecho);
    for (uint64_t i = 0; i < k; ++i) trozo[i] = static_cast<unsigned char>((hecho + i) * 13);
    if (fichmem_escribe(fm, trozo.data(), static_cast<uint32_t>(k)) != CIERTO) break;
    hecho += k;
  }
  return fm;
}

TEST(Grandes, TramaEnElLimite) {
  // The memory file sent and the one received.
  espera_bien(ejecuta([] {
                fichmem *fm = fichmem_de_patron(FICHSOCK_MAX_LONGITUD);
                if (fichmem_longitud(fm) != FICHSOCK_MAX_LONGITUD) return std::string("setup");
                Conexion k = conecta();
                fichmem *recibido = nullptr;
                std::thread lector([&] { recibido = fichsock_lee_fichmem_de_socket(k.sa()); });
                qb_logico enviado = fichsock_graba_a_socket(fm, k.sb());
                lector.join();
                std::string error;
                if (enviado != CIERTO) error = "not sent";
                if (recibido == nullptr || fichmem_sonIguales(fm, recibido) != CIERTO) {
                  error += " not received whole";
                }
                fichmem_destruye(&recibido);
                fichmem_destruye(&fm);
                cierra_socket(k.a);
                cierra_socket(k.b);
                return error;
              }),
              FICHSOCK_MAX_LONGITUD * 2 / kMiB + 64);
}

TEST(Grandes, TramaMayorQueElLimiteNoSeEnvia) {
  // The memory file itself; nothing is sent, so nothing is received.
  espera_bien(ejecuta([] {
                CapturaInformes informes;
                fichmem *fm = fichmem_de_patron(uint64_t{FICHSOCK_MAX_LONGITUD} + 1);
                if (fichmem_longitud(fm) != FICHSOCK_MAX_LONGITUD + 1) return std::string("setup");
                Conexion k = conecta();
                qb_logico enviado = fichsock_graba_a_socket(fm, k.sb());
                fichmem_destruye(&fm);
                cierra_socket(k.b);
                fichmem *recibido = fichsock_lee_fichmem_de_socket(k.sa());
                cierra_socket(k.a);
                std::string error;
                if (enviado != FALSO) error = "sent";
                if (recibido != nullptr) error += " received";
                if (informes.cuantos() != 1 || informes.informes()[0].expresion.find(
                                                   "FICHSOCK_MAX_LONGITUD") == std::string::npos) {
                  error += " not reported as too long";
                }
                return error;
              }),
              FICHSOCK_MAX_LONGITUD / kMiB + 64);
}
#endif

// A frame header announcing len content bytes (the checksum is not
// reached).
std::string cabecera(uint32_t len) {
  std::string h = "QBFM";
  for (int i = 0; i < 4; ++i) h += static_cast<char>((len >> (8 * i)) & 0xFF);
  h += std::string(4, '\0');
  return h;
}

TEST(Grandes, UnaLongitudAnunciadaNoReservaMemoria) {
  struct Caso {
    const char *nombre;
    uint32_t anunciado;
    uint64_t enviado;  // content bytes sent before closing
  };
  const Caso casos[] = {
      {"over the limit", FICHSOCK_MAX_LONGITUD + 1, 0},
      {"the largest length", UINT32_MAX, 4096},
      {"at the limit, cut after 3 MiB", FICHSOCK_MAX_LONGITUD, 3 * kMiB},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nombre);
    // Only what arrived, and what the receiver may reserve ahead of it
    // (max(4 KiB, received / 2): at most 1.5 MiB at these sizes).
    espera_bien(ejecuta([&c] {
                  Vivos antes = vivos();
                  Conexion k = conecta();
                  std::thread emisor([&] {
                    envia_crudo(k.b, cabecera(c.anunciado) + std::string(c.enviado, 'x'));
                    cierra_socket(k.b);
                  });
                  fichmem *recibido = fichsock_lee_fichmem_de_socket(k.sa());
                  // A length refused at the header leaves the rest unread;
                  // closing this end resets the connection, which ends the
                  // send however much of it the buffers took.
                  cierra_socket(k.a);
                  emisor.join();
                  std::string error;
                  if (recibido != nullptr) error = "a memory file came back";
                  fichmem_destruye(&recibido);
                  if (!(vivos() == antes)) error += " left " + describe(vivos());
                  return error;
                }),
                c.enviado * 2 / kMiB + 16);
  }
}

// ---- a text record the size of the 32-bit limit ------------------------

// An editable text file of exactly n bytes: one string field of 'a's.
void texto_de_tamano(const char *nombre, uint64_t n) {
  std::FILE *f = std::fopen(nombre, "wb");
  std::string bloque(1 << 20, 'a');
  std::fputs("t = \"", f);
  uint64_t resto = n - 7;
  while (resto > 0) {
    size_t trozo = resto < bloque.size() ? static_cast<size_t>(resto) : bloque.size();
    std::fwrite(bloque.data(), 1, trozo, f);
    resto -= trozo;
  }
  std::fputs("\"\n", f);
  std::fclose(f);
}

void *lee_t(quibsave *c) {
  char *t = nullptr;
  quibsave_cadena(c, "t", &t);
  return t;
}

#if defined(_WIN32)
// Takes the process's free address space in reservations of 16 MiB and
// gives back one run of them, of at least extra bytes: what a 32-bit
// process with no more room looks like.  Memory is not committed; the
// reservations end with the object.
class Limite {
 public:
  explicit Limite(uint64_t extra) {
    const size_t trozo = 16 << 20;
    while (void *p = VirtualAlloc(nullptr, trozo, MEM_RESERVE, PAGE_NOACCESS)) {
      trozos_.push_back(static_cast<char *>(p));
    }
    std::sort(trozos_.begin(), trozos_.end());
    const size_t hacen_falta = static_cast<size_t>((extra + trozo - 1) / trozo);
    for (size_t i = 0, seguidos = 1; i + 1 < trozos_.size(); ++i) {
      seguidos = trozos_[i + 1] == trozos_[i] + trozo ? seguidos + 1 : 1;
      if (seguidos == hacen_falta) {
        for (size_t k = i + 2 - hacen_falta; k <= i + 1; ++k) {
          VirtualFree(trozos_[k], 0, MEM_RELEASE);
          trozos_[k] = nullptr;
        }
        return;
      }
    }
    libera();  // no run long enough: no limit
  }
  ~Limite() { libera(); }
  Limite(const Limite &) = delete;
  Limite &operator=(const Limite &) = delete;

 private:
  void libera() {
    for (char *p : trozos_) {
      if (p != nullptr) VirtualFree(p, 0, MEM_RELEASE);
    }
    trozos_.clear();
  }
  std::vector<char *> trozos_;
};
#elif !defined(GRANDES_SIN_MEDIDA)
// Limits this process's address space to what it uses now plus extra
// (the case runs in a child process of its own).
class Limite {
 public:
  explicit Limite(uint64_t extra) {
    FILE *f = std::fopen("/proc/self/status", "r");
    char linea[256];
    unsigned long kib = 0;
    while (f != nullptr && std::fgets(linea, sizeof linea, f) != nullptr) {
      if (std::sscanf(linea, "VmSize: %lu kB", &kib) == 1) break;
    }
    if (f != nullptr) std::fclose(f);
    rlimit l{};
    l.rlim_cur = l.rlim_max = kib * 1024ull + extra;
    setrlimit(RLIMIT_AS, &l);
  }
};
#else
// Sanitizers reserve their shadow memory: no limit there.
class Limite {
 public:
  explicit Limite(uint64_t) {}
};
#endif

constexpr uint64_t kTexto = 256 * kMiB + 153;

// The limit under which the text is read whole.  A 64-bit Windows process
// is not short of address space, and 64-bit wine does not place large
// blocks in a hole left this way: there the read is checked without it.
#if defined(_WIN64)
std::optional<Limite> limite_de_lectura(uint64_t) {
  return std::nullopt;
}
#else
std::optional<Limite> limite_de_lectura(uint64_t extra) {
  return std::optional<Limite>(std::in_place, extra);
}
#endif

// 256 MiB and 153 bytes of text: the read takes one buffer of the file's
// size, so it fits in an address space with room for the buffer, the
// string read and a quarter more (natively under a limit of the address
// space, under wine in one hole left in it, as a 32-bit process that
// has no more room); doubling past 256 MiB would not fit.
TEST(Grandes, RegistroDeTextoEnUnaSolaReserva) {
  espera_bien(ejecuta([] {
                const char *nombre = "grandes_texto.txt";
                texto_de_tamano(nombre, kTexto);
                [[maybe_unused]] std::optional<Limite> limite = limite_de_lectura(kTexto * 9 / 4);
                CapturaInformes informes;
                char *t = static_cast<char *>(fistruct_nousar_lee_texto_editable(nombre, lee_t));
                std::remove(nombre);
                std::string error;
                if (t == nullptr || std::strlen(t) != kTexto - 7) error = "not read whole";
                if (t != nullptr) quibstr_destruye(&t);
                if (informes.cuantos() != 0) error += " reports: " + informes.expresiones()[0];
                return error;
              }),
              kTexto * 3 / kMiB);
}

#if !defined(GRANDES_SIN_MEDIDA)
// When even that buffer cannot be had, the report says so, with its size.
TEST(Grandes, SinMemoriaParaElTextoSeDiceConSuTamano) {
  espera_bien(ejecuta([] {
                const char *nombre = "grandes_texto_sin_memoria.txt";
                texto_de_tamano(nombre, kTexto);
                Limite limite(kTexto / 2);
                CapturaInformes informes;
                void *t = fistruct_nousar_lee_texto_editable(nombre, lee_t);
                std::remove(nombre);
                std::string error;
                if (t != nullptr) error = "read with too little memory";
                auto e = informes.expresiones();
                if (e.size() != 1 ||
                    e[0].find("memoria agotada para leer el fichero de texto editable (" +
                              std::to_string(kTexto + 1) + " bytes)") == std::string::npos) {
                  error += " reports:";
                  for (const auto &x : e) error += " [" + x + "]";
                }
                return error;
              }),
              kTexto / kMiB);
}
#endif

}  // namespace
}  // namespace prueba
