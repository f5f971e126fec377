// codec.h - the one text codec of the sibling libraries: UTF-8 and UTF-16
// each way, and the narrow text of the system (the ANSI code page on
// Windows, UTF-8 elsewhere).  A static library linked into each sibling
// that converts text; nothing of it is exported.
//
// Ill-formed input has one rule, in two forms:
//  - substituting (conversions that cannot fail): each maximal ill-formed
//    subsequence becomes one U+FFFD, the Unicode Standard's recommended
//    practice ("substitution of maximal subparts", chapter 3).  In UTF-8 a
//    maximal subpart is the longest run of bytes at that point that begins
//    some well-formed sequence, or else the one byte: so E2 82 41 gives
//    U+FFFD then "A" (E2 82 could have begun U+20AC), and F5 80 80 80 gives
//    four U+FFFD (F5 begins nothing, each 80 is a lone continuation byte),
//    as do overlong forms (C0 AF is two, E0 80 AF three), surrogates
//    (ED A0 80 is three) and values past U+10FFFF (F4 90 80 80 is four).
//    An ASCII byte is never taken into a bad sequence.  In UTF-16 each
//    lone surrogate (a high one not followed by a low one, a low one not
//    after a high one) is one U+FFFD.
//  - strict (readers that must refuse bad input): the same sequences are
//    ill-formed, and the first one stops the conversion.
// Nothing is read past the length given.
#ifndef ZUNDRA_CODEC_H
#define ZUNDRA_CODEC_H

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "comprueba.h"
#include "qbtipos.h"

namespace zundra_codec {

constexpr char32_t kReemplazo = 0xFFFD;

// Offset that the strict forms give for input that is well formed.
constexpr size_t kBienFormado = SIZE_MAX;

// One step of decoding: the code point of the sequence at the start of
// the input and its length, in bytes or units.  For an ill-formed
// sequence valido is false, punto is U+FFFD and largo is the length of
// the maximal subpart that U+FFFD stands for (at least 1).
struct Paso {
  char32_t punto;
  uint32_t largo;
  bool valido;
};

// The UTF-8 sequence at p; p < e.
inline Paso utf8_paso(const unsigned char *p, const unsigned char *e) noexcept {
  const unsigned c = p[0];
  if (c < 0x80) return {c, 1, true};
  uint32_t largo;
  char32_t punto;
  // The range of the second byte: narrower after E0 (no overlong), ED (no
  // surrogate), F0 (no overlong) and F4 (nothing past U+10FFFF).
  unsigned bajo = 0x80, alto = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    largo = 2, punto = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    largo = 3, punto = c & 0x0F;
    if (c == 0xE0) bajo = 0xA0;
    if (c == 0xED) alto = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    largo = 4, punto = c & 0x07;
    if (c == 0xF0) bajo = 0x90;
    if (c == 0xF4) alto = 0x8F;
  } else {
    return {kReemplazo, 1, false};  // 80..C1, F5..FF begin nothing
  }
  const size_t resto = static_cast<size_t>(e - p);
  for (uint32_t i = 1; i < largo; ++i) {
    if (i == resto) return {kReemplazo, i, false};
    const unsigned b = p[i];
    if (b < bajo || b > alto) return {kReemplazo, i, false};
    punto = (punto << 6) | (b & 0x3F);
    bajo = 0x80, alto = 0xBF;
  }
  return {punto, largo, true};
}

// The UTF-16 sequence at p (one unit, or a surrogate pair); p < e.
inline Paso utf16_paso(const qb_wchar *p, const qb_wchar *e) noexcept {
  const char32_t u = static_cast<uint16_t>(p[0]);
  if (u < 0xD800 || u > 0xDFFF) return {u, 1, true};
  if (u <= 0xDBFF && e - p >= 2) {
    const char32_t v = static_cast<uint16_t>(p[1]);
    if (v >= 0xDC00 && v <= 0xDFFF) return {0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00), 2, true};
  }
  return {kReemplazo, 1, false};
}

