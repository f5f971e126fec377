// errores.cpp - a context's error state: the first error of a context
// reported and the context put in error, names from input written for
// messages, and the calls that ask for or set that state.
#include <cstdarg>
#include <cstdio>

#include "fundix_interno.h"

namespace fundix {

void falla(quibsave *c, int linea_fuente, const char *formato, ...) {
  if (c->error) return;
  c->error = true;
  char texto[768];
  va_list args;
  va_start(args, formato);
  std::vsnprintf(texto, sizeof texto, formato, args);
  va_end(args);
  zundra_comprueba::informa(texto, kUbicacion, linea_fuente);
}

void describe(char *destino, const uint8_t *texto, size_t longitud) {
  size_t j = 0;
  for (size_t i = 0; i < longitud && i < 64; ++i) {
    uint8_t b = texto[i];
    if (b >= 0x20 && b < 0x7F) {
      destino[j++] = static_cast<char>(b);
    } else {
      std::snprintf(destino + j, 5, "\\x%02x", b);
      j += 4;
    }
  }
  if (longitud > 64) {
    std::memcpy(destino + j, "...", 3);
    j += 3;
  }
  destino[j] = '\0';
}

}  // namespace fundix

using namespace fundix;

extern "C" {

qb_logico quibsave_en_error(const quibsave *contexto) {
  if (!ZUNDRA_NO_NULO(kUbicacion, contexto)) return FALSO;
  return contexto->error ? CIERTO : FALSO;
}

void quibsave_marca_error(quibsave *contexto, const char *motivo) {
  if (!ZUNDRA_NO_NULO(kUbicacion, contexto)) return;
  falla(contexto, __LINE__, "fundix: registro marcado con error: %s",
        motivo != nullptr ? motivo : "(sin motivo)");
}

void quibsave_marca_error_informado(quibsave *contexto) {
  if (!ZUNDRA_NO_NULO(kUbicacion, contexto)) return;
  contexto->error = true;
}

}  // extern "C"
