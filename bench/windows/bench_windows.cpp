// The Windows benchmark rows, run under wine: the CRC-32 of 4 KiB, 1 MiB and
// 64 MiB (fichmem_calcula_crc32, and each path on its own) beside a
// slicing-by-8 CRC-32 written here and one core's read rate (the sum of
// lectura/lectura.h at the widest vector width, built with the libraries'
// flags; no msvcrt memcmp), and the record
// operations of registro_comun.h
// (the checksum's reference is the same slicing-by-8).  zlib and
// libdeflate are not available for this toolchain, hence the local
// reference.  Google Benchmark is not either: each operation is timed with
// QueryPerformanceCounter in batches of at least the given time, after a
// warm-up; five rounds each time one batch of every operation in turn, and
// each operation's best batch counts.
//   bench_windows.exe OUT.json [SECONDS_PER_BATCH]
// OUT.json is written in the shape of Google Benchmark's JSON output (the
// fields the table reads).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "crc32_vias.h"
#include "lectura/lectura.h"
#include "registro_comun.h"
#include "versiones.h"

namespace {

// ---- the reference CRC-32: slicing-by-8 tables ----------------------------

struct TablasCrc {
  uint32_t t[8][256];
  TablasCrc() {
    for (uint32_t b = 0; b < 256; ++b) {
      uint32_t c = b;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
      t[0][b] = c;
    }
    for (int k = 1; k < 8; ++k)
      for (uint32_t b = 0; b < 256; ++b) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
  }
};

const TablasCrc &tablas() {
  static const TablasCrc t;
  return t;
}

uint32_t crc_por_tablas(const void *datos, size_t num) {
  const uint32_t(*t)[256] = tablas().t;
  const auto *p = static_cast<const uint8_t *>(datos);
  uint32_t c = 0xFFFFFFFFu;
  for (; num >= 8; num -= 8, p += 8) {
    uint32_t a, b;
    std::memcpy(&a, p, 4);  // x86 is little-endian
    std::memcpy(&b, p + 4, 4);
    a ^= c;
    c = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^
        t[3][b & 0xFF] ^ t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
  }
  for (; num > 0; --num, ++p) c = (c >> 8) ^ t[0][(c ^ *p) & 0xFF];
  return ~c;
}

// The pointer given, unknown to the optimiser (and the bytes behind it
// possibly changed), on each call.
const uint8_t *opaco(const uint8_t *p) {
  __asm__ volatile("" : "+r"(p) : : "memory");
  return p;
}

// ---- timing ------------------------------------------------------------------

double ahora() {
  static const double periodo = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return 1.0 / static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) * periodo;
}

volatile size_t sumidero;

// The number of runs of f that fill a batch of at least segundos_lote
// (after a warm-up run).
long long calibra(const std::function<size_t()> &f, double segundos_lote) {
  sumidero = f();
  long long n = 1;
  for (;;) {
    const double t0 = ahora();
    for (long long i = 0; i < n; ++i) sumidero = f();
    const double t = ahora() - t0;
    if (t >= segundos_lote || n >= (1ll << 30)) return n;
    n = t <= 0 ? n * 10 : std::max(n + 1, static_cast<long long>(n * 1.2 * segundos_lote / t));
  }
}

// The time of one run of f in a batch of n, in nanoseconds.
double lote_ns(const std::function<size_t()> &f, long long n) {
  const double t0 = ahora();
  for (long long i = 0; i < n; ++i) sumidero = f();
  return (ahora() - t0) / static_cast<double>(n) * 1e9;
}

// ---- output --------------------------------------------------------------------

struct Resultado {
  std::string nombre;
  double ns = 0;
  long long veces = 0;
  double bytes = 0;  // per run; 0 when none
  std::string error;
};

