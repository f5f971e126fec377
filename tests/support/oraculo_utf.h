// oraculo_utf.h - the reference UTF-8 / UTF-16 conversions that the tests
// and the fuzz targets check the libraries against.  Written from the
// Unicode Standard's table of well-formed UTF-8 byte sequences, apart
// from the libraries' own codec, with the same rule for ill-formed input:
// each maximal subpart of an ill-formed UTF-8 sequence is one U+FFFD, and
// so is each lone UTF-16 surrogate.  Header only, no library needed.
#ifndef ZUNDRA_ORACULO_UTF_H
#define ZUNDRA_ORACULO_UTF_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace oraculo_utf {

// One row of the table: the lead bytes it covers, the length of the
// sequence, and the range of each byte that follows the lead.
struct Fila {
  unsigned char desde, hasta;
  int largo;
  unsigned char rango[3][2];
};

inline constexpr Fila kFilas[] = {
    {0x00, 0x7F, 1, {}},
    {0xC2, 0xDF, 2, {{0x80, 0xBF}}},
    {0xE0, 0xE0, 3, {{0xA0, 0xBF}, {0x80, 0xBF}}},
    {0xE1, 0xEC, 3, {{0x80, 0xBF}, {0x80, 0xBF}}},
    {0xED, 0xED, 3, {{0x80, 0x9F}, {0x80, 0xBF}}},
    {0xEE, 0xEF, 3, {{0x80, 0xBF}, {0x80, 0xBF}}},
    {0xF0, 0xF0, 4, {{0x90, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {0xF1, 0xF3, 4, {{0x80, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {0xF4, 0xF4, 4, {{0x80, 0x8F}, {0x80, 0xBF}, {0x80, 0xBF}}},
};

inline void pon_utf16(std::u16string &r, char32_t cp) {
  if (cp >= 0x10000) {
    r += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
    r += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
  } else {
    r += static_cast<char16_t>(cp);
  }
}

// UTF-8 to UTF-16.  *bien (when given) says whether s was well formed.
inline std::u16string a_utf16(const std::string &s, bool *bien = nullptr) {
  std::u16string r;
  bool todo_bien = true;
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const Fila *fila = nullptr;
    for (const Fila &f : kFilas) {
      if (c >= f.desde && c <= f.hasta) fila = &f;
    }
    size_t tomados = 1;
    bool completa = fila != nullptr;
    if (fila != nullptr) {
      for (int k = 0; k + 1 < fila->largo; ++k, ++tomados) {
        if (i + tomados >= s.size()) {
          completa = false;
          break;
        }
        const unsigned char b = static_cast<unsigned char>(s[i + tomados]);
        if (b < fila->rango[k][0] || b > fila->rango[k][1]) {
          completa = false;
          break;
        }
      }
    }
    if (!completa) {
      todo_bien = false;
      r += u'\uFFFD';
      i += tomados;
      continue;
    }
    char32_t cp = fila->largo == 1 ? c : c & (0x7F >> fila->largo);
    for (int k = 1; k < fila->largo; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    pon_utf16(r, cp);
    i += static_cast<size_t>(fila->largo);
  }
  if (bien != nullptr) *bien = todo_bien;
  return r;
}

// UTF-16 to UTF-8.  *bien (when given) says whether w was well formed.
inline std::string a_utf8(const std::u16string &w, bool *bien = nullptr) {
  std::string r;
  bool todo_bien = true;
  for (size_t i = 0; i < w.size(); ++i) {
    char32_t cp = w[i];
    const bool alto = cp >= 0xD800 && cp <= 0xDBFF;
    const bool bajo_sigue = i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF;
    if (alto && bajo_sigue) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (w[++i] - 0xDC00);
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      todo_bien = false;
      cp = 0xFFFD;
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
  if (bien != nullptr) *bien = todo_bien;
  return r;
}

}  // namespace oraculo_utf

#endif
