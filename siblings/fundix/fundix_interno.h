// fundix_interno.h - what the parts of fundix share: the registration
// context (its output buffer in salida.h), field kinds, little-endian
// access, owned strings of both widths, error reporting, sequence levels
// and loading a context's input.
#ifndef FUNDIX_INTERNO_H
#define FUNDIX_INTERNO_H

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "comprueba.h"
#include "crc32.h"
#include "fundix.h"
#include "quibstr.h"
#include "salida.h"

// Messages are formatted with the C++ runtime's vsnprintf, which on mingw
// is its ISO one (%zu, %llu), not the system's: QB_PRINTF checks that.
#define FUNDIX_PRINTF(f, a) QB_PRINTF(f, a)

namespace fundix {

inline constexpr const char kUbicacion[] = "fundix";

// Binary encoding: a header of magic, version, reserved bytes, the length
// of the fields and a CRC-32 of the header's first 12 bytes and the
// fields; then the fields.  The checksum sits in the header, not after the
// fields: a CRC-32 appended to what it covers would make the CRC-32 of the
// whole record the same constant for every record.
inline constexpr uint8_t kMagia[4] = {'Q', 'B', 'S', 'V'};
inline constexpr uint16_t kVersion = 1;
inline constexpr size_t kCubierta = 12;  // header bytes the checksum covers
inline constexpr size_t kCabecera = 16;
// The largest encoded record: memory files hold 32-bit lengths.
inline constexpr size_t kMaxRegistro = 0xFFFFFF00u;
// The length field of a NULL string.
inline constexpr uint32_t kNulo = 0xFFFFFFFFu;

// Field kinds: the type tag of each binary field (one byte).
enum class Tipo : uint8_t {
  int8 = 1,
  int16 = 2,
  int32 = 3,
  int64 = 4,
  uint8 = 5,
  uint16 = 6,
  uint32 = 7,
  uint64 = 8,
  logico = 9,
  real = 10,
  cadena = 11,
  cadena_u = 12,
  bytes = 13,
  secuencia = 14,
  fin_secuencia = 15,
  array_double = 16,
  array_int32 = 17,
};

// The name of a kind ("int32", "double", ...) for messages; "?" for a tag
// that names no kind.
const char *nombre_tipo(uint8_t tag);

// Both targets (x86 and x86-64) are little-endian: the binary encoding's
// integers, doubles and UTF-16 units are their bytes in memory, so values
// and arrays move with memcpy.  A big-endian build stops here.
static_assert(std::endian::native == std::endian::little,
              "fundix's binary encoding assumes a little-endian target");

// Little-endian stores and loads (T: an unsigned type of 1 to 8 bytes).
template <typename T>
inline void pon_le(uint8_t *d, T v) {
  std::memcpy(d, &v, sizeof v);
}
template <typename T>
inline T toma_le(const uint8_t *p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

enum class Codificacion : uint8_t { binaria, texto };
enum class Medio : uint8_t { fichero, fichmem };

// A sequence open in a context.  Writing: its count and the fields
// registered directly inside it (a nested sequence counts as one), which
// its end checks against the count.  Reading: its name and where its
// field is, so that a count that does not fit is reported at the count.
struct Nivel {
  uint32_t num = 0;     // the count written or read
  uint32_t campos = 0;  // writing: fields registered directly inside
  size_t donde = 0;     // reading: line (text) or byte offset (binary) of the field
  size_t nombre = 0;    // where its name is: in the input (reading) or the output (writing)
  uint8_t nlen = 0;     // the name's length
};

// The owned strings of each unit type (quibstr's narrow and wide
// strings): a new empty one (with room for n units where quibstr offers
// it: narrow strings), and appending n units.
template <typename U>
struct Cadenas;
template <>
struct Cadenas<char> {
  static char *crea(uint32_t n) { return cad_crea_vacia(n); }
  static void anyade(char **r, const char *s, uint32_t n) { cad_concatena_n(r, s, n); }
};
template <>
struct Cadenas<qb_wchar> {
  static qb_wchar *crea(uint32_t) { return widestr_copia_n(QB_W(""), 0); }
  static void anyade(qb_wchar **r, const qb_wchar *s, uint32_t n) { widestr_concatena_n(r, s, n); }
};

}  // namespace fundix

// A registration context: one record moving in one direction.
struct quibsave {
  fundix::Codificacion codificacion;   // binary or editable text
  fundix::Medio medio;                 // a file or a memory file
  bool lectura;                        // reading (true) or writing
  bool error = false;                  // met an error: fields do nothing more
  uint32_t profundidad = 0;            // sequences open
  std::vector<fundix::Nivel> niveles;  // the open sequences, innermost last (profundidad of them
                                       // unless memory ran out)
  lc_fichero *fichero = nullptr;       // the file of a file context
  fundix::Buffer salida;               // writing: the encoding built so far
  // Binary writing: the CRC-32 of the fields from the header's end up to
  // offset plegado of salida; the bytes after it are folded in blocks, or
  // as a bulk value is copied.
  uint32_t crc = 0;
  size_t plegado = fundix::kCabecera;

