// literales.cpp - the quoting primitives (narrow and wide string literals)
// and the lower-case compound name.
#include <cstring>

#include "interno.h"
#include "quibstr.h"
#include "verbix.h"
#include "wideox.h"

namespace {

using verbix::kUbicacion;

// The capacity hint for a result of total bytes (the string sibling
// counts in 32 bits).
uint32_t capacidad(size_t total) {
  return total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
}

// Appends to an owned string.
struct AnadeCadena {
  char **destino;
  void operator()(const char *p, size_t n) const {
    cad_concatena_n(destino, p, static_cast<uint32_t>(n));
  }
};

char *literal_estrecho(const char *texto) {
  if (!VERBIX_NO_NULO(texto)) texto = "";
  const auto *t = reinterpret_cast<const unsigned char *>(texto);
  size_t n = std::strlen(texto);
  char *r = cad_crea_vacia(capacidad(verbix::longitud_literal(t, n)));
  AnadeCadena anade{&r};
  verbix::escribe_literal(t, n, anade);
  return r;
}

char *literal_ancho(const char *texto) {
  if (!VERBIX_NO_NULO(texto)) texto = "";
  qb_wchar *ancho = utunicode_ANSI_a_UNICODE(texto);
  const qb_wchar *w = ancho != nullptr ? ancho : QB_W("");
  size_t total = 3;  // L""
  bool tras_interrogacion = false;
  verbix::recorre_puntos(w, [&](uint32_t c) {
    total += verbix::longitud_punto(c, tras_interrogacion);
    tras_interrogacion = c == '?';
  });
  char *r = cad_crea_vacia(capacidad(total));
  AnadeCadena anade{&r};
  {
    verbix::Bloque<AnadeCadena> b(anade);
    b.pon('L');
    b.pon('"');
    tras_interrogacion = false;
    verbix::recorre_puntos(w, [&](uint32_t c) {
      b.avanza(verbix::escapa_punto(c, tras_interrogacion, b.hueco()));
      tras_interrogacion = c == '?';
    });
    b.pon('"');
  }
  widestr_nousar_destruye_opcional(&ancho, kUbicacion, __LINE__);
  return r;
}

char minuscula(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

extern "C" {

char *utilagco_dame_cadena_entrecomillada(const char *texto) {
  return literal_estrecho(texto);
}

char *utilagco_dame_cadena_u_entrecomillada(const char *texto) {
  return literal_ancho(texto);
}

char *utilagco_nombre_compuesto_en_minusculas(const char *primera, const char *segunda) {
  if (!VERBIX_NO_NULO(primera)) primera = "";
  if (!VERBIX_NO_NULO(segunda)) segunda = "";
  size_t n1 = std::strlen(primera), n2 = std::strlen(segunda);
  bool une = n1 != 0 && primera[n1 - 1] != '_' && n2 != 0 && segunda[0] != '_';
  size_t total = n1 + n2 + (une ? 1 : 0);
  char *r = cad_crea_vacia(capacidad(total));
  cad_concatena_n(&r, primera, capacidad(n1));
  if (une) cad_concatena_n(&r, "_", 1);
  cad_concatena_n(&r, segunda, capacidad(n2));
  if (r != nullptr) {
    for (char *p = r; *p != '\0'; ++p) *p = minuscula(*p);
  }
  return r;
}

}  // extern "C"
