// The record benchmarks, shared by the Linux program (Google Benchmark)
// and the Windows one (self-timed): a record of 10 integers, 10 doubles, 5
// short strings and a sequence of doubles, and every operation timed on it:
//  - ours: binary write and read through a memory file, editable-text
//    write and read through a file, equality and checksum of a record of
//    1 MiB, all through our write and read callbacks (the sequence through
//    the bulk field quibsave_array_double);
//  - a hand-written memcpy encoder and decoder of the same fields (the
//    fastest an encoder can be: one allocation, one memcpy a field), the
//    same encoder followed by our CRC-32 over its output (the floor of a
//    checksummed record), and equality and checksum by encoding with it
//    and comparing or checksumming the bytes;
//  - the durable replacement written by hand: the bytes of our text, or
//    of cereal's JSON, through a temporary file, write, fsync, rename and
//    an fsync of the folder (the floor of a durable write), and on Linux
//    the same with an unnamed temporary named only after its flush;
//  - cereal (when BENCH_CON_CEREAL is defined): the same record, with the
//    same field names, through its binary archive (into a stream it
//    reuses, into a string it reuses, and into a new stream per record)
//    and its JSON archive (to a file).
// Every file operation runs in a folder on tmpfs and in one on disk
// (temporal.h).  The drivers walk the table of operations
// (Banco::operaciones): they run an operation's check once, and time it
// only when the check passes.
#ifndef BENCH_REGISTRO_COMUN_H
#define BENCH_REGISTRO_COMUN_H

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "fundix.h"
#include "quibio.h"
#include "quibstr.h"
#include "temporal.h"
#include "zundra.h"

#ifdef BENCH_CON_CEREAL
#include <cereal/archives/binary.hpp>
#include <cereal/archives/json.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>
#endif

namespace bench {

constexpr int kEnteros = 10;
constexpr int kReales = 10;
constexpr int kCadenas = 5;
// The sequence of the ordinary record, and of the record of 1 MiB.
constexpr uint32_t kSerie = 1000;
constexpr uint32_t kSerieGrande = (1u << 20) / sizeof(double);

inline const char *const kNombresEnteros[kEnteros] = {
    "entero_0", "entero_1", "entero_2", "entero_3", "entero_4",
    "entero_5", "entero_6", "entero_7", "entero_8", "entero_9"};
inline const char *const kNombresReales[kReales] = {"real_0", "real_1", "real_2", "real_3",
                                                    "real_4", "real_5", "real_6", "real_7",
                                                    "real_8", "real_9"};
inline const char *const kNombresCadenas[kCadenas] = {"cadena_0", "cadena_1", "cadena_2",
                                                      "cadena_3", "cadena_4"};

// The record as our callbacks see it.  A record read by lee_registro owns
// its strings (quibstr) and its sequence (malloc); one decoded by
// decodifica owns them through malloc; a record made by Fuente borrows
// them from it.
struct Registro {
  int32_t enteros[kEnteros];
  double reales[kReales];
  char *cadenas[kCadenas];
  double *serie;
  uint32_t num_serie;
};

// The values of a sample record, and a Registro that borrows them.
class Fuente {
 public:
  explicit Fuente(uint32_t num_serie) : serie_(num_serie) {
    static const char *const textos[kCadenas] = {"alfa", "nombre del campo", "x",
                                                 "ruta/al/fichero.h", "valor_por_defecto"};
    for (int i = 0; i < kEnteros; ++i) registro_.enteros[i] = (i - 4) * 98765 + i * i * 7;
    registro_.enteros[0] = INT32_MIN;
    registro_.enteros[kEnteros - 1] = INT32_MAX;
    for (int i = 0; i < kReales; ++i) registro_.reales[i] = 1.0 / (i + 3) + i * 1000.25;
    for (int i = 0; i < kCadenas; ++i) cadenas_[i] = textos[i];
    for (uint32_t i = 0; i < num_serie; ++i) serie_[i] = std::sin(i * 0.001) * 1000.0;
    for (int i = 0; i < kCadenas; ++i) registro_.cadenas[i] = cadenas_[i].data();
    registro_.serie = serie_.data();
    registro_.num_serie = num_serie;
  }
  Fuente(const Fuente &) = delete;
  Fuente &operator=(const Fuente &) = delete;

