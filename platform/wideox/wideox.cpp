// wideox.cpp - narrow to wide (UTF-16) text: the ANSI code page on
// Windows, UTF-8 elsewhere.
#include "wideox.h"

#include <cstring>
#include <vector>

#include "qbassert.h"
#include "quibstr.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

constexpr const char *kUbicacion = "wideox";

#if defined(_WIN32)

// A 32-bit process holds less than 2 GiB, so the length fits in int.
void convierte(const char *texto, std::vector<qb_wchar> &salida) {
  int largo = static_cast<int>(std::strlen(texto));
  if (largo == 0) return;
  int m = MultiByteToWideChar(CP_ACP, 0, texto, largo, nullptr, 0);
  if (m <= 0) return;
  salida.resize(static_cast<size_t>(m));
  MultiByteToWideChar(CP_ACP, 0, texto, largo, salida.data(), m);
}

#else

constexpr qb_wchar kReemplazo = 0xFFFD;

// Bytes that follow a lead byte: 10xxxxxx.
inline bool es_continuacion(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// UTF-8.  A sequence is a lead byte and the continuation bytes that follow
// it, up to the length the lead announces; it gives its character, or one
// U+FFFD when it is cut short, overlong, a surrogate or beyond U+10FFFF.
// A stray continuation byte, and a byte F8..FF, is one U+FFFD by itself.
// The NUL is not a continuation byte, so nothing past it is read.
void convierte(const char *texto, std::vector<qb_wchar> &salida) {
  const auto *p = reinterpret_cast<const unsigned char *>(texto);
  while (*p != 0) {
    unsigned char c = *p;
    if (c < 0x80) {
      salida.push_back(c);
      ++p;
      continue;
    }
    int largo;
    uint32_t cp;
    uint32_t minimo;
    if (c >= 0xC0 && c < 0xE0) {
      largo = 2, cp = c & 0x1F, minimo = 0x80;
    } else if (c >= 0xE0 && c < 0xF0) {
      largo = 3, cp = c & 0x0F, minimo = 0x800;
    } else if (c >= 0xF0 && c < 0xF8) {
      largo = 4, cp = c & 0x07, minimo = 0x10000;
    } else {
      salida.push_back(kReemplazo);
      ++p;
      continue;
    }
    int n = 1;
    while (n < largo && es_continuacion(p[n])) {
      cp = (cp << 6) | (p[n] & 0x3F);
      ++n;
    }
    p += n;
    if (n < largo || cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
      salida.push_back(kReemplazo);
    } else if (cp >= 0x10000) {
      cp -= 0x10000;
      salida.push_back(static_cast<qb_wchar>(0xD800 + (cp >> 10)));
      salida.push_back(static_cast<qb_wchar>(0xDC00 + (cp & 0x3FF)));
    } else {
      salida.push_back(static_cast<qb_wchar>(cp));
    }
  }
}

#endif

}  // namespace

extern "C" {

qb_wchar *utunicode_ANSI_a_UNICODE(const char *texto) {
  if (texto == nullptr) return nullptr;
  try {
    std::vector<qb_wchar> unidades;
    convierte(texto, unidades);
    unidades.push_back(0);
    return widestr_copia_n(unidades.data(), static_cast<uint32_t>(unidades.size() - 1));
  } catch (...) {
    error_interno("memoria suficiente para la conversion", kUbicacion, __LINE__);
    return nullptr;
  }
}

}  // extern "C"