// Writes the UTF-8 form of the scalar value punto (not a surrogate, at
// most U+10FFFF) into out (room for 4); gives its length.
inline uint32_t utf8_pon(char32_t punto, char *out) noexcept {
  if (punto < 0x80) {
    out[0] = static_cast<char>(punto);
    return 1;
  }
  if (punto < 0x800) {
    out[0] = static_cast<char>(0xC0 | (punto >> 6));
    out[1] = static_cast<char>(0x80 | (punto & 0x3F));
    return 2;
  }
  if (punto < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (punto >> 12));
    out[1] = static_cast<char>(0x80 | ((punto >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (punto & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (punto >> 18));
  out[1] = static_cast<char>(0x80 | ((punto >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((punto >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (punto & 0x3F));
  return 4;
}

// Writes the UTF-16 form of the scalar value punto into out (room for 2);
// gives its length.
inline uint32_t utf16_pon(char32_t punto, qb_wchar *out) noexcept {
  if (punto < 0x10000) {
    out[0] = static_cast<qb_wchar>(punto);
    return 1;
  }
  out[0] = static_cast<qb_wchar>(0xD800 + ((punto - 0x10000) >> 10));
  out[1] = static_cast<qb_wchar>(0xDC00 + ((punto - 0x10000) & 0x3FF));
  return 2;
}

// Length of a NUL-terminated wide text, in units.
size_t longitud(const qb_wchar *texto) noexcept;

// The UTF-16 form of n bytes of narrow text (in UTF-8 or in any ANSI
// code page) has at most n units, so room for n units takes it in one
// pass; the UTF-8 form of n units has at most 3 n bytes.
//
// The whole-text conversions below take n bytes or units (NULs among
// them are converted as any character), write the first capacidad units
// or bytes of the result into destino (which may be NULL when capacidad
// is 0: a call that measures) and give the result's whole length.  No
// terminator is written.  Nothing is allocated.

// UTF-8 to UTF-16 and back, substituting.
size_t utf8_a_utf16(const char *texto, size_t n, qb_wchar *destino, size_t capacidad) noexcept;
size_t utf16_a_utf8(const qb_wchar *texto, size_t n, char *destino, size_t capacidad) noexcept;

// UTF-16 to UTF-8, strictly: kBienFormado and *total the result's
// length; or, at the first lone surrogate, its offset in units, with the
// result up to it written and its length in *total.
size_t utf16_a_utf8_estricto(const qb_wchar *texto, size_t n, char *destino, size_t capacidad,
                             size_t *total) noexcept;

// The narrow text of the system to UTF-16 and back, substituting.  On
// Windows the narrow text is in the ANSI code page, converted with
// MultiByteToWideChar and WideCharToMultiByte (CP_ACP); a character with
// no ANSI form becomes the code page's default character ("?"), never a
// look-alike (WC_NO_BEST_FIT_CHARS: best fit could turn a character into a
// quote or a backslash), and so does a lone surrogate.  When the ANSI code
// page is UTF-8, and on every other system, the narrow text is UTF-8 and
// the UTF-8 forms above convert it, so the one rule holds there too.  On
// Windows with a real code page, ansi_a_ancho writes the units only when
// all of them fit (callers measure first).
size_t ansi_a_ancho(const char *texto, size_t n, qb_wchar *destino, size_t capacidad) noexcept;
size_t ancho_a_ansi(const qb_wchar *texto, size_t n, char *destino, size_t capacidad) noexcept;

// A whole-text conversion of a sibling's entry, made into a new owned
// string: convierte(bloque, medida) writes the result into room for
// medida units of T and gives how many it wrote, and crea(bloque, n)
// makes the owned string of them.  The room is on the stack for a short
// text (512 bytes), else a block of its own, released before returning.
// medida past UINT32_MAX - 1, or no memory for the block, is reported at
// ubicacion and linea and gives nullptr.
template <class T, class Convierte, class Crea>
std::invoke_result_t<Crea &, const T *, size_t> a_cadena_propia(size_t medida,
                                                                const char *ubicacion, int linea,
                                                                Convierte &&convierte,
                                                                Crea &&crea) {
  if (medida > UINT32_MAX - 1) {
    zundra_comprueba::informa("longitud de la conversion <= maxima", ubicacion, linea);
    return nullptr;
  }
  constexpr size_t kCorto = 512 / sizeof(T);
  T corto[kCorto];
  T *bloque = medida <= kCorto ? corto : new (std::nothrow) T[medida];
  if (bloque == nullptr) {
    zundra_comprueba::sin_memoria(ubicacion, linea, "la conversion");
    return nullptr;
  }
  const size_t escritos = convierte(bloque, medida);
  auto resultado = crea(static_cast<const T *>(bloque), escritos);
  if (bloque != corto) delete[] bloque;
  return resultado;
}

}  // namespace zundra_codec

#endif