  Registro *registro() { return &registro_; }
  const Registro *registro() const { return &registro_; }
  const std::string &cadena(int i) const { return cadenas_[i]; }
  const std::vector<double> &serie() const { return serie_; }

 private:
  Registro registro_{};
  std::string cadenas_[kCadenas];
  std::vector<double> serie_;
};

// ---- our callbacks ----------------------------------------------------

// Registers every field of the record: the write callback, and the body of
// the read one.
inline void registra_campos(Registro *r, quibsave *c) {
  for (int i = 0; i < kEnteros; ++i) quibsave_int32(c, kNombresEnteros[i], &r->enteros[i]);
  for (int i = 0; i < kReales; ++i) quibsave_double(c, kNombresReales[i], &r->reales[i]);
  for (int i = 0; i < kCadenas; ++i) quibsave_cadena(c, kNombresCadenas[i], &r->cadenas[i]);
  quibsave_array_double(c, "serie", &r->serie, &r->num_serie);
}

inline void graba_registro(void *estructura, quibsave *c) {
  registra_campos(static_cast<Registro *>(estructura), c);
}

inline void *lee_registro(quibsave *c) {
  auto *r = static_cast<Registro *>(std::calloc(1, sizeof(Registro)));
  if (r != nullptr) registra_campos(r, c);
  return r;
}

// Releases a record made by lee_registro.
inline void libera_leido(Registro *r) {
  if (r == nullptr) return;
  for (char *&s : r->cadenas) quibstr_destruye_opcional(&s);
  std::free(r->serie);
  std::free(r);
}

// Whether a record read holds the source's values.
inline bool igual_a_fuente(const Registro *r, const Fuente &f) {
  const Registro *o = f.registro();
  if (r == nullptr || r->num_serie != o->num_serie) return false;
  if (std::memcmp(r->enteros, o->enteros, sizeof r->enteros) != 0 ||
      std::memcmp(r->reales, o->reales, sizeof r->reales) != 0)
    return false;
  for (int i = 0; i < kCadenas; ++i)
    if (r->cadenas[i] == nullptr || f.cadena(i) != r->cadenas[i]) return false;
  return r->num_serie == 0 || std::memcmp(r->serie, o->serie, r->num_serie * sizeof(double)) == 0;
}

// ---- the memcpy encoder ------------------------------------------------
// Layout: the integers and doubles as they lie in memory, each string as a
// 32-bit length and its bytes, the sequence as a 32-bit count and its
// doubles.

inline std::vector<uint8_t> codifica(const Registro &r) {
  size_t largos[kCadenas];
  size_t total = sizeof r.enteros + sizeof r.reales + 4 + r.num_serie * sizeof(double);
  for (int i = 0; i < kCadenas; ++i) total += 4 + (largos[i] = std::strlen(r.cadenas[i]));
  std::vector<uint8_t> v(total);
  uint8_t *p = v.data();
  std::memcpy(p, r.enteros, sizeof r.enteros);
  p += sizeof r.enteros;
  std::memcpy(p, r.reales, sizeof r.reales);
  p += sizeof r.reales;
  for (int i = 0; i < kCadenas; ++i) {
    const uint32_t n = static_cast<uint32_t>(largos[i]);
    std::memcpy(p, &n, 4);
    std::memcpy(p + 4, r.cadenas[i], n);
    p += 4 + n;
  }
  std::memcpy(p, &r.num_serie, 4);
  std::memcpy(p + 4, r.serie, r.num_serie * sizeof(double));
  return v;
}

// Releases a record made by decodifica.
inline void libera_decodificado(Registro *r) {
  if (r == nullptr) return;
  for (char *s : r->cadenas) std::free(s);
  std::free(r->serie);
  std::free(r);
}

// Decodes what codifica wrote, checking every length against the input;
// nullptr for input that does not hold a whole record.
inline Registro *decodifica(const uint8_t *p, size_t n) {
  auto *r = static_cast<Registro *>(std::calloc(1, sizeof(Registro)));
  if (r == nullptr) return nullptr;
  const uint8_t *fin = p + n;
  auto toma = [&](void *destino, size_t num) {
    if (static_cast<size_t>(fin - p) < num) return false;
    std::memcpy(destino, p, num);
    p += num;
    return true;
  };
  bool bien = toma(r->enteros, sizeof r->enteros) && toma(r->reales, sizeof r->reales);
  for (int i = 0; bien && i < kCadenas; ++i) {
    uint32_t largo = 0;
    bien = toma(&largo, 4) && static_cast<size_t>(fin - p) >= largo;
    if (bien) {
      r->cadenas[i] = static_cast<char *>(std::malloc(largo + 1u));
      bien = r->cadenas[i] != nullptr && toma(r->cadenas[i], largo);
      if (bien) r->cadenas[i][largo] = '\0';
    }
  }
  bien = bien && toma(&r->num_serie, 4) &&
         static_cast<size_t>(fin - p) / sizeof(double) >= r->num_serie;
  if (bien) {
    r->serie = static_cast<double *>(std::malloc(r->num_serie * sizeof(double) + 1));
    bien = r->serie != nullptr && toma(r->serie, r->num_serie * sizeof(double));
  }
  if (!bien) {
    libera_decodificado(r);
    return nullptr;
  }
  return r;
}

#ifdef BENCH_CON_CEREAL
// ---- the same record for cereal ----------------------------------------

struct RegistroCereal {
  int32_t enteros[kEnteros];
  double reales[kReales];
  std::string cadenas[kCadenas];
  std::vector<double> serie;

