// The record benchmarks, shared by the Linux program (Google Benchmark)
// and the Windows one (self-timed): a record of 10 integers, 10 doubles, 5
// short strings and a sequence of doubles, and every operation timed on it:
//  - ours: binary write and read through a memory file, editable-text
//    write and read through a file, equality and checksum of a record of
//    1 MiB, all through our write and read callbacks (the sequence through
//    the bulk field quibsave_array_double);
//  - a hand-written memcpy encoder and decoder of our binary encoding
//    (the same header, kinds, names and bytes; the fastest an encoder can
//    be: one allocation that is not cleared, one memcpy a piece), the same
//    encoder followed by our CRC-32 into its header (the floor of our
//    record, into a new block per record and into one block reused), and
//    equality and checksum by encoding with it and comparing or
//    checksumming the bytes;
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
// The bodies are in registro/: the record, its callbacks and the memcpy
// encoder (registro.cpp), the durable replacement by hand (durable.cpp),
// cereal's record and stream buffers (cereal.h) and the operations
// (banco.cpp).
#ifndef BENCH_REGISTRO_COMUN_H
#define BENCH_REGISTRO_COMUN_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fundix.h"
#include "temporal.h"

namespace bench {

constexpr int kEnteros = 10;
constexpr int kReales = 10;
constexpr int kCadenas = 5;
// The sequence of the ordinary record, and of the record of 1 MiB.
constexpr uint32_t kSerie = 1000;
constexpr uint32_t kSerieGrande = (1u << 20) / sizeof(double);

// The field names.
extern const char *const kNombresEnteros[kEnteros];
extern const char *const kNombresReales[kReales];
extern const char *const kNombresCadenas[kCadenas];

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
  explicit Fuente(uint32_t num_serie);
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

// ---- our callbacks (registro.cpp) ----------------------------------------

// Registers every field of the record: the write callback, and the body of
// the read one.
void registra_campos(Registro *r, quibsave *c);
void graba_registro(void *estructura, quibsave *c);
void *lee_registro(quibsave *c);
// Releases a record made by lee_registro.
void libera_leido(Registro *r);
// Whether a record read holds the source's values.
bool igual_a_fuente(const Registro *r, const Fuente &f);

// ---- the memcpy encoder (registro.cpp) -----------------------------------
// Our binary encoding written by hand: the same header, kinds, names and
// bytes as our record's memory file, one memcpy a piece.

// The bytes the record takes.
size_t longitud_codificada(const Registro &r);
// Writes the record at destino (longitud_codificada bytes, not cleared
// beforehand), with 0 in the header's CRC-32; gives the bytes written.
size_t codifica(const Registro &r, uint8_t *destino);
// Puts the CRC-32 in the header of the num bytes that codifica wrote
// (quibio_crc32, our fastest path).
void sella(uint8_t *datos, size_t num);
// A record encoded into a block of its own (one malloc, no clearing).
struct Codificado {
  explicit Codificado(const Registro &r);
  ~Codificado();
  Codificado(const Codificado &) = delete;
  Codificado &operator=(const Codificado &) = delete;
  uint8_t *datos;
  size_t longitud = 0;
};
// Decodes what codifica and sella wrote, checking the header, the CRC-32,
// each field's kind and name and every length against the input; nullptr
// for input that does not hold the record.
Registro *decodifica(const uint8_t *p, size_t n);
// Releases a record made by decodifica.
void libera_decodificado(Registro *r);

// The whole content of a file, or "" when it cannot be read.
std::string lee_fichero(const std::string &ruta);

// ---- the durable replacement, by hand (durable.cpp) ----------------------

// Replaces the file at ruta (in carpeta) by the num bytes at datos as a
// careful program does it without a library: a temporary beside it, write,
// flush to the device, rename over the target and, on POSIX, an fsync of
// the folder so that the rename itself is durable.  False on any failure.
bool escribe_durable(const std::string &carpeta, const std::string &ruta, const char *datos,
                     size_t num);
#if !defined(_WIN32)
// Renames temporal over ruta (both in carpeta) and flushes the folder, so
// that the rename itself is durable: the last steps of the replacement.
bool renombra_durable(const std::string &carpeta, const std::string &temporal,
                      const std::string &ruta);
#endif
#if defined(__linux__)
// The same with an unnamed temporary (O_TMPFILE), flushed before it gets
// a name (linkat), so the flush carries no new folder entry: the cheaper
// sequence on Linux.
bool escribe_durable_sin_nombre(const std::string &carpeta, const std::string &ruta,
                                const char *datos, size_t num);
#endif

// ---- the operations (banco.cpp) ------------------------------------------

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

// cereal's record and buffers (cereal.h), empty without cereal.
struct EstadoCereal;

class Banco {
 public:
  explicit Banco(FuncionCrc crc_referencia);
  ~Banco();
  Banco(const Banco &) = delete;
  Banco &operator=(const Banco &) = delete;

