// wideox.cpp - narrow to wide (UTF-16) text, by the siblings' codec: the
// ANSI code page on Windows, UTF-8 elsewhere.
#include "wideox.h"

#include <cstring>
#include <new>

#include "codec.h"
#include "comprueba.h"
#include "quibstr.h"

namespace {

constexpr const char *kUbicacion = "wideox";

// Units converted on the stack; a longer text takes a block of its own.
constexpr size_t kCorto = 256;

}  // namespace

extern "C" {

qb_wchar *utunicode_ANSI_a_UNICODE(const char *texto) {
  if (texto == nullptr) return nullptr;
  // One pass into room for the longest result: n bytes give at most n
  // units (codec.h).
  const size_t n = std::strlen(texto);
  if (n > UINT32_MAX - 1) {
    ZUNDRA_INFORMA(kUbicacion, "longitud de la conversion <= maxima");
    return nullptr;
  }
  qb_wchar corto[kCorto];
  qb_wchar *unidades = n <= kCorto ? corto : new (std::nothrow) qb_wchar[n];
  if (unidades == nullptr) {
    ZUNDRA_INFORMA(kUbicacion, "memoria suficiente para la conversion");
    return nullptr;
  }
  const size_t total = zundra_codec::ansi_a_ancho(texto, n, unidades, n);
  qb_wchar *resultado = widestr_copia_n(unidades, static_cast<uint32_t>(total));
  if (unidades != corto) delete[] unidades;
  return resultado;
}

}  // extern "C"
