// anchox.cpp - wide (UTF-16) to narrow text, by the siblings' codec: the
// ANSI code page on Windows, UTF-8 elsewhere.
#include "anchox.h"

#include "codec.h"
#include "comprueba.h"
#include "quibstr.h"

namespace {

constexpr const char *kUbicacion = "anchox";

}  // namespace

extern "C" {

uint32_t anchox_copia_ansi(const qb_wchar *texto, char *destino, uint32_t capacidad) {
  if (destino == nullptr && capacidad > 0) {
    ZUNDRA_INFORMA(kUbicacion, "destino != NULL || capacidad == 0");
    capacidad = 0;
  }
  size_t total = 0;
  if (ZUNDRA_NO_NULO(kUbicacion, texto)) {
    const size_t sitio = capacidad > 0 ? capacidad - 1 : 0;
    total = zundra_codec::ancho_a_ansi(texto, zundra_codec::longitud(texto), destino, sitio);
  }
  if (capacidad > 0) destino[total < capacidad - 1 ? total : capacidad - 1] = '\0';
  return static_cast<uint32_t>(total);
}

char *unicode_a_salida_ANSI_tratando_error(const qb_wchar *texto) {
  if (texto == nullptr) return nullptr;
  const size_t n = zundra_codec::longitud(texto);
  // Measured first: how many bytes a unit gives depends on the code page.
  return zundra_codec::a_cadena_propia<char>(
      zundra_codec::ancho_a_ansi(texto, n, nullptr, 0), kUbicacion, __LINE__,
      [&](char *bytes, size_t sitio) { return zundra_codec::ancho_a_ansi(texto, n, bytes, sitio); },
      // The text holds no NUL (a wide NUL ends it): the one copy takes it whole.
      [](const char *bytes, size_t total) {
        return cad_subcadena_inicial(bytes, static_cast<uint32_t>(total));
      });
}

}  // extern "C"
