// literales.cpp - the quoting primitives (narrow and wide string literals)
// and the lower-case compound name.
#include <cstring>

#include "verbix_interno.h"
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

// A new owned string of what escribe(room) writes into the room of total
// bytes of an empty one, returning the end of what it wrote; NULL when
// the string cannot be had (quibstr reports it).  Its length is recorded
// by quibstr, so that no later append has to count it again.
template <class Escribe>
char *construye(size_t total, Escribe &&escribe) {
  char *r = cad_crea_vacia(capacidad(total));
  if (r == nullptr) return nullptr;
  char *fin = escribe(r);
  if (!cad_fija_longitud_tras_escribir(r, static_cast<uint32_t>(fin - r))) {
    quibstr_destruye(&r);  // reported by quibstr; never so for a writer that keeps to its room
    return nullptr;
  }
  return r;
}

// A new owned string holding the total bytes at bloque.
char *copia(const char *bloque, size_t total) {
  return construye(total, [&](char *out) {
    verbix::copia_corta(out, bloque, total);
    return out + total;
  });
}

// Texts up to this many bytes are escaped in one pass.
constexpr size_t kCorto = 256;

char *literal_estrecho(const char *texto) {
  if (!ZUNDRA_NO_NULO(kUbicacion, texto)) texto = "";
  const auto *t = reinterpret_cast<const unsigned char *>(texto);
  // A short text is measured first and then written straight into the
  // result: a plain one (most of what generators quote) copied between its
  // quotes, any other escaped, with the room past the literal that the
  // writer's whole stores need.
  size_t n = 0;
  const size_t total = verbix::longitud_literal_corto(t, kCorto, &n);
  if (total == n + 2) {
    return construye(total, [&](char *out) {
      out[0] = '"';
      verbix::copia_corta(out + 1, texto, n);
      out[n + 1] = '"';
      return out + total;
    });
  }
  if (total != SIZE_MAX) {
    return construye(total + verbix::kHolguraCorto,
                     [&](char *out) { return verbix::escribe_literal_corto(t, kCorto, out); });
  }
  // A longer one is measured and escaped exactly.
  n = std::strlen(texto);
  return construye(verbix::longitud_literal(t, n),
                   [&](char *out) { return verbix::escribe_literal(t, n, out); });
}

// The wide literal of the NUL-terminated wide text w.
char *literal_de_ancho(const qb_wchar *w) {
  size_t unidades = 0;
  while (unidades <= kCorto && w[unidades] != 0) ++unidades;
  // As for narrow literals: a short text in one pass (an escape takes at
  // most ten bytes a unit), a longer one measured first.
  if (unidades <= kCorto) {
    char bloque[10 * kCorto + 3];
    return copia(bloque, static_cast<size_t>(verbix::escribe_ancho(w, bloque) - bloque));
  }
  return construye(verbix::longitud_ancho(w),
                   [&](char *out) { return verbix::escribe_ancho(w, out); });
}

char *literal_ancho(const char *texto) {
  if (!ZUNDRA_NO_NULO(kUbicacion, texto)) texto = "";
  qb_wchar *ancho = utunicode_ANSI_a_UNICODE(texto);
  // The conversion of a text never gives NULL but when it fails (and
  // reports it): no literal then, rather than that of an empty text.
  if (ancho == nullptr) return nullptr;
  char *r = literal_de_ancho(ancho);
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

char *utilagco_dame_cadena_u_entrecomillada_de_ancho(const qb_wchar *texto) {
  static const qb_wchar kVacio[] = {0};
  if (!ZUNDRA_NO_NULO(kUbicacion, texto)) texto = kVacio;
  return literal_de_ancho(texto);
}

char *utilagco_nombre_compuesto_en_minusculas(const char *primera, const char *segunda) {
  if (!ZUNDRA_NO_NULO(kUbicacion, primera)) primera = "";
  if (!ZUNDRA_NO_NULO(kUbicacion, segunda)) segunda = "";
  size_t n1 = std::strlen(primera), n2 = std::strlen(segunda);
  bool une = n1 != 0 && primera[n1 - 1] != '_' && n2 != 0 && segunda[0] != '_';
  size_t total = n1 + n2 + (une ? 1 : 0);
  char *r = cad_crea_vacia(capacidad(total));
  // Without the string (quibstr reported it) there is nothing to append
  // to: an append to NULL would start a new string after the failure.
  if (r == nullptr) return nullptr;
  cad_concatena_n(&r, primera, capacidad(n1));
  if (une) cad_concatena_n(&r, "_", 1);
  cad_concatena_n(&r, segunda, capacidad(n2));
  for (char *p = r; *p != '\0'; ++p) *p = minuscula(*p);
  return r;
}

}  // extern "C"