  template <class Archivo>
  void serialize(Archivo &ar) {
    for (int i = 0; i < kEnteros; ++i) ar(cereal::make_nvp(kNombresEnteros[i], enteros[i]));
    for (int i = 0; i < kReales; ++i) ar(cereal::make_nvp(kNombresReales[i], reales[i]));
    for (int i = 0; i < kCadenas; ++i) ar(cereal::make_nvp(kNombresCadenas[i], cadenas[i]));
    ar(cereal::make_nvp("serie", serie));
  }
};

inline RegistroCereal a_cereal(const Fuente &f) {
  RegistroCereal c;
  const Registro *r = f.registro();
  std::memcpy(c.enteros, r->enteros, sizeof c.enteros);
  std::memcpy(c.reales, r->reales, sizeof c.reales);
  for (int i = 0; i < kCadenas; ++i) c.cadenas[i] = f.cadena(i);
  c.serie = f.serie();
  return c;
}

// A read-only stream buffer over bytes already in memory, so that reading
// with cereal costs no copy of its input.
class BufferLectura : public std::streambuf {
 public:
  BufferLectura(const char *datos, size_t num) {
    char *p = const_cast<char *>(datos);
    setg(p, p, p + num);
  }
};

// A write stream buffer over a string that it keeps from one record to the
// next: the put area is the string's room, grown by doubling when a record
// does not fit, so a record after the first allocates nothing.
class BufferCadena : public std::streambuf {
 public:
  explicit BufferCadena(size_t reserva) : s_(reserva, '\0') { vacia(); }
  // Starts the next record at the beginning of the same room.
  void vacia() { setp(&s_[0], &s_[0] + s_.size()); }
  size_t longitud() const { return static_cast<size_t>(pptr() - pbase()); }
  const char *datos() const { return s_.data(); }