  // Reading: the input.  propio is what a file context read (owned); a
  // memory-file context borrows the caller's bytes.
  uint8_t *propio = nullptr;
  const uint8_t *inicio = nullptr;  // start of the input (offsets in messages)
  const uint8_t *pos = nullptr;     // next byte to read
  const uint8_t *fin = nullptr;     // end of the fields
  size_t sobrantes = 0;             // bytes after a binary record

  // Editable text: the number of the last line taken and of all lines.
  uint32_t linea = 0;
  uint32_t num_lineas = 0;
  const uint8_t *ultimo_nombre = nullptr;  // text reading: the name of the last field line taken

  quibsave(fundix::Codificacion c, fundix::Medio m, bool l)
      : codificacion(c), medio(m), lectura(l) {}
  ~quibsave() { std::free(propio); }
  quibsave(const quibsave &) = delete;
  quibsave &operator=(const quibsave &) = delete;
};

namespace fundix {

// Puts the context in error state, reporting the message (printf-style)
// through error_interno: only the first error of a context is reported.
void falla(quibsave *c, int linea_fuente, const char *formato, ...) FUNDIX_PRINTF(3, 4);

// A misuse with no context to put in error (a NULL argument, a wrong
// context) is reported with zundra_comprueba::informa (comprueba.h).

// Counts a field registered in a writing context at the current level.
inline void cuenta_campo(quibsave *c) {
  if (c->profundidad != 0 && c->niveles.size() == c->profundidad) ++c->niveles.back().campos;
}

// Opens a sequence level (the context in error when memory runs out);
// its name is nlen bytes at offset nombre of the input (reading) or the
// output (writing).
void abre_nivel(quibsave *c, size_t nombre, size_t nlen, uint32_t num, size_t donde);

// The name of an open sequence, for a message (destino: 300 bytes).
void nombre_nivel(const quibsave *c, const struct Nivel &n, char *destino);

// The innermost open sequence, or nullptr.
inline const Nivel *nivel_abierto(const quibsave *c) {
  return c->profundidad != 0 && c->niveles.size() == c->profundidad ? &c->niveles.back() : nullptr;
}

// Writes a name taken from input for a message: printable ASCII as it
// stands, other bytes as \xHH, cut at 64 bytes.  destino: 300 bytes.
void describe(char *destino, const uint8_t *texto, size_t longitud);

// Reading (carga.cpp): the input of a reading context over a file, read
// from its file (a binary record whose reading failed drops the rest of
// the file, so that its closing does not report it again); over a memory
// file, fm's bytes (a failed memory file puts the context in error).
void carga_fichero(quibsave *c);
void carga_fichmem(quibsave *c, const fichmem *fm);

// Reads and drops what is left of a file whose record was bad (carga.cpp).
void descarta_resto(lc_fichero *f);

// Binary writing (carga.cpp): fills in the header of a whole record.
// *entero receives the CRC-32 of the whole record (header and fields), the
// memory file's; false when there is no header.
bool bin_termina(quibsave *c, uint32_t *entero);

// Text reading: the context's input is datos[0..n) (a UTF-8 BOM skipped).
void texto_prepara(quibsave *c, const uint8_t *datos, size_t n);

// Binary reading: checks the record at datos[0..n) (header, length,
// checksum) and makes its fields the context's input.  fm, when given, is
// the memory file that holds exactly those bytes: a record that fills it
// is checked against the memory file's CRC-32 (which it may already know),
// the record's own being derived from it.
void bin_prepara(quibsave *c, const uint8_t *datos, size_t n, const fichmem *fm = nullptr);

// Binary writing: folds the bytes written since the last fold into the
// context's CRC.
inline void bin_pliega(quibsave *c) {
  const Buffer &b = c->salida;
  if (b.longitud > c->plegado) {
    c->crc = zundra_crc32::calcula(c->crc, b.datos + c->plegado, b.longitud - c->plegado);
    c->plegado = b.longitud;
  }
}

}  // namespace fundix

#endif
