// wideox.cpp - narrow to wide (UTF-16) text, by the siblings' codec: the
// ANSI code page on Windows, UTF-8 elsewhere.
#include "wideox.h"

#include <cstring>

#include "codec.h"
#include "quibstr.h"

namespace {

constexpr const char *kUbicacion = "wideox";

}  // namespace

extern "C" {

qb_wchar *utunicode_ANSI_a_UNICODE(const char *texto) {
  if (texto == nullptr) return nullptr;
  // One pass into room for the longest result: n bytes give at most n
  // units (codec.h).
  const size_t n = std::strlen(texto);
  return zundra_codec::a_cadena_propia<qb_wchar>(
      n, kUbicacion, __LINE__,
      [&](qb_wchar *unidades, size_t sitio) {
        return zundra_codec::ansi_a_ancho(texto, n, unidades, sitio);
      },
      [](const qb_wchar *unidades, size_t total) {
        return widestr_copia_n(unidades, static_cast<uint32_t>(total));
      });
}

}  // extern "C"
