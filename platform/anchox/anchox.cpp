// anchox.cpp - wide (UTF-16) to narrow text, by the siblings' codec: the
// ANSI code page on Windows, UTF-8 elsewhere.
#include "anchox.h"

#include <new>

#include "codec.h"
#include "comprueba.h"
#include "quibstr.h"

namespace {

constexpr const char *kUbicacion = "anchox";

// Bytes converted on the stack; a longer text takes a block of its own.
constexpr size_t kCorto = 512;

}  // namespace

extern "C" {

uint32_t anchox_copia_ansi(const qb_wchar *texto, char *destino, uint32_t capacidad) {
  if (destino == nullptr && capacidad > 0) {
    ZUNDRA_INFORMA(kUbicacion, "destino != NULL || capacidad == 0");
    capacidad = 0;
  }
  size_t total = 0;
  if (texto == nullptr) {
    ZUNDRA_INFORMA(kUbicacion, "(texto) != NULL");
  } else {
    const size_t sitio = capacidad > 0 ? capacidad - 1 : 0;
    total = zundra_codec::ancho_a_ansi(texto, zundra_codec::longitud(texto), destino, sitio);
  }
  if (capacidad > 0) destino[total < capacidad - 1 ? total : capacidad - 1] = '\0';
  return static_cast<uint32_t>(total);
}

char *unicode_a_salida_ANSI_tratando_error(const qb_wchar *texto) {
  if (texto == nullptr) return nullptr;
  const size_t n = zundra_codec::longitud(texto);
  const size_t total = zundra_codec::ancho_a_ansi(texto, n, nullptr, 0);
  if (total > UINT32_MAX - 1) {
    ZUNDRA_INFORMA(kUbicacion, "longitud de la conversion <= maxima");
    return nullptr;
  }
  char corto[kCorto];
  char *bytes = total <= kCorto ? corto : new (std::nothrow) char[total];
  if (bytes == nullptr) {
    ZUNDRA_INFORMA(kUbicacion, "memoria suficiente para la conversion");
    return nullptr;
  }
  zundra_codec::ancho_a_ansi(texto, n, bytes, total);
  char *resultado = cad_crea_vacia(static_cast<uint32_t>(total));
  if (total > 0) cad_concatena_n(&resultado, bytes, static_cast<uint32_t>(total));
  if (bytes != corto) delete[] bytes;
  return resultado;
}

}  // extern "C"
