// The benchmarks' record: its sample values, our write and read callbacks
// over it, and the hand-written memcpy encoder of the same fields, names
// and bytes (registro_comun.h).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "quibio.h"
#include "quibstr.h"
#include "registro_comun.h"

namespace bench {

// Makes the sample record, passes it through the library's callbacks, and encodes and decodes the
// same layout by hand. The name tables here drive both routes, and both go through the fields in
// one order: integers, reals, strings, sequence. Encoding takes three steps that must keep their
// order: longitud_codificada sizes the block, codifica fills it with a zero checksum, and sella
// stores the CRC. The decoder accepts only a sealed block and returns a record that must go to
// libera_decodificado, while one from lee_registro goes to libera_leido.
const char *const kNombresEnteros[kEnteros] = {"entero_0", "entero_1", "entero_2", "entero_3",
                                               "entero_4", "entero_5", "entero_6", "entero_7",
                                               "entero_8", "entero_9"};
const char *const kNombresReales[kReales] = {"real_0", "real_1", "real_2", "real_3", "real_4",
                                             "real_5", "real_6", "real_7", "real_8", "real_9"};
const char *const kNombresCadenas[kCadenas] = {"cadena_0", "cadena_1", "cadena_2", "cadena_3",
                                               "cadena_4"};

// The values depend only on the index, so two sources of the same length hold equal records, which
// the equality benchmark relies on.
Fuente::Fuente(uint32_t num_serie) : serie_(num_serie) {
  static const char *const textos[kCadenas] = {"alfa", "nombre del campo", "x", "ruta/al/fichero.h",
                                               "valor_por_defecto"};
  // For i = 5 this gives 98765 + 175 = 98940. The first and last entries are then replaced by the
  // extremes of the type.
  for (int i = 0; i < kEnteros; ++i) registro_.enteros[i] = (i - 4) * 98765 + i * i * 7;
  registro_.enteros[0] = INT32_MIN;
  registro_.enteros[kEnteros - 1] = INT32_MAX;
  for (int i = 0; i < kReales; ++i) registro_.reales[i] = 1.0 / (i + 3) + i * 1000.25;
  for (int i = 0; i < kCadenas; ++i) cadenas_[i] = textos[i];
  for (uint32_t i = 0; i < num_serie; ++i) serie_[i] = std::sin(i * 0.001) * 1000.0;
  // The pointers are taken after the strings have their text, since an assignment could move it.
  // They point into this object, which is why it cannot be copied.
  for (int i = 0; i < kCadenas; ++i) registro_.cadenas[i] = cadenas_[i].data();
  registro_.serie = serie_.data();
  registro_.num_serie = num_serie;
}

// ---- our callbacks ----------------------------------------------------

// Registers every field of the record: the write callback, and the body of
// the read one.
void registra_campos(Registro *r, quibsave *c) {
  // The order of registration is the order of the fields in the encoding, so a change here has to
  // be made in codifica, longitud_codificada and decodifica too.
  for (int i = 0; i < kEnteros; ++i) quibsave_int32(c, kNombresEnteros[i], &r->enteros[i]);
  for (int i = 0; i < kReales; ++i) quibsave_double(c, kNombresReales[i], &r->reales[i]);
  for (int i = 0; i < kCadenas; ++i) quibsave_cadena(c, kNombresCadenas[i], &r->cadenas[i]);
  quibsave_array_double(c, "serie", &r->serie, &r->num_serie);
}

void graba_registro(void *estructura, quibsave *c) {
  registra_campos(static_cast<Registro *>(estructura), c);
}

void *lee_registro(quibsave *c) {
  // Cleared memory leaves the pointers null until a field is read, so a partly filled record can
  // still be released.
  auto *r = static_cast<Registro *>(std::calloc(1, sizeof(Registro)));
  if (r != nullptr) registra_campos(r, c);
  return r;
}

// Releases a record made by lee_registro.
void libera_leido(Registro *r) {
  if (r == nullptr) return;
  for (char *&s : r->cadenas) quibstr_destruye_opcional(&s);
  std::free(r->serie);
  std::free(r);
}

// Whether a record read holds the source's values.
bool igual_a_fuente(const Registro *r, const Fuente &f) {
  const Registro *o = f.registro();
  // The counts are compared first, so the memcmp of the sequence below stays within both arrays.
  if (r == nullptr || r->num_serie != o->num_serie) return false;
  // Compares bits and not values, so reals must come back exactly, with no rounding allowed.
  if (std::memcmp(r->enteros, o->enteros, sizeof r->enteros) != 0 ||
      std::memcmp(r->reales, o->reales, sizeof r->reales) != 0)
    return false;
  for (int i = 0; i < kCadenas; ++i)
    if (r->cadenas[i] == nullptr || f.cadena(i) != r->cadenas[i]) return false;
  return r->num_serie == 0 || std::memcmp(r->serie, o->serie, r->num_serie * sizeof(double)) == 0;
}

// ---- the memcpy encoder ------------------------------------------------
// Our binary encoding written by hand (docs/formatos.md): the 16-byte
// header, then each field as its kind, its name's length, the name and the
// value, one memcpy a piece.

namespace {

constexpr uint8_t kMagia[4] = {'Q', 'B', 'S', 'V'};
// Header layout: magic at 0, version at 4, three zero bytes, payload length at 8 and CRC at 12.
constexpr size_t kCabecera = 16;
constexpr uint8_t kTipoInt32 = 3, kTipoDouble = 10, kTipoCadena = 11, kTipoArrayDouble = 16;
constexpr const char *kNombreSerie = "serie";

uint8_t *pon_u32(uint8_t *p, uint32_t v) {
  std::memcpy(p, &v, 4);  // x86 is little-endian, as the encoding
  return p + 4;
}

uint8_t *pon_nombre(uint8_t *p, uint8_t tipo, const char *nombre) {
  const size_t n = std::strlen(nombre);
  p[0] = tipo;
  // The length has a single byte, so a name can have at most 255 characters.
  p[1] = static_cast<uint8_t>(n);
  std::memcpy(p + 2, nombre, n);
  return p + 2 + n;
}

size_t largo_nombre(const char *nombre) {
  // The 2 stands for the kind and length bytes: "entero_0" takes 10.
  return 2 + std::strlen(nombre);
}

}  // namespace

// Must agree byte for byte with codifica, which writes without a bounds check. The ordinary record
// takes 16 for the header, 140 for integers, 160 for reals, 125 for strings and 8011 for the
// sequence: 8452 in all.
size_t longitud_codificada(const Registro &r) {
  size_t total = kCabecera;
  for (const char *n : kNombresEnteros) total += largo_nombre(n) + 4;
  for (const char *n : kNombresReales) total += largo_nombre(n) + 8;
  for (int i = 0; i < kCadenas; ++i)
    total += largo_nombre(kNombresCadenas[i]) + 4 + std::strlen(r.cadenas[i]);
  return total + largo_nombre(kNombreSerie) + 4 + r.num_serie * sizeof(double);
}

size_t codifica(const Registro &r, uint8_t *destino) {
  // Fields go first and the header last, because the payload length is known only at the end.
  uint8_t *p = destino + kCabecera;
  for (int i = 0; i < kEnteros; ++i) {
    p = pon_nombre(p, kTipoInt32, kNombresEnteros[i]);
    std::memcpy(p, &r.enteros[i], 4);
    p += 4;
  }
  for (int i = 0; i < kReales; ++i) {
    p = pon_nombre(p, kTipoDouble, kNombresReales[i]);
    std::memcpy(p, &r.reales[i], 8);
    p += 8;
  }
  for (int i = 0; i < kCadenas; ++i) {
    p = pon_nombre(p, kTipoCadena, kNombresCadenas[i]);
    // The text is stored with its length and without the terminating zero.
    const size_t n = std::strlen(r.cadenas[i]);
    p = pon_u32(p, static_cast<uint32_t>(n));
    std::memcpy(p, r.cadenas[i], n);
    p += n;
  }
  p = pon_nombre(p, kTipoArrayDouble, kNombreSerie);
  p = pon_u32(p, r.num_serie);
  std::memcpy(p, r.serie, r.num_serie * sizeof(double));
  p += r.num_serie * sizeof(double);
  const size_t total = static_cast<size_t>(p - destino);
  std::memcpy(destino, kMagia, 4);
  destino[4] = 1;  // version
  destino[5] = destino[6] = destino[7] = 0;
  // The stored length leaves the header out: 8452 - 16 = 8436 for the ordinary record.
  uint8_t *q = pon_u32(destino + 8, static_cast<uint32_t>(total - kCabecera));
  pon_u32(q, 0);
  return total;
}

void sella(uint8_t *datos, size_t num) {
  // The CRC covers the first 12 bytes and then the payload, skipping its own four bytes, so the
  // value already in that field does not matter.
  const uint32_t c = quibio_crc32(0, datos, 12);
  pon_u32(datos + 12, quibio_crc32(c, datos + kCabecera, static_cast<uint32_t>(num - kCabecera)));
}

Codificado::Codificado(const Registro &r)
    : datos(static_cast<uint8_t *>(std::malloc(longitud_codificada(r)))) {
  // On a failed allocation longitud stays 0 and datos null, which callers test before using the
  // block.
  if (datos != nullptr) longitud = codifica(r, datos);
}
Codificado::~Codificado() {
  std::free(datos);
}

// Releases a record made by decodifica.
void libera_decodificado(Registro *r) {
  if (r == nullptr) return;
  for (char *s : r->cadenas) std::free(s);
  std::free(r->serie);
  std::free(r);
}

// Decodes what codifica and sella wrote, checking as our reader does: the
// header, the CRC-32, each field's kind and name, every length against the
// input; nullptr for input that does not hold the record.
Registro *decodifica(const uint8_t *p, size_t n) {
  // The size test comes first, so the header bytes are read only when they exist.
  if (n < kCabecera || std::memcmp(p, kMagia, 4) != 0 || p[4] != 1 || p[5] != 0 || p[6] != 0 ||
      p[7] != 0)
    return nullptr;
  uint32_t largo, crc;
  std::memcpy(&largo, p + 8, 4);
  std::memcpy(&crc, p + 12, 4);
  // The length is matched with the input before the CRC runs over it, so a wrong length cannot
  // send the checksum past the end.
  if (largo != n - kCabecera || quibio_crc32(quibio_crc32(0, p, 12), p + kCabecera, largo) != crc)
    return nullptr;
  auto *r = static_cast<Registro *>(std::calloc(1, sizeof(Registro)));
  if (r == nullptr) return nullptr;
  const uint8_t *fin = p + n;
  p += kCabecera;
  auto toma = [&](void *destino, size_t num) {
    // Compares with the bytes left instead of advancing p first, so a huge length cannot overflow
    // the pointer.
    if (static_cast<size_t>(fin - p) < num) return false;
    std::memcpy(destino, p, num);
    p += num;
    return true;
  };
  auto campo = [&](uint8_t tipo, const char *nombre) {
    const size_t largo_n = std::strlen(nombre);
    if (static_cast<size_t>(fin - p) < 2 + largo_n || p[0] != tipo || p[1] != largo_n ||
        std::memcmp(p + 2, nombre, largo_n) != 0)
      return false;
    p += 2 + largo_n;
    return true;
  };
  bool bien = true;
  for (int i = 0; bien && i < kEnteros; ++i)
    bien = campo(kTipoInt32, kNombresEnteros[i]) && toma(&r->enteros[i], 4);
  for (int i = 0; bien && i < kReales; ++i)
    bien = campo(kTipoDouble, kNombresReales[i]) && toma(&r->reales[i], 8);
  for (int i = 0; bien && i < kCadenas; ++i) {
    uint32_t l = 0;
    // The length is checked before memchr reads the text. A zero byte inside is refused because
    // the C string would end there.
    bien = campo(kTipoCadena, kNombresCadenas[i]) && toma(&l, 4) &&
           static_cast<size_t>(fin - p) >= l && std::memchr(p, 0, l) == nullptr;
    if (bien) {
      // l + 1u cannot wrap: l fits in the bytes left, and those are fewer than the 32-bit payload
      // length.
      r->cadenas[i] = static_cast<char *>(std::malloc(l + 1u));
      bien = r->cadenas[i] != nullptr && toma(r->cadenas[i], l);
      if (bien) r->cadenas[i][l] = '\0';
    }
  }
  bien = bien && campo(kTipoArrayDouble, kNombreSerie) && toma(&r->num_serie, 4) &&
         static_cast<size_t>(fin - p) / sizeof(double) >= r->num_serie;
  if (bien) {
    // The extra byte keeps an empty sequence from asking malloc for 0 bytes, which may give null
    // and look like a failure.
    r->serie = static_cast<double *>(std::malloc(r->num_serie * sizeof(double) + 1));
    // Ending exactly at fin refuses input with bytes after the last field.
    bien = r->serie != nullptr && toma(r->serie, r->num_serie * sizeof(double)) && p == fin;
  }
  if (!bien) {
    // calloc left unread pointers null, so this frees just what was allocated before the failure.
    libera_decodificado(r);
    return nullptr;
  }
  return r;
}

// The whole content of a file, or "" when it cannot be read.
std::string lee_fichero(const std::string &ruta) {
  std::ifstream is(ruta, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>());
}

}  // namespace bench
