// Fuzz target: the text conversions, narrow (UTF-8 on Linux) to wide
// (UTF-16) with wideox (both readings) and quibstr's %hs, and back with
// anchox; and the wide literal of the wide text (verbix).
//
// Input: the bytes are read both as narrow text (up to a NUL) and, in
// pairs, as UTF-16 units (up to a zero unit).  Besides crashes it checks,
// for every input: each conversion equals the reference of
// tests/support/oraculo_utf.h (each maximal subpart of an ill-formed UTF-8
// sequence gives one U+FFFD, never taking an ASCII byte with it; a lone
// surrogate gives U+FFFD); the round trips hold where they
// must (valid UTF-8 to UTF-16 and back is the same bytes; UTF-16 to UTF-8
// and back is the same units once lone surrogates are replaced);
// anchox_copia_ansi measures the full length and writes a cut, terminated
// prefix into any room; nothing is reported; every string is released.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "anchox.h"
#include "comprobacion.h"
#include "oraculo_utf.h"
#include "quibstr.h"
#include "verbix.h"
#include "wideox.h"

namespace {

// UTF-8 to UTF-16 and back by the rule of wideox.h and anchox.h, from the
// reference shared with the tests.
std::u16string decodifica(const std::string &s) {
  return oraculo_utf::a_utf16(s);
}

std::string codifica(const std::u16string &w) {
  return oraculo_utf::a_utf8(w);
}

// The units of w with every lone surrogate replaced.
std::u16string sin_sueltos(const std::u16string &w) {
  return decodifica(codifica(w));
}

std::u16string toma_ancho(qb_wchar *w, const std::string &s) {
  FUZZ_VERIFICA(w != nullptr, fuzz::visible(s));
  std::u16string r(reinterpret_cast<const char16_t *>(w));
  widestr_nousar_destruye(&w, "fuzz", __LINE__);
  return r;
}

std::u16string a_ancho(const std::string &s) {
  return toma_ancho(utunicode_ANSI_a_UNICODE(s.c_str()), s);
}

std::string a_estrecho(const std::u16string &w) {
  char *s = unicode_a_salida_ANSI_tratando_error(reinterpret_cast<const qb_wchar *>(w.c_str()));
  FUZZ_VERIFICA(s != nullptr, "");
  return fuzz::toma(s);
}

std::string unidades(const std::u16string &w) {
  std::string r;
  char b[8];
  for (char16_t u : w) {
    std::snprintf(b, sizeof b, "%04X ", static_cast<unsigned>(u));
    r += b;
  }
  return r;
}

void comprueba(const uint8_t *datos, size_t n) {
  fuzz::Vivos antes = fuzz::vivos();
  fuzz::limpia_informes();

  // Narrow to wide, and back.
  fuzz::Lector lector(datos, n);
  std::string estrecho = lector.resto();
  std::u16string ancho = a_ancho(estrecho);
  std::u16string esperado = decodifica(estrecho);
  FUZZ_VERIFICA(ancho == esperado,
                fuzz::visible(estrecho) + " => " + unidades(ancho) + " / " + unidades(esperado));
  FUZZ_VERIFICA(toma_ancho(utunicode_UTF8_a_UNICODE(estrecho.c_str()), estrecho) == esperado,
                "UTF-8 " + fuzz::visible(estrecho));
  // The wide literal of the wide text is the one of the narrow text it
  // came from (narrow text is UTF-8 here).
  FUZZ_VERIFICA(fuzz::toma(utilagco_dame_cadena_u_entrecomillada_de_ancho(
                    reinterpret_cast<const qb_wchar *>(ancho.c_str()))) ==
                    fuzz::toma(utilagco_dame_cadena_u_entrecomillada(estrecho.c_str())),
                "literal " + fuzz::visible(estrecho));
  qb_wchar *formateado = copiaforu_nousar_formatea(QB_W("%hs"), estrecho.c_str());
  FUZZ_VERIFICA(formateado != nullptr, fuzz::visible(estrecho));
  FUZZ_VERIFICA(std::u16string(reinterpret_cast<const char16_t *>(formateado)) == esperado,
                "%hs " + fuzz::visible(estrecho));
  widestr_nousar_destruye(&formateado, "fuzz", __LINE__);
  std::string vuelta = a_estrecho(ancho);
  FUZZ_VERIFICA(vuelta == codifica(ancho), fuzz::visible(estrecho));
  if (codifica(esperado) == estrecho) {  // valid UTF-8
    FUZZ_VERIFICA(vuelta == estrecho, fuzz::visible(estrecho));
  }

  // Wide to narrow, and back.
  std::u16string w;
  for (size_t i = 0; i + 1 < n; i += 2) {
    char16_t u = static_cast<char16_t>(datos[i] | (datos[i + 1] << 8));
    if (u == 0) break;
    w += u;
  }
  std::string s = a_estrecho(w);
  FUZZ_VERIFICA(s == codifica(w), unidades(w));
  FUZZ_VERIFICA(a_ancho(s) == sin_sueltos(w), unidades(w));

  // The copy into the caller's room: measured whole, cut at a byte.
  const qb_wchar *wc = reinterpret_cast<const qb_wchar *>(w.c_str());
  FUZZ_VERIFICA(anchox_copia_ansi(wc, nullptr, 0) == s.size(), unidades(w));
  uint32_t capacidad = n > 0 ? datos[0] % 64 : 0;
  std::vector<char> destino(capacidad + 1, '\x55');
  uint32_t total = anchox_copia_ansi(wc, destino.data(), capacidad);
  FUZZ_VERIFICA(total == s.size(), unidades(w));
  if (capacidad > 0) {
    size_t copiados = std::min<size_t>(s.size(), capacidad - 1);
    FUZZ_VERIFICA(std::string(destino.data()) == s.substr(0, copiados), unidades(w));
  }
  FUZZ_VERIFICA(destino[capacidad] == '\x55', "wrote past the room");

  FUZZ_VERIFICA(fuzz::informes().cuantos == 0, unidades(w));
  FUZZ_VERIFICA(fuzz::vivos() == antes,
                fuzz::describe(antes) + " / " + fuzz::describe(fuzz::vivos()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *datos, size_t n) {
  comprueba(datos, n);
  return 0;
}
