// interno.h - what the verbix units share: the location of reports, the
// precondition check and the escaping of string literals.
#ifndef VERBIX_INTERNO_H
#define VERBIX_INTERNO_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qbassert.h"

namespace verbix {

inline constexpr const char kUbicacion[] = "verbix";

// Reports texto at linea when cumple is false; yields cumple.
inline bool comprueba(bool cumple, const char *texto, int linea) {
  if (!cumple) error_interno(texto, kUbicacion, linea);
  return cumple;
}

#define VERBIX_NO_NULO(p) ::verbix::comprueba((p) != nullptr, "(" #p ") != NULL", __LINE__)

// ---- escaping ------------------------------------------------------------
//
// Every character is written as printable ASCII: " and \ with a backslash,
// the seven control characters that C names by a letter by that letter,
// every other unit below 0x20, 0x7F and (narrow) every byte from 0x80 up
// as a three-digit octal escape, and a "?" right after a "?" as "\?" so
// that no trigraph can form.  Wide literals name U+00A0 and up by
// universal character names.

// The escape of each byte (the "?" rule aside): its length and text.
struct Escape {
  uint8_t longitud = 0;
  char texto[4] = {};
};

struct TablaEscapes {
  Escape e[256];
  constexpr TablaEscapes() : e() {
    for (int c = 0; c < 256; ++c) {
      Escape &x = e[c];
      char letra = 0;
      switch (c) {
        case '\a':
          letra = 'a';
          break;
        case '\b':
          letra = 'b';
          break;
        case '\f':
          letra = 'f';
          break;
        case '\n':
          letra = 'n';
          break;
        case '\r':
          letra = 'r';
          break;
        case '\t':
          letra = 't';
          break;
        case '\v':
          letra = 'v';
          break;
        case '"':
          letra = '"';
          break;
        case '\\':
          letra = '\\';
          break;
        default:
          break;
      }
      if (letra != 0) {
        x.longitud = 2;
        x.texto[0] = '\\';
        x.texto[1] = letra;
      } else if (c >= 0x20 && c < 0x7F) {
        x.longitud = 1;
        x.texto[0] = static_cast<char>(c);
      } else {
        x.longitud = 4;
        x.texto[0] = '\\';
        x.texto[1] = static_cast<char>('0' + ((c >> 6) & 7));
        x.texto[2] = static_cast<char>('0' + ((c >> 3) & 7));
        x.texto[3] = static_cast<char>('0' + (c & 7));
      }
    }
  }
};

inline constexpr TablaEscapes kEscapes{};

// Collects output in a local block and hands it on a block at a time, so
// the owned string is appended to a few times per call rather than once
// per character.  Anade is called as anade(const char *, size_t).
template <class Anade>
class Bloque {
 public:
  static constexpr size_t kHolgura = 16;  // the longest escape fits
  explicit Bloque(Anade &anade) : anade_(anade) {}
  ~Bloque() { vacia(); }
  Bloque(const Bloque &) = delete;
  Bloque &operator=(const Bloque &) = delete;

  // Where the next escape goes: at least kHolgura bytes of room.
  char *hueco() {
    if (n_ + kHolgura > sizeof buf_) vacia();
    return buf_ + n_;
  }
  void avanza(size_t k) { n_ += k; }
  void pon(char c) { *hueco() = c, ++n_; }
  void vacia() {
    if (n_ != 0) anade_(buf_, n_);
    n_ = 0;
  }

 private:
  Anade &anade_;
  char buf_[2048];
  size_t n_ = 0;
};

// Length of the narrow literal of the n bytes at t, quotes included.
inline size_t longitud_literal(const unsigned char *t, size_t n) {
  size_t total = 2;
  bool tras_interrogacion = false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = t[i];
    total += kEscapes.e[c].longitud;
    bool interrogacion = c == '?';
    total += interrogacion && tras_interrogacion;
    tras_interrogacion = interrogacion;
  }
  return total;
}

// Writes the escape of the unit c (below 0x100) into out; returns its
// length.  tras_interrogacion: the previous unit was a "?".
inline size_t escapa_byte(unsigned c, bool tras_interrogacion, char *out) {
  if (c == '?' && tras_interrogacion) {
    out[0] = '\\', out[1] = '?';
    return 2;
  }
  const Escape &x = kEscapes.e[c];
  std::memcpy(out, x.texto, 4);
  return x.longitud;
}

// The narrow literal of the n bytes at t, handed to anade.
template <class Anade>
void escribe_literal(const unsigned char *t, size_t n, Anade &anade) {
  Bloque<Anade> b(anade);
  b.pon('"');
  bool tras_interrogacion = false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = t[i];
    b.avanza(escapa_byte(c, tras_interrogacion, b.hueco()));
    tras_interrogacion = c == '?';
  }
  b.pon('"');
}

// Wide text as code points: a surrogate pair is one point, a lone
// surrogate (which no universal character name may name) is U+FFFD.
// Calls f(point) for each and gives back nothing.
template <class Unidad, class F>
void recorre_puntos(const Unidad *w, F &&f) {
  for (size_t i = 0; w[i] != 0; ++i) {
    uint32_t c = static_cast<uint16_t>(w[i]);
    if (c >= 0xD800 && c < 0xE000) {
      uint32_t siguiente = static_cast<uint16_t>(w[i + 1]);
      if (c < 0xDC00 && siguiente >= 0xDC00 && siguiente < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (siguiente - 0xDC00);
        ++i;
      } else {
        c = 0xFFFD;
      }
    }
    f(c);
  }
}

// Length of the escape of the code point c.
inline size_t longitud_punto(uint32_t c, bool tras_interrogacion) {
  if (c < 0xA0) return kEscapes.e[c].longitud + (c == '?' && tras_interrogacion);
  return c < 0x10000 ? 6 : 10;
}

// Writes the escape of the code point c into out; returns its length.
inline size_t escapa_punto(uint32_t c, bool tras_interrogacion, char *out) {
  if (c < 0xA0) return escapa_byte(c, tras_interrogacion, out);
  static constexpr char kHex[] = "0123456789ABCDEF";
  int cifras = c < 0x10000 ? 4 : 8;
  out[0] = '\\';
  out[1] = cifras == 4 ? 'u' : 'U';
  for (int k = 0; k < cifras; ++k) out[2 + k] = kHex[(c >> (4 * (cifras - 1 - k))) & 0xF];
  return 2 + static_cast<size_t>(cifras);
}

}  // namespace verbix

#endif