// contexto: name and value pairs, plain text without quotes or backslashes.
std::string json(const std::vector<Resultado> &rs,
                 const std::vector<std::pair<std::string, std::string>> &contexto) {
  std::string o = "{\n  \"context\": {\"executable\": \"bench_windows.exe\"";
  for (const auto &[clave, valor] : contexto) o += ", \"" + clave + "\": \"" + valor + "\"";
  o += "},\n  \"benchmarks\": [\n";
  char b[512];
  for (size_t i = 0; i < rs.size(); ++i) {
    const Resultado &r = rs[i];
    if (!r.error.empty()) {
      std::snprintf(b, sizeof b,
                    "    {\"name\": \"%s\", \"run_type\": \"iteration\", "
                    "\"error_occurred\": true, \"error_message\": \"%s\"}",
                    r.nombre.c_str(), r.error.c_str());
    } else {
      const double por_segundo = 1e9 / r.ns;
      std::snprintf(b, sizeof b,
                    "    {\"name\": \"%s\", \"run_type\": \"iteration\", \"iterations\": "
                    "%lld, \"real_time\": %.6g, \"cpu_time\": %.6g, \"time_unit\": \"ns\", "
                    "\"items_per_second\": %.6g, \"bytes_per_second\": %.6g}",
                    r.nombre.c_str(), r.veces, r.ns, r.ns, por_segundo, por_segundo * r.bytes);
    }
    o += b;
    o += i + 1 < rs.size() ? ",\n" : "\n";
  }
  return o + "  ]\n}\n";
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_windows OUT.json [SECONDS_PER_BATCH]\n");
    return 2;
  }
  const double lote = argc > 2 ? std::atof(argv[2]) : 0.05;
  // Every operation is calibrated first; then five rounds each time one
  // batch of every operation in turn, so that a slow moment of the
  // machine falls on all the rows of a comparison alike, and each
  // operation's best batch counts.
  struct Medida {
    Resultado r;
    std::function<size_t()> f;
    long long n = 0;
  };
  std::vector<Medida> medidas;
  auto apunta = [&](const std::string &nombre, double bytes, const char *fallo,
                    std::function<size_t()> f) {
    Medida m;
    m.r.nombre = nombre;
    m.r.bytes = bytes;
    if (fallo != nullptr) {
      m.r.error = fallo;
    } else {
      m.f = std::move(f);
      m.n = calibra(m.f, lote);
    }
    medidas.push_back(std::move(m));
  };
  // What the operations read, kept to the end of the rounds.
  std::vector<std::unique_ptr<std::vector<uint8_t>>> buffers;
  std::vector<fichmem *> ficheros;

  // CRC-32: ours through the library and each path on its own, the local
  // slicing-by-8, and one core's read rate over the same buffer (the wide
  // sum of its words) beside memcmp of two buffers.  Each
  // call goes through opaco(), so that no call is hoisted out of the
  // timing loop as a pure function of unchanged bytes.
  for (const uint32_t n : {4096u, 1u << 20, 64u << 20}) {
    std::vector<uint8_t> &datos = *buffers.emplace_back(std::make_unique<std::vector<uint8_t>>(n));
    const uint8_t *d = datos.data();
    uint32_t x = 2463534242u;
    for (uint8_t &b : datos) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      b = static_cast<uint8_t>(x);
    }
    fichmem *fm = fichmem_crea_de_bytes(datos.data(), n);
    ficheros.push_back(fm);
    fichmem *prueba = fichmem_crea_de_bytes("123456789", 9);
    const uint32_t crc = crc_por_tablas(datos.data(), n);
    const bool bien = fm != nullptr && fichmem_calcula_crc32(prueba) == 0xCBF43926u &&
                      fichmem_calcula_crc32(fm) == crc;
    fichmem_destruye(&prueba);
    const std::string sufijo = "/" + std::to_string(n);
    apunta("BM_crc32_nuestro" + sufijo, n, bien ? nullptr : "not the standard CRC-32",
           [fm] { return static_cast<size_t>(fichmem_calcula_crc32(fm)); });
    for (size_t i = 0; i < zundra_crc32::kNumVias; ++i) {
      const zundra_crc32::Via &via = *zundra_crc32::kVias[i];
      const zundra_crc32::Via *v = &via;
      const char *fallo = !via.hay() ? "this processor lacks what the path needs"
                          : ~via.calcula(~0u, datos.data(), n) != crc ? "not the standard CRC-32"
                                                                      : nullptr;
      apunta(std::string("BM_crc32_nuestro_") + via.nombre + sufijo, n, fallo,
             [v, d, n] { return static_cast<size_t>(~v->calcula(~0u, opaco(d), n)); });
    }
    apunta("BM_crc32_slicing8" + sufijo, n, nullptr,
           [d, n] { return static_cast<size_t>(crc_por_tablas(opaco(d), n)); });
    const bench::AnchoLectura *ancho = &bench::ancho_lectura();
    apunta("BM_lectura_ancha" + sufijo, n,
           ancho->suma(d, n) == bench::suma_palabras(d, n) ? nullptr : "the sum is wrong",
           [ancho, d, n] { return static_cast<size_t>(ancho->suma(opaco(d), n)); });
    if (n == (64u << 20)) {
      const uint8_t *c =
          buffers.emplace_back(std::make_unique<std::vector<uint8_t>>(datos))->data();
      apunta("BM_memcmp" + sufijo, n, nullptr,
             [d, c, n] { return static_cast<size_t>(std::memcmp(opaco(d), opaco(c), n) == 0); });
    }
  }

  // The record operations; the file ones only where their folder is what
  // its name says (no tmpfs under wine).
  auto contexto = bench::versiones();
  bench::Banco banco(crc_por_tablas);
  for (bench::Sitio s : {bench::Sitio::tmpfs, bench::Sitio::disco}) {
    std::string ruta = banco.carpeta(s).ruta();
    std::replace(ruta.begin(), ruta.end(), '\\', '/');
    contexto.emplace_back(std::string("carpeta_") + bench::nombre_sitio(s), ruta);
  }
  for (const bench::Operacion &op : bench::Banco::operaciones()) {
    if (op.con_ficheros && banco.elige(op.sitio) != nullptr) continue;
    const char *fallo = op.comprueba != nullptr ? (banco.*op.comprueba)() : nullptr;
    bench::Banco *b = &banco;
    const bench::Operacion *o = &op;
    // A file operation names its folder first, as the rounds interleave
    // the folders.
    apunta(op.nombre, op.bytes, fallo, [b, o] {
      if (o->con_ficheros) b->elige(o->sitio);
      return (b->*(o->hace))();
    });
  }

  constexpr int kRondas = 5;
  for (int ronda = 0; ronda < kRondas; ++ronda) {
    for (Medida &m : medidas) {
      if (!m.f) continue;
      const double t = lote_ns(m.f, m.n);
      m.r.ns = ronda == 0 ? t : std::min(m.r.ns, t);
      m.r.veces += m.n;
    }
  }
  std::vector<Resultado> rs;
  for (Medida &m : medidas) {
    std::fprintf(stderr, "%-32s %s\n", m.r.nombre.c_str(),
                 m.f ? (std::to_string(m.r.ns) + " ns").c_str() : m.r.error.c_str());
    rs.push_back(std::move(m.r));
  }
  for (fichmem *&fm : ficheros) fichmem_destruye(&fm);

  const std::string texto = json(rs, contexto);
  std::FILE *f = std::fopen(argv[1], "wb");
  if (f == nullptr || std::fwrite(texto.data(), 1, texto.size(), f) != texto.size() ||
      std::fclose(f) != 0) {
    std::fprintf(stderr, "bench_windows: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
