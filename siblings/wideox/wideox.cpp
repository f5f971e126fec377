// wideox.cpp - narrow to wide (UTF-16) text, by the siblings' codec: the
// system's narrow text (the ANSI code page on Windows, UTF-8 elsewhere),
// or UTF-8 on every system.
#include "wideox.h"

#include <cstring>

#include "codec.h"
#include "quibstr.h"

namespace {

constexpr const char *kUbicacion = "wideox";

// The owned wide text of texto by convierte (one of the codec's
// whole-text conversions to UTF-16), or NULL for NULL.  One pass into
// room for the longest result: n bytes give at most n units (codec.h).
template <class Convierte>
qb_wchar *a_ancho_propio(const char *texto, int linea, Convierte convierte) {
  if (texto == nullptr) return nullptr;
  const size_t n = std::strlen(texto);
  return zundra_codec::a_cadena_propia<qb_wchar>(
      n, kUbicacion, linea,
      [&](qb_wchar *unidades, size_t sitio) { return convierte(texto, n, unidades, sitio); },
      [](const qb_wchar *unidades, size_t total) {
        return widestr_copia_n(unidades, static_cast<uint32_t>(total));
      });
}

}  // namespace

extern "C" {

qb_wchar *utunicode_ANSI_a_UNICODE(const char *texto) {
  return a_ancho_propio(texto, __LINE__, zundra_codec::ansi_a_ancho);
}

qb_wchar *utunicode_UTF8_a_UNICODE(const char *texto) {
  return a_ancho_propio(texto, __LINE__, zundra_codec::utf8_a_utf16);
}

}  // extern "C"