 protected:
  int_type overflow(int_type c) override {
    const size_t n = longitud();
    s_.resize(2 * s_.size() + 1);
    setp(&s_[0], &s_[0] + s_.size());
    pbump(static_cast<int>(n));
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

 private:
  std::string s_;
};
#endif

// ---- the durable replacement, by hand ----------------------------------------

#if !defined(_WIN32)
// Writes the num bytes at datos to fd, however many calls that takes.
inline bool escribe_todo(int fd, const char *datos, size_t num) {
  while (num > 0) {
    const ssize_t hecho = write(fd, datos, num);
    if (hecho <= 0) return false;
    datos += hecho;
    num -= static_cast<size_t>(hecho);
  }
  return true;
}

// Renames temporal over ruta and flushes the folder, so that the rename
// itself is durable.
inline bool renombra_durable(const std::string &carpeta, const std::string &temporal,
                             const std::string &ruta) {
  if (std::rename(temporal.c_str(), ruta.c_str()) != 0) return false;
  const int dir = open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  const bool bien = fsync(dir) == 0;
  return close(dir) == 0 && bien;
}
#endif

// Replaces the file at ruta (in carpeta) by the num bytes at datos as a
// careful program does it without a library: a temporary beside it, write,
// flush to the device, rename over the target and, on POSIX, an fsync of
// the folder so that the rename itself is durable.  False on any failure.
inline bool escribe_durable(const std::string &carpeta, const std::string &ruta, const char *datos,
                            size_t num) {
  const std::string temporal = ruta + ".tmp";
#if defined(_WIN32)
  (void)carpeta;
  HANDLE h = CreateFileA(temporal.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool bien = true;
  while (bien && num > 0) {
    DWORD hecho = 0;
    const DWORD pide = num > (1u << 30) ? (1u << 30) : static_cast<DWORD>(num);
    bien = WriteFile(h, datos, pide, &hecho, nullptr) != 0 && hecho > 0;
    datos += hecho;
    num -= hecho;
  }
  bien = FlushFileBuffers(h) != 0 && bien;
  bien = CloseHandle(h) != 0 && bien;
  return bien && MoveFileExA(temporal.c_str(), ruta.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
  const int fd = open(temporal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool bien = escribe_todo(fd, datos, num);
  bien = fsync(fd) == 0 && bien;
  bien = close(fd) == 0 && bien;
  return bien && renombra_durable(carpeta, temporal, ruta);
#endif
}

#if defined(__linux__)
// The same with an unnamed temporary (O_TMPFILE), flushed before it gets
// a name (linkat), so the flush carries no new folder entry: the cheaper
// sequence on Linux.
inline bool escribe_durable_sin_nombre(const std::string &carpeta, const std::string &ruta,
                                       const char *datos, size_t num) {
  const std::string temporal = ruta + ".tmp";
  const int fd = open(carpeta.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool bien = escribe_todo(fd, datos, num);
  bien = fsync(fd) == 0 && bien;
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  bien = bien && linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, temporal.c_str(), AT_SYMLINK_FOLLOW) == 0;
  bien = close(fd) == 0 && bien;
  return bien && renombra_durable(carpeta, temporal, ruta);
}
#endif

// The whole content of a file, or "" when it cannot be read.
inline std::string lee_fichero(const std::string &ruta) {
  std::ifstream is(ruta, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>());
}

// ---- the operations ----------------------------------------------------------

// A CRC-32 of a block (zlib's), the reference that the checksum row uses.
using FuncionCrc = uint32_t (*)(const void *datos, size_t num);

class Banco;

// One timed operation: its result is only there to be kept from the
// optimiser.  comprueba gives nullptr when the operation does its work
// right, or what is wrong.
struct Operacion {
  std::string nombre;
  size_t (Banco::*hace)();
  const char *(Banco::*comprueba)();
  // Bytes of record each run moves (0: the figure is records per second).
  double bytes;
  // Whether it touches files (timed by the clock, not CPU time), and where.
  bool con_ficheros = false;
  Sitio sitio = Sitio::tmpfs;
};

class Banco {
 public:
  explicit Banco(FuncionCrc crc_referencia)
      : crc_referencia_(crc_referencia),
        fuente_(kSerie),
        grande_a_(kSerieGrande),
        grande_b_(kSerieGrande),
        codificado_(codifica(*fuente_.registro())),
        carpetas_{CarpetaTemporal(Sitio::tmpfs), CarpetaTemporal(Sitio::disco)} {
    fm_ = fistruct_nousar_graba_fichmem(fuente_.registro(), graba_registro);
#ifdef BENCH_CON_CEREAL
    cereal_ = a_cereal(fuente_);
    {
      std::ostringstream os;
      {
        cereal::BinaryOutputArchive ar(os);
        ar(cereal_);
      }
      binario_cereal_ = os.str();
    }
    {
      std::ostringstream os;
      {
        cereal::JSONOutputArchive ar(os);
        ar(cereal::make_nvp("registro", cereal_));
      }
      json_cereal_ = os.str();
    }
#endif
    for (int i = 0; i < 2; ++i) {
      Rutas &r = rutas_[i];
      const CarpetaTemporal &c = carpetas_[i];
      r.escribe = c.fichero("escribe.txt");
      r.lee = c.fichero("lee.txt");
      r.durable = c.fichero("durable.txt");
      r.json_escribe = c.fichero("escribe.json");
      r.json_lee = c.fichero("lee.json");
      r.json_durable = c.fichero("durable.json");
      fistruct_nousar_graba_texto_editable(fuente_.registro(), r.lee.c_str(), graba_registro);
#ifdef BENCH_CON_CEREAL
      std::ofstream os(r.json_lee, std::ios::binary | std::ios::trunc);
      os << json_cereal_;
#endif
    }
    texto_nuestro_ = lee_fichero(rutas_[0].lee);
  }
  ~Banco() {
    fichmem_destruye(&fm_);
  }
  Banco(const Banco &) = delete;
  Banco &operator=(const Banco &) = delete;

  static const std::vector<Operacion> &operaciones() {
    static const std::vector<Operacion> lista = [] {
      using B = Banco;
      std::vector<Operacion> l = {
          {"BM_bin_escribe_nuestro", &B::bin_escribe_nuestro, &B::comprueba_bin_escribe, 0},
          {"BM_bin_lee_nuestro", &B::bin_lee_nuestro, &B::comprueba_bin_lee, 0},
          {"BM_bin_escribe_memcpy", &B::bin_escribe_memcpy, nullptr, 0},
          {"BM_bin_escribe_memcpy_crc", &B::bin_escribe_memcpy_crc, &B::comprueba_memcpy_crc, 0},
          {"BM_bin_lee_memcpy", &B::bin_lee_memcpy, nullptr, 0},
#ifdef BENCH_CON_CEREAL
          {"BM_bin_escribe_cereal_reusa", &B::bin_escribe_cereal_reusa, &B::comprueba_cereal_reusa,
           0},
          {"BM_bin_escribe_cereal_cadena", &B::bin_escribe_cereal_cadena,
           &B::comprueba_cereal_cadena, 0},
          {"BM_bin_escribe_cereal_nuevo", &B::bin_escribe_cereal_nuevo, nullptr, 0},
          {"BM_bin_lee_cereal", &B::bin_lee_cereal, nullptr, 0},
          {"BM_bin_lee_cereal_reusa", &B::bin_lee_cereal_reusa, nullptr, 0},
#endif
          {"BM_iguales_nuestro", &B::iguales_nuestro, &B::comprueba_iguales, 1 << 20},
          {"BM_iguales_memcpy", &B::iguales_memcpy, nullptr, 1 << 20},
          {"BM_crc_nuestro", &B::crc_nuestro, &B::comprueba_crc, 1 << 20},
          {"BM_crc_memcpy", &B::crc_memcpy, nullptr, 1 << 20},
      };
      const Operacion ficheros[] = {
        {"BM_texto_escribe_nuestro", &B::texto_escribe_nuestro, &B::comprueba_texto_escribe, 0},
        {"BM_texto_escribe_durable", &B::texto_escribe_durable, &B::comprueba_durable, 0},
#if defined(__linux__)
        {"BM_texto_escribe_durable_tmpfile", &B::texto_escribe_durable_tmpfile,
         &B::comprueba_durable_tmpfile, 0},
#endif
        {"BM_texto_lee_nuestro", &B::texto_lee_nuestro, &B::comprueba_texto_lee, 0},
#ifdef BENCH_CON_CEREAL
        {"BM_texto_escribe_cereal", &B::texto_escribe_cereal, nullptr, 0},
        {"BM_texto_escribe_cereal_durable", &B::texto_escribe_cereal_durable,
         &B::comprueba_cereal_durable, 0},
        {"BM_texto_lee_cereal", &B::texto_lee_cereal, nullptr, 0},
#endif
      };
      for (Sitio s : {Sitio::tmpfs, Sitio::disco}) {
        for (Operacion op : ficheros) {
          op.nombre += std::string("/") + nombre_sitio(s);
          op.con_ficheros = true;
          op.sitio = s;
          l.push_back(op);
        }
      }
      return l;
    }();
    return lista;
  }

  // The folder the next file operations use; nullptr when it can run
  // there, else why not (a "tmpfs" folder that is not in memory).
  const char *elige(Sitio s) {
    sitio_ = static_cast<int>(s);
    if (s == Sitio::tmpfs && !es_memoria(carpetas_[0].sistema()))
      return "no RAM file system here (set ZUNDRA_BENCH_TMP)";
    return nullptr;
  }
  const CarpetaTemporal &carpeta(Sitio s) const {
    return carpetas_[static_cast<int>(s)];
  }

  // Binary, through a memory file.
  size_t bin_escribe_nuestro() {
    fichmem *fm = fistruct_nousar_graba_fichmem(fuente_.registro(), graba_registro);
    const size_t r = fichmem_longitud(fm);
    fichmem_destruye(&fm);
    return r;
  }
  size_t bin_lee_nuestro() {
    auto *r = static_cast<Registro *>(fistruct_nousar_lee_fichmem(fm_, lee_registro));
    const size_t n = r == nullptr ? 0 : r->num_serie;
    libera_leido(r);
    return n;
  }
  size_t bin_escribe_memcpy() {
    return codifica(*fuente_.registro()).size();
  }
  // The floor of a checksummed record: the memcpy encoder, then our
  // fastest CRC-32 over its output.
  size_t bin_escribe_memcpy_crc() {
    const std::vector<uint8_t> v = codifica(*fuente_.registro());
    return v.size() + quibio_crc32(0, v.data(), static_cast<uint32_t>(v.size()));
  }
  size_t bin_lee_memcpy() {
    Registro *r = decodifica(codificado_.data(), codificado_.size());
    const size_t n = r == nullptr ? 0 : r->num_serie;
    libera_decodificado(r);
    return n;
  }

  // Editable text, through a file.
  size_t texto_escribe_nuestro() {
    fistruct_nousar_graba_texto_editable(fuente_.registro(), rutas().escribe.c_str(),
                                         graba_registro);
    return 1;
  }
  size_t texto_escribe_durable() {
    return escribe_durable(carpetas_[sitio_].ruta(), rutas().durable, texto_nuestro_.data(),
                           texto_nuestro_.size());
  }
#if defined(__linux__)
  size_t texto_escribe_durable_tmpfile() {
    return escribe_durable_sin_nombre(carpetas_[sitio_].ruta(), rutas().durable,
                                      texto_nuestro_.data(), texto_nuestro_.size());
  }
#endif
  size_t texto_lee_nuestro() {
    auto *r = static_cast<Registro *>(
        fistruct_nousar_lee_texto_editable(rutas().lee.c_str(), lee_registro));
    const size_t n = r == nullptr ? 0 : r->num_serie;
    libera_leido(r);
    return n;
  }

#ifdef BENCH_CON_CEREAL
  // Binary: into one std::ostringstream kept from record to record
  // (str("") keeps its room), into a string kept likewise (BufferCadena),
  // and, for information, into a new stream per record.
  size_t bin_escribe_cereal_reusa() {
    flujo_reusado_.str("");
    {
      cereal::BinaryOutputArchive ar(flujo_reusado_);
      ar(cereal_);
    }
    return static_cast<size_t>(flujo_reusado_.tellp());
  }
  size_t bin_escribe_cereal_cadena() {
    cadena_reusada_.vacia();
    std::ostream os(&cadena_reusada_);
    {
      cereal::BinaryOutputArchive ar(os);
      ar(cereal_);
    }
    return cadena_reusada_.longitud();
  }
  size_t bin_escribe_cereal_nuevo() {
    std::ostringstream os;
    {
      cereal::BinaryOutputArchive ar(os);
      ar(cereal_);
    }
    return static_cast<size_t>(os.tellp());
  }
  // Reading: into a new record each time (as ours returns), and, for
  // information, into one record kept from read to read.
  size_t bin_lee_cereal() {
    BufferLectura buf(binario_cereal_.data(), binario_cereal_.size());
    std::istream is(&buf);
    RegistroCereal r;
    {
      cereal::BinaryInputArchive ar(is);
      ar(r);
    }
    return r.serie.size();
  }
  size_t bin_lee_cereal_reusa() {
    BufferLectura buf(binario_cereal_.data(), binario_cereal_.size());
    std::istream is(&buf);
    {
      cereal::BinaryInputArchive ar(is);
      ar(lectura_reusada_);
    }
    return lectura_reusada_.serie.size();
  }
  size_t texto_escribe_cereal() {
    std::ofstream os(rutas().json_escribe, std::ios::binary | std::ios::trunc);
    {
      cereal::JSONOutputArchive ar(os);
      ar(cereal::make_nvp("registro", cereal_));
    }
    return 1;
  }
  // cereal's JSON made as durable as ours: formatted into a string it
  // reuses, then replaced by hand.
  size_t texto_escribe_cereal_durable() {
    json_reusado_.vacia();
    {
      std::ostream os(&json_reusado_);
      cereal::JSONOutputArchive ar(os);
      ar(cereal::make_nvp("registro", cereal_));
    }
    return escribe_durable(carpetas_[sitio_].ruta(), rutas().json_durable, json_reusado_.datos(),
                           json_reusado_.longitud());
  }
  size_t texto_lee_cereal() {
    std::ifstream is(rutas().json_lee, std::ios::binary);
    RegistroCereal r;
    {
      cereal::JSONInputArchive ar(is);
      ar(cereal::make_nvp("registro", r));
    }
    return r.serie.size();
  }
#endif

  // Equality and checksum of a record of 1 MiB.
  size_t iguales_nuestro() {
    return static_cast<size_t>(
        fistruct_nousar_son_iguales(grande_a_.registro(), grande_b_.registro(), graba_registro));
  }
  size_t iguales_memcpy() {
    const std::vector<uint8_t> x = codifica(*grande_a_.registro());
    const std::vector<uint8_t> y = codifica(*grande_b_.registro());
    return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size()) == 0;
  }
  size_t crc_nuestro() {
    return fistruct_nousar_calcula_crc32(grande_a_.registro(), graba_registro);
  }
  size_t crc_memcpy() {
    const std::vector<uint8_t> x = codifica(*grande_a_.registro());
    return crc_referencia_(x.data(), x.size());
  }

  // ---- checks ----
  const char *comprueba_bin_escribe() {
    return bin_escribe_nuestro() >= kSerie * sizeof(double)
               ? nullptr
               : "the memory file cannot hold the record";
  }
  const char *comprueba_bin_lee() {
    auto *r = static_cast<Registro *>(fistruct_nousar_lee_fichmem(fm_, lee_registro));
    const bool bien = igual_a_fuente(r, fuente_);
    libera_leido(r);
    return bien ? nullptr : "the record read back differs from the one written";
  }
  const char *comprueba_memcpy_crc() {
    const uint32_t esperado = crc_referencia_(codificado_.data(), codificado_.size());
    return quibio_crc32(0, codificado_.data(), static_cast<uint32_t>(codificado_.size())) ==
                   esperado
               ? nullptr
               : "quibio_crc32 is not the standard CRC-32";
  }
  const char *comprueba_texto_escribe() {
    return texto_escribe_nuestro() == 1 && lee_fichero(rutas().escribe) == texto_nuestro_ &&
                   texto_nuestro_.size() > 1000
               ? nullptr
               : "the file written does not hold the record";
  }
  const char *comprueba_durable() {
    return texto_escribe_durable() == 1 && lee_fichero(rutas().durable) == texto_nuestro_
               ? nullptr
               : "the durable replacement failed";
  }
#if defined(__linux__)
  const char *comprueba_durable_tmpfile() {
    return texto_escribe_durable_tmpfile() == 1 && lee_fichero(rutas().durable) == texto_nuestro_
               ? nullptr
               : "the durable replacement failed";
  }
#endif
  const char *comprueba_texto_lee() {
    auto *r = static_cast<Registro *>(
        fistruct_nousar_lee_texto_editable(rutas().lee.c_str(), lee_registro));
    const bool bien = igual_a_fuente(r, fuente_);
    libera_leido(r);
    return bien ? nullptr : "the record read back differs from the one written";
  }
#ifdef BENCH_CON_CEREAL
  const char *comprueba_cereal_reusa() {
    bin_escribe_cereal_reusa();
    const bool una = flujo_reusado_.str() == binario_cereal_;
    bin_escribe_cereal_reusa();
    return una && flujo_reusado_.str() == binario_cereal_
               ? nullptr
               : "the reused stream does not hold the record alone";
  }
  const char *comprueba_cereal_cadena() {
    bin_escribe_cereal_cadena();
    bin_escribe_cereal_cadena();
    return std::string(cadena_reusada_.datos(), cadena_reusada_.longitud()) == binario_cereal_
               ? nullptr
               : "the reused string does not hold the record alone";
  }
  const char *comprueba_cereal_durable() {
    return texto_escribe_cereal_durable() == 1 && lee_fichero(rutas().json_durable) == json_cereal_
               ? nullptr
               : "the durable replacement failed";
  }
#endif
  const char *comprueba_iguales() {
    Fuente otro(kSerieGrande);
    otro.registro()->serie[kSerieGrande - 1] += 1.0;
    const bool bien =
        iguales_nuestro() == 1 &&
        fistruct_nousar_son_iguales(grande_a_.registro(), otro.registro(), graba_registro) == FALSO;
    return bien ? nullptr : "equality does not follow the records' content";
  }
  const char *comprueba_crc() {
    fichmem *fm = fistruct_nousar_graba_fichmem(grande_a_.registro(), graba_registro);
    const uint32_t esperado =
        fm == nullptr ? 0 : crc_referencia_(fichmem_datos(fm), fichmem_longitud(fm));
    fichmem_destruye(&fm);
    return esperado != 0 && crc_nuestro() == esperado
               ? nullptr
               : "the checksum is not the CRC-32 of the written record";
  }

 private:
  struct Rutas {
    std::string escribe, lee, durable, json_escribe, json_lee, json_durable;
  };
  const Rutas &rutas() const {
    return rutas_[sitio_];
  }

  FuncionCrc crc_referencia_;
  Fuente fuente_;
  Fuente grande_a_, grande_b_;
  std::vector<uint8_t> codificado_;
  CarpetaTemporal carpetas_[2];
  Rutas rutas_[2];
  int sitio_ = 0;
  // What our editable-text write puts in its file.
  std::string texto_nuestro_;
  fichmem *fm_ = nullptr;
#ifdef BENCH_CON_CEREAL
  RegistroCereal cereal_;
  std::string binario_cereal_, json_cereal_;
  std::ostringstream flujo_reusado_;
  BufferCadena cadena_reusada_{64 << 10}, json_reusado_{64 << 10};
  RegistroCereal lectura_reusada_;
#endif
};

}  // namespace bench

#endif
