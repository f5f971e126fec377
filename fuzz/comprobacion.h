// comprobacion.h - what the fuzz targets of the text families share: a
// report handler that records instead of printing, a property check that
// stops the fuzzer with a message, the live counts of every sibling that
// hands out owned things (the tests' own, from tests/support/vivos.h), and
// decoders of the C string literals the quoting primitives write (so a
// target can read a literal back).
#ifndef ZUNDRA_FUZZ_COMPROBACION_H
#define ZUNDRA_FUZZ_COMPROBACION_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fundix.h"
#include "qbassert.h"
#include "quibio.h"
#include "quibstr.h"
#include "tablix.h"
#include "vivos.h"

namespace fuzz {

// The reports made since the last limpia_informes(), kept, never printed
// (a fuzzer that printed each report would spend its time writing).
struct Informes {
  uint32_t cuantos = 0;
  std::vector<std::string> expresiones;  // the first few, for messages
};

inline Informes &informes() {
  static Informes i;
  return i;
}

inline void recoge_informe(const char *expresion, const char *, int) {
  Informes &i = informes();
  ++i.cuantos;
  if (i.expresiones.size() < 8) i.expresiones.emplace_back(expresion);
}

// Installs the recording handler once; call at the start of every input.
inline void limpia_informes() {
  static bool instalado = false;
  if (!instalado) {
    qbassert_instala_manejador(recoge_informe);
    instalado = true;
  }
  informes() = Informes{};
}

// A broken property: print what broke and abort, which libFuzzer turns
// into a crash report with the reproducer saved.
[[noreturn]] inline void falla(const char *que, const std::string &detalle) {
  std::fprintf(stderr, "propiedad rota: %s\n%s\n", que, detalle.c_str());
  for (const std::string &e : informes().expresiones) {
    std::fprintf(stderr, "  informe: %s\n", e.c_str());
  }
  std::abort();
}

#define FUZZ_VERIFICA(cond, detalle)              \
  do {                                            \
    if (!(cond)) ::fuzz::falla(#cond, (detalle)); \
  } while (0)

// The live counts, shared with the tests.
using prueba::describe;
using prueba::Vivos;
using prueba::vivos;

// Takes an owned narrow string: copies it and releases it.
inline std::string toma(char *cadena) {
  std::string r(cadena);
  quibstr_destruye(&cadena);
  return r;
}

// Printable text for a message: bytes outside printable ASCII as \xHH.
inline std::string visible(const std::string &s) {
  std::string r;
  char b[8];
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      r += static_cast<char>(c);
    } else {
      std::snprintf(b, sizeof b, "\\x%02X", c);
      r += b;
    }
  }
  return r;
}

namespace detalle {

inline bool es_octal(char c) {
  return c >= '0' && c <= '7';
}

inline int valor_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads the body of a literal from s[i] up to its closing quote, calling
// pon(value) for each character it stands for; universal character names
// only when ancho.  Gives the index after the closing quote, or nothing
// when the body is not a well-formed literal of the kind the primitives
// write: only printable ASCII, no raw quote, no escape that C reads
// otherwise, no "??" (a trigraph start).
template <class Pon>
std::optional<size_t> lee_cuerpo(const std::string &s, size_t i, bool ancho, Pon pon) {
  char anterior = '\0';
  while (i < s.size()) {
    char c = s[i];
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7F) return std::nullopt;
    if (c == '"') return i + 1;
    if (c == '?' && anterior == '?') return std::nullopt;
    anterior = c;
    if (c != '\\') {
      pon(static_cast<uint32_t>(u));
      ++i;
      continue;
    }
    if (++i >= s.size()) return std::nullopt;
    char e = s[i];
    // Trigraphs are replaced before escapes are read: a "?" of an escape
    // counts too, so the last character of every escape is remembered.
    anterior = e;
    switch (e) {
      case '"':
      case '\\':
      case '?':
      case '\'':
        pon(static_cast<uint32_t>(static_cast<unsigned char>(e)));
        ++i;
        continue;
      case 'a':
        pon(7);
        ++i;
        continue;
      case 'b':
        pon(8);
        ++i;
        continue;
      case 'f':
        pon(12);
        ++i;
        continue;
      case 'n':
        pon(10);
        ++i;
        continue;
      case 'r':
        pon(13);
        ++i;
        continue;
      case 't':
        pon(9);
        ++i;
        continue;
      case 'v':
        pon(11);
        ++i;
        continue;
      default:
        break;
    }
    if (es_octal(e)) {
      uint32_t v = 0;
      int n = 0;
      while (n < 3 && i < s.size() && es_octal(s[i])) {
        v = v * 8 + static_cast<uint32_t>(s[i] - '0');
        ++i, ++n;
      }
      if (!ancho && v > 0xFF) return std::nullopt;
      pon(v);
      continue;
    }
    if (ancho && (e == 'u' || e == 'U')) {
      int n = e == 'u' ? 4 : 8;
      uint32_t v = 0;
      ++i;
      for (int k = 0; k < n; ++k, ++i) {
        if (i >= s.size() || valor_hex(s[i]) < 0) return std::nullopt;
        v = v * 16 + static_cast<uint32_t>(valor_hex(s[i]));
      }
      // C forbids naming a surrogate, a basic character or a control.
      if ((v >= 0xD800 && v < 0xE000) || v > 0x10FFFF || v < 0xA0) return std::nullopt;
      pon(v);
      continue;
    }
    return std::nullopt;  // \x or an escape C does not know
  }
  return std::nullopt;  // no closing quote
}

}  // namespace detalle

