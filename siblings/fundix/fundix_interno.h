// fundix_interno.h - what the parts of fundix share: the registration
// context, the growable output buffer, field kinds, little-endian access,
// owned strings of both widths and error reporting.
#ifndef FUNDIX_INTERNO_H
#define FUNDIX_INTERNO_H

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "comprueba.h"
#include "crc32.h"
#include "fundix.h"
#include "lee_en_bloques.h"
#include "quibstr.h"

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

// A growable byte buffer: amortised doubling, or exactly the room asked
// for when that is more than double (a large block then costs no slack and
// no later copy).  Its storage is malloc'ed, or, when almacen is set, the
// storage of that memory file (quibio's), so that the bytes of a writing
// context over a memory file are built where they are given back.  A
// failed growth sets fallo and leaves the content as it was.
struct Buffer {
  uint8_t *datos = nullptr;    // the bytes written so far
  size_t longitud = 0;         // bytes in use
  size_t capacidad = 0;        // bytes allocated
  bool fallo = false;          // memory ran out or the record grew too large
  fichmem *almacen = nullptr;  // the memory file that holds datos, if any

  Buffer() = default;
  Buffer(const Buffer &) = delete;
  Buffer &operator=(const Buffer &) = delete;
  ~Buffer() {
    anota_longitud();
    if (almacen != nullptr) {
      fichmem_destruye(&almacen);
    } else {
      std::free(datos);
    }
  }

  // The bytes in use as a memory file, handed over to the caller (the
  // buffer is left empty); nullptr when memory ran out.  crc, when given,
  // is the CRC-32 of those bytes, which the memory file then keeps.
  fichmem *entrega(const uint32_t *crc = nullptr);

  // Room for n more bytes; false (and fallo) when it cannot be had.
  bool reserva(size_t n) { return n <= capacidad - longitud || crece(n); }
  // n bytes appended for the caller to fill; nullptr when no room.
  uint8_t *hueco(size_t n) {
    if (!reserva(n)) return nullptr;
    uint8_t *p = datos + longitud;
    longitud += n;
    return p;
  }
  void anyade(const void *p, size_t n) {
    if (n == 0) return;
    if (uint8_t *d = hueco(n)) std::memcpy(d, p, n);
  }
  void anyade(char c) {
    if (uint8_t *d = hueco(1)) *d = static_cast<uint8_t>(c);
  }

 private:
  bool crece(size_t n);
  // Keeps the length in use as the first allocation of the next buffer.
  void anota_longitud();
};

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

// Field names are checked a block at a time: 16 bytes with SSE2, 8 in a
// 64-bit word elsewhere.  A block is read only when every byte before it
// is a name's byte, and never across a page that the string does not
// reach (an unaligned block only when it stays in its page, else the
// aligned one that holds its first byte), so it may read past the
// terminator, never past the page: the sanitizers are told not to check
// those loads.
#define FUNDIX_LEE_BLOQUES ZUNDRA_LEE_EN_BLOQUES inline

#if defined(__SSE2__)
// Bit i set for each byte i of the block that a name may hold: ASCII
// letters, digits, '_', '.' and '-'.  x lies in [lo, hi] when x + (0x80 -
// lo), as a signed byte, is below hi - lo + 1 - 0x80; a letter in either
// case is a lower-case one with bit 5 set.
inline unsigned bytes_de_nombre(__m128i v) {
  auto entre = [](__m128i x, int lo, int hi) {
    __m128i t = _mm_add_epi8(x, _mm_set1_epi8(static_cast<char>(0x80 - lo)));
    return _mm_cmplt_epi8(t, _mm_set1_epi8(static_cast<char>(hi - lo + 1 - 0x80)));
  };
  __m128i validos = _mm_or_si128(
      _mm_or_si128(entre(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z'), entre(v, '0', '9')),
      _mm_or_si128(entre(v, '-', '.'), _mm_cmpeq_epi8(v, _mm_set1_epi8('_'))));
  return static_cast<unsigned>(_mm_movemask_epi8(validos));
}
#else
inline constexpr uint64_t k01 = 0x0101010101010101u;
inline constexpr uint64_t k7F = 0x7F7F7F7F7F7F7F7Fu;
inline constexpr uint64_t k80 = 0x8080808080808080u;

// Bit 7 of each byte of v (each below 0x80) whose value lies in [lo, hi]:
// v + (0x80 - lo) reaches bit 7 from lo up, v + (0x7F - hi) up to hi does
// not; no sum carries into the next byte.
constexpr uint64_t entre(uint64_t v, uint8_t lo, uint8_t hi) {
  return (v + k01 * (0x80u - lo)) & ~(v + k01 * (0x7Fu - hi)) & k80;
}

// Bit 7 of each byte of w that a name may hold.
constexpr uint64_t bytes_de_nombre(uint64_t w) {
  uint64_t b = w & k7F;
  uint64_t validos = entre(b | k01 * 0x20u, 'a', 'z') | entre(b, '0', '9') | entre(b, '-', '.') |
                     entre(b, '_', '_');
  return validos & ~w;  // a byte of 0x80 or more is none of them
}

static_assert(bytes_de_nombre(0x2F2E2D5F5A41617Au) == 0x0080808080808080u);
static_assert(bytes_de_nombre(0x005B40603A39302Fu) == 0x0000000000808000u);
static_assert(bytes_de_nombre(0xE1C1FF7B7E205E00u) == 0);
#endif

// The length of a valid field name (1 to 255 bytes of ASCII letters,
// digits, '_', '.', '-'), or 0 for an invalid one.
FUNDIX_LEE_BLOQUES size_t longitud_nombre(const char *nombre) {
#if defined(__SSE2__)
  constexpr size_t kAncho = 16, kPagina = 4096;
  const char *p = nombre;
  for (size_t n = 0; n < 256;) {
    uintptr_t dir = reinterpret_cast<uintptr_t>(p);
    size_t desfase = (dir & (kPagina - 1)) <= kPagina - kAncho ? 0 : dir & (kAncho - 1);
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p - desfase));
    unsigned otros = (~bytes_de_nombre(v) & 0xFFFFu) >> desfase;
    if (otros != 0) {
      unsigned i = static_cast<unsigned>(std::countr_zero(otros));
      unsigned ceros =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
      n += i;
      return n > 0 && n <= 255 && ((ceros >> (desfase + i)) & 1u) != 0 ? n : 0;
    }
    n += kAncho - desfase;
    p += kAncho - desfase;
  }
#else
  using Palabra [[gnu::may_alias, gnu::aligned(8)]] = uint64_t;
  constexpr size_t kAncho = 8;
  uintptr_t dir = reinterpret_cast<uintptr_t>(nombre);
  size_t desfase = dir & (kAncho - 1);
  const Palabra *p = reinterpret_cast<const Palabra *>(dir - desfase);
  uint64_t delante = desfase == 0 ? 0 : (~uint64_t{0} >> (64 - 8 * desfase)) & k80;
  for (size_t base = 0; base < 256 + kAncho; base += kAncho, ++p, delante = 0) {
    uint64_t w = *p;
    uint64_t otros = ~(bytes_de_nombre(w) | delante) & k80;
    if (otros == 0) continue;
    unsigned i = static_cast<unsigned>(std::countr_zero(otros)) / 8;
    size_t n = base + i - desfase;
    return n > 0 && n <= 255 && ((w >> (8 * i)) & 0xFFu) == 0 ? n : 0;
  }
#endif
  return 0;
}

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
