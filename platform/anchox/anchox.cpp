// anchox.cpp - wide (UTF-16) to narrow text: the ANSI code page on
// Windows, UTF-8 elsewhere.
#include "anchox.h"

#include <string>

#include "qbassert.h"
#include "quibstr.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

constexpr const char *kUbicacion = "anchox";

// Where converted bytes go: the first capacidad - 1 of them are kept in
// destino, and total counts them all.
struct Salida {
  char *destino;
  uint32_t capacidad;
  uint32_t total;

  void pon(const char *bytes, uint32_t n) {
    if (capacidad > 0 && total < capacidad - 1) {
      uint32_t libre = capacidad - 1 - total;
      uint32_t k = n < libre ? n : libre;
      for (uint32_t i = 0; i < k; ++i) destino[total + i] = bytes[i];
    }
    total += n;
  }

  void termina() {
    if (capacidad > 0) destino[total < capacidad - 1 ? total : capacidad - 1] = '\0';
  }
};

#if defined(_WIN32)

// Converts in pieces of up to 64 units (a surrogate pair is never split),
// so nothing is allocated.  WC_NO_BEST_FIT_CHARS: a character without an
// exact ANSI form becomes the default character instead of a look-alike
// (best fit can turn harmless characters into quotes or backslashes).
void convierte(const qb_wchar *texto, Salida &salida) {
  const UINT pagina = GetACP();
  const DWORD opciones = pagina == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const wchar_t *p = texto;
  while (*p != 0) {
    int n = 0;
    while (n < 64 && p[n] != 0) ++n;
    if (n == 64 && IS_HIGH_SURROGATE(p[63]) && IS_LOW_SURROGATE(p[64])) ++n;
    char bytes[512];
    int m = WideCharToMultiByte(CP_ACP, opciones, p, n, bytes, sizeof bytes, nullptr, nullptr);
    if (m > 0) {
      salida.pon(bytes, static_cast<uint32_t>(m));
    } else {
      for (int i = 0; i < n; ++i) salida.pon("?", 1);
    }
    p += n;
  }
}

#else

// UTF-8; a lone surrogate becomes U+FFFD.
void convierte(const qb_wchar *texto, Salida &salida) {
  for (const qb_wchar *p = texto; *p != 0; ++p) {
    uint32_t c = *p;
    if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    char b[4];
    uint32_t n;
    if (c < 0x80) {
      b[0] = static_cast<char>(c);
      n = 1;
    } else if (c < 0x800) {
      b[0] = static_cast<char>(0xC0 | (c >> 6));
      b[1] = static_cast<char>(0x80 | (c & 0x3F));
      n = 2;
    } else if (c < 0x10000) {
      b[0] = static_cast<char>(0xE0 | (c >> 12));
      b[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      b[2] = static_cast<char>(0x80 | (c & 0x3F));
      n = 3;
    } else {
      b[0] = static_cast<char>(0xF0 | (c >> 18));
      b[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      b[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      b[3] = static_cast<char>(0x80 | (c & 0x3F));
      n = 4;
    }
    salida.pon(b, n);
  }
}

#endif

}  // namespace

extern "C" {

uint32_t anchox_copia_ansi(const qb_wchar *texto, char *destino, uint32_t capacidad) {
  if (destino == nullptr && capacidad > 0) {
    error_interno("destino != NULL || capacidad == 0", kUbicacion, __LINE__);
    capacidad = 0;
  }
  Salida salida{destino, capacidad, 0};
  if (texto == nullptr) {
    error_interno("(texto) != NULL", kUbicacion, __LINE__);
  } else {
    convierte(texto, salida);
  }
  salida.termina();
  return salida.total;
}

char *unicode_a_salida_ANSI_tratando_error(const qb_wchar *texto) {
  if (texto == nullptr) return nullptr;
  try {
    Salida medida{nullptr, 0, 0};
    convierte(texto, medida);
    std::string bytes(medida.total, '\0');
    Salida salida{bytes.data(), medida.total + 1, 0};
    convierte(texto, salida);
    char *resultado = cad_crea_vacia(medida.total);
    if (medida.total > 0) cad_concatena_n(&resultado, bytes.data(), medida.total);
    return resultado;
  } catch (...) {
    error_interno("memoria suficiente para la conversion", kUbicacion, __LINE__);
    return nullptr;
  }
}

}  // extern "C"