// The bytes a narrow literal "..." stands for, when s[i..] begins with
// one; *fin receives the index after it.
inline std::optional<std::string> lee_literal(const std::string &s, size_t i, size_t *fin) {
  if (i >= s.size() || s[i] != '"') return std::nullopt;
  std::string r;
  auto f = detalle::lee_cuerpo(s, i + 1, false, [&](uint32_t v) { r += static_cast<char>(v); });
  if (!f) return std::nullopt;
  *fin = *f;
  return r;
}

// The UTF-16 units a wide literal L"..." stands for.
inline std::optional<std::u16string> lee_literal_ancho(const std::string &s, size_t i,
                                                       size_t *fin) {
  if (i + 1 >= s.size() || s[i] != 'L' || s[i + 1] != '"') return std::nullopt;
  std::u16string r;
  bool bien = true;
  auto f = detalle::lee_cuerpo(s, i + 2, true, [&](uint32_t v) {
    if (v > 0xFFFF) {
      v -= 0x10000;
      r += static_cast<char16_t>(0xD800 + (v >> 10));
      r += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else if (v >= 0xD800 && v < 0xE000) {
      bien = false;  // an octal escape naming a surrogate unit
    } else {
      r += static_cast<char16_t>(v);
    }
  });
  if (!f || !bien) return std::nullopt;
  *fin = *f;
  return r;
}

// Splits s at every line feed (n line feeds give n + 1 pieces).
inline std::vector<std::string> parte_en_lineas(const std::string &s) {
  std::vector<std::string> r;
  size_t inicio = 0;
  for (;;) {
    size_t p = s.find('\n', inicio);
    if (p == std::string::npos) {
      r.push_back(s.substr(inicio));
      return r;
    }
    r.push_back(s.substr(inicio, p - inicio));
    inicio = p + 1;
  }
}

// Reads fuzz input as a small sequence of choices, then texts.
class Lector {
 public:
  Lector(const uint8_t *datos, size_t n) : datos_(datos), n_(n) {}
  uint8_t byte() { return i_ < n_ ? datos_[i_++] : 0; }
  // The next text up to a NUL (consumed) or the end.
  std::string texto() {
    std::string r;
    while (i_ < n_ && datos_[i_] != 0) r += static_cast<char>(datos_[i_++]);
    if (i_ < n_) ++i_;
    return r;
  }
  // Everything left, cut at its first NUL (it goes to C strings).
  std::string resto() {
    std::string r;
    while (i_ < n_ && datos_[i_] != 0) r += static_cast<char>(datos_[i_++]);
    i_ = n_;
    return r;
  }

 private:
  const uint8_t *datos_;
  size_t n_;
  size_t i_ = 0;
};

}  // namespace fuzz

#endif
