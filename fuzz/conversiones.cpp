// Fuzz target: the text conversions, narrow (UTF-8 on Linux) to wide
// (UTF-16) with wideox and back with anchox.
//
// Input: the bytes are read both as narrow text (up to a NUL) and, in
// pairs, as UTF-16 units (up to a zero unit).  Besides crashes it checks,
// for every input: each conversion equals a reference written here from
// the headers' rules (each malformed UTF-8 sequence, stray continuation
// byte or byte F8..FF gives one U+FFFD, never taking an ASCII byte with
// it; a lone surrogate gives U+FFFD); the round trips hold where they
// must (valid UTF-8 to UTF-16 and back is the same bytes; UTF-16 to UTF-8
// and back is the same units once lone surrogates are replaced);
// anchox_copia_ansi measures the full length and writes a cut, terminated
// prefix into any room; nothing is reported; every string is released.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "anchox.h"
#include "comprobacion.h"
#include "quibstr.h"
#include "wideox.h"

namespace {

constexpr char32_t kReemplazo = 0xFFFD;

bool continuacion(unsigned char c) {
  return c >= 0x80 && c <= 0xBF;
}

void pon_punto(std::u16string &r, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    r += static_cast<char16_t>(0xD800 + (cp >> 10));
    r += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    r += static_cast<char16_t>(cp);
  }
}

// UTF-8 to UTF-16 by the rule of wideox.h.
std::u16string decodifica(const std::string &s) {
  std::u16string r;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int largo = c < 0x80 ? 1 : c < 0xC0 ? 0 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF8 ? 4 : 0;
    if (largo == 1) {
      r += static_cast<char16_t>(c);
      ++i;
      continue;
    }
    if (largo == 0) {  // stray continuation byte, or F8..FF
      pon_punto(r, kReemplazo);
      ++i;
      continue;
    }
    char32_t cp = c & (0x7F >> largo);
    int tomados = 1;
    while (tomados < largo && i + tomados < s.size() &&
           continuacion(static_cast<unsigned char>(s[i + tomados]))) {
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + tomados]) & 0x3F);
      ++tomados;
    }
    i += tomados;
    static const char32_t kMinimo[] = {0, 0, 0x80, 0x800, 0x10000};
    bool malo =
        tomados < largo || cp < kMinimo[largo] || (cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF;
    pon_punto(r, malo ? kReemplazo : cp);
  }
  return r;
}

// UTF-16 to UTF-8 by the rule of anchox.h.
std::string codifica(const std::u16string &w) {
  std::string r;
  for (size_t i = 0; i < w.size(); ++i) {
    char32_t cp = w[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < w.size() && w[i + 1] >= 0xDC00 &&
        w[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (w[++i] - 0xDC00);
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = kReemplazo;
    }
    if (cp < 0x80) {
      r += static_cast<char>(cp);
    } else if (cp < 0x800) {
      r += static_cast<char>(0xC0 | (cp >> 6));
      r += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      r += static_cast<char>(0xE0 | (cp >> 12));
      r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      r += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      r += static_cast<char>(0xF0 | (cp >> 18));
      r += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      r += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return r;
}

// The units of w with every lone surrogate replaced.
std::u16string sin_sueltos(const std::u16string &w) {
  return decodifica(codifica(w));
}

std::u16string a_ancho(const std::string &s) {
  qb_wchar *w = utunicode_ANSI_a_UNICODE(s.c_str());
  FUZZ_VERIFICA(w != nullptr, fuzz::visible(s));
  std::u16string r(reinterpret_cast<const char16_t *>(w));
  widestr_nousar_destruye(&w, "fuzz", __LINE__);
  return r;
}

std::string a_estrecho(const std::u16string &w) {
  char *s = unicode_a_salida_ANSI_tratando_error(reinterpret_cast<const qb_wchar *>(w.c_str()));
  FUZZ_VERIFICA(s != nullptr, "");
  return fuzz::toma(s);
}

std::string unidades(const std::u16string &w) {
  std::string r;
  char b[8];
  for (char16_t u : w) {
    std::snprintf(b, sizeof b, "%04X ", static_cast<unsigned>(u));
    r += b;
  }
  return r;
}

void comprueba(const uint8_t *datos, size_t n) {
  fuzz::Vivos antes = fuzz::vivos();
  fuzz::limpia_informes();

  // Narrow to wide, and back.
  fuzz::Lector lector(datos, n);
  std::string estrecho = lector.resto();
  std::u16string ancho = a_ancho(estrecho);
  std::u16string esperado = decodifica(estrecho);
  FUZZ_VERIFICA(ancho == esperado,
                fuzz::visible(estrecho) + " => " + unidades(ancho) + " / " + unidades(esperado));
  std::string vuelta = a_estrecho(ancho);
  FUZZ_VERIFICA(vuelta == codifica(ancho), fuzz::visible(estrecho));
  if (codifica(esperado) == estrecho) {  // valid UTF-8
    FUZZ_VERIFICA(vuelta == estrecho, fuzz::visible(estrecho));
  }

  // Wide to narrow, and back.
  std::u16string w;
  for (size_t i = 0; i + 1 < n; i += 2) {
    char16_t u = static_cast<char16_t>(datos[i] | (datos[i + 1] << 8));
    if (u == 0) break;
    w += u;
  }
  std::string s = a_estrecho(w);
  FUZZ_VERIFICA(s == codifica(w), unidades(w));
  FUZZ_VERIFICA(a_ancho(s) == sin_sueltos(w), unidades(w));

  // The copy into the caller's room: measured whole, cut at a byte.
  const qb_wchar *wc = reinterpret_cast<const qb_wchar *>(w.c_str());
  FUZZ_VERIFICA(anchox_copia_ansi(wc, nullptr, 0) == s.size(), unidades(w));
  uint32_t capacidad = n > 0 ? datos[0] % 64 : 0;
  std::vector<char> destino(capacidad + 1, '\x55');
  uint32_t total = anchox_copia_ansi(wc, destino.data(), capacidad);
  FUZZ_VERIFICA(total == s.size(), unidades(w));
  if (capacidad > 0) {
    size_t copiados = std::min<size_t>(s.size(), capacidad - 1);
    FUZZ_VERIFICA(std::string(destino.data()) == s.substr(0, copiados), unidades(w));
  }
  FUZZ_VERIFICA(destino[capacidad] == '\x55', "wrote past the room");

  FUZZ_VERIFICA(fuzz::informes().cuantos == 0, unidades(w));
  FUZZ_VERIFICA(fuzz::vivos() == antes,
                fuzz::describe(antes) + " / " + fuzz::describe(fuzz::vivos()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *datos, size_t n) {
  comprueba(datos, n);
  return 0;
}