  static const std::vector<Operacion> &operaciones();

  // The folder the next file operations use; nullptr when it can run
  // there, else why not (a "tmpfs" folder that is not in memory).
  const char *elige(Sitio s);
  const CarpetaTemporal &carpeta(Sitio s) const { return carpetas_[static_cast<int>(s)]; }

  // Binary, through a memory file.
  size_t bin_escribe_nuestro();
  size_t bin_lee_nuestro();
  size_t bin_escribe_memcpy();
  // The floor of our record: the memcpy encoder, then our fastest CRC-32
  // into its header; into a new block per record (as ours makes a new
  // memory file), and into one block kept from record to record.
  size_t bin_escribe_memcpy_crc();
  size_t bin_escribe_memcpy_crc_reusa();
  size_t bin_lee_memcpy();

  // Editable text, through a file.
  size_t texto_escribe_nuestro();
  size_t texto_escribe_durable();
  size_t texto_escribe_durable_tmpfile();
  size_t texto_lee_nuestro();

  // cereal (defined only with it).  Binary: into one std::ostringstream
  // kept from record to record (str("") keeps its room), into a string
  // kept likewise (BufferCadena), and, for information, into a new stream
  // per record.  Reading: into a new record each time (as ours returns),
  // and, for information, into one record kept from read to read.
  // cereal's JSON to a file, and made as durable as ours: formatted into a
  // string it reuses, then replaced by hand.
  size_t bin_escribe_cereal_reusa();
  size_t bin_escribe_cereal_cadena();
  size_t bin_escribe_cereal_nuevo();
  size_t bin_lee_cereal();
  size_t bin_lee_cereal_flujo();
  size_t bin_lee_cereal_reusa();
  size_t texto_escribe_cereal();
  size_t texto_escribe_cereal_durable();
  size_t texto_lee_cereal();

  // Equality and checksum of a record of 1 MiB.
  size_t iguales_nuestro();
  size_t iguales_memcpy();
  size_t crc_nuestro();
  size_t crc_memcpy();

  // ---- checks ----
  const char *comprueba_bin_escribe();
  const char *comprueba_bin_lee();
  const char *comprueba_memcpy_crc();
  const char *comprueba_lee_memcpy();
  const char *comprueba_texto_escribe();
  const char *comprueba_durable();
  const char *comprueba_durable_tmpfile();
  const char *comprueba_texto_lee();
  const char *comprueba_cereal_reusa();
  const char *comprueba_cereal_cadena();
  const char *comprueba_cereal_flujo();
  const char *comprueba_cereal_durable();
  const char *comprueba_iguales();
  const char *comprueba_crc();

 private:
  struct Rutas {
    std::string escribe, lee, durable, json_escribe, json_lee, json_durable;
  };
  const Rutas &rutas() const { return rutas_[sitio_]; }

  FuncionCrc crc_referencia_;
  Fuente fuente_;
  Fuente grande_a_, grande_b_;
  // The record encoded by the memcpy encoder and sealed, and the block
  // that the reused-block floor writes into.
  std::vector<uint8_t> codificado_, bloque_;
  CarpetaTemporal carpetas_[2];
  Rutas rutas_[2];
  int sitio_ = 0;
  // What our editable-text write puts in its file.
  std::string texto_nuestro_;
  fichmem *fm_ = nullptr;
  std::unique_ptr<EstadoCereal> cereal_;
};

}  // namespace bench

#endif
