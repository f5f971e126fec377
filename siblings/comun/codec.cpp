// codec.cpp - the whole-text conversions of codec.h: UTF-8 and UTF-16
// each way, and the narrow text of the system, which on Windows is the
// one place that calls the code-page functions.
#include "codec.h"

#include <algorithm>
#include <climits>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace zundra_codec {

namespace {

// Where a conversion's output goes: the first capacidad units are kept,
// and total counts them all.
template <class Unidad>
struct Destino {
  Unidad *destino;
  size_t capacidad;
  size_t total = 0;

  void pon(const Unidad *p, size_t n) noexcept {
    if (total < capacidad) {
      const size_t k = std::min(n, capacidad - total);
      std::copy(p, p + k, destino + total);
    }
    total += n;
  }
};

// UTF-16 to UTF-8, substituting or (estricto) stopping at the first lone
// surrogate; gives its offset, or kBienFormado.
size_t codifica(const qb_wchar *texto, size_t n, Destino<char> &salida, bool estricto) noexcept {
  const qb_wchar *p = texto, *e = texto + n;
  while (p < e) {
    // A run of ASCII goes as it is.
    const qb_wchar *q = p;
    char trozo[64];
    size_t k = 0;
    while (q < e && static_cast<uint16_t>(*q) < 0x80 && k < sizeof trozo) {
      trozo[k++] = static_cast<char>(*q++);
    }
    if (k > 0) {
      salida.pon(trozo, k);
      p = q;
      continue;
    }
    const Paso paso = utf16_paso(p, e);
    if (!paso.valido && estricto) return static_cast<size_t>(p - texto);
    char bytes[4];
    salida.pon(bytes, utf8_pon(paso.punto, bytes));
    p += paso.largo;
  }
  return kBienFormado;
}

}  // namespace

size_t longitud(const qb_wchar *texto) noexcept {
  const qb_wchar *p = texto;
  while (*p != 0) ++p;
  return static_cast<size_t>(p - texto);
}

size_t utf8_a_utf16(const char *texto, size_t n, qb_wchar *destino, size_t capacidad) noexcept {
  Destino<qb_wchar> salida{destino, capacidad};
  const auto *p = reinterpret_cast<const unsigned char *>(texto);
  const auto *e = p + n;
  while (p < e) {
    const auto *q = p;
    qb_wchar trozo[64];
    size_t k = 0;
    while (q < e && *q < 0x80 && k < 64) trozo[k++] = *q++;
    if (k > 0) {
      salida.pon(trozo, k);
      p = q;
      continue;
    }
    const Paso paso = utf8_paso(p, e);
    qb_wchar unidades[2];
    salida.pon(unidades, utf16_pon(paso.punto, unidades));
    p += paso.largo;
  }
  return salida.total;
}

size_t utf16_a_utf8(const qb_wchar *texto, size_t n, char *destino, size_t capacidad) noexcept {
  Destino<char> salida{destino, capacidad};
  codifica(texto, n, salida, false);
  return salida.total;
}

size_t utf16_a_utf8_estricto(const qb_wchar *texto, size_t n, char *destino, size_t capacidad,
                             size_t *total) noexcept {
  Destino<char> salida{destino, capacidad};
  const size_t donde = codifica(texto, n, salida, true);
  *total = salida.total;
  return donde;
}

#if defined(_WIN32)

namespace {

bool ansi_es_utf8() noexcept {
  return GetACP() == CP_UTF8;
}

}  // namespace

// Narrow texts of the library are owned strings (at most 0x7FFFFF00
// units), so their lengths fit in int.
size_t ansi_a_ancho(const char *texto, size_t n, qb_wchar *destino, size_t capacidad) noexcept {
  if (ansi_es_utf8()) return utf8_a_utf16(texto, n, destino, capacidad);
  if (n == 0) return 0;
  const int largo = static_cast<int>(std::min<size_t>(n, INT_MAX));
  const int m = MultiByteToWideChar(CP_ACP, 0, texto, largo, nullptr, 0);
  if (m <= 0) return 0;
  if (capacidad >= static_cast<size_t>(m)) {
    MultiByteToWideChar(CP_ACP, 0, texto, largo, destino, m);
  }
  return static_cast<size_t>(m);
}

// In pieces of up to 64 units (a surrogate pair is never split), so
// nothing is allocated; a piece that the system does not convert gives
// the default character for each of its units.
size_t ancho_a_ansi(const qb_wchar *texto, size_t n, char *destino, size_t capacidad) noexcept {
  if (ansi_es_utf8()) return utf16_a_utf8(texto, n, destino, capacidad);
  Destino<char> salida{destino, capacidad};
  const qb_wchar *p = texto, *e = texto + n;
  while (p < e) {
    int k = static_cast<int>(std::min<size_t>(static_cast<size_t>(e - p), 64));
    if (k == 64 && e - p > 64 && IS_HIGH_SURROGATE(p[63]) && IS_LOW_SURROGATE(p[64])) ++k;
    char bytes[512];
    const int m = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, p, k, bytes, sizeof bytes,
                                      nullptr, nullptr);
    if (m > 0) {
      salida.pon(bytes, static_cast<size_t>(m));
    } else {
      for (int i = 0; i < k; ++i) salida.pon("?", 1);
    }
    p += k;
  }
  return salida.total;
}

#else

size_t ansi_a_ancho(const char *texto, size_t n, qb_wchar *destino, size_t capacidad) noexcept {
  return utf8_a_utf16(texto, n, destino, capacidad);
}

size_t ancho_a_ansi(const qb_wchar *texto, size_t n, char *destino, size_t capacidad) noexcept {
  return utf16_a_utf8(texto, n, destino, capacidad);
}

#endif

}  // namespace zundra_codec
