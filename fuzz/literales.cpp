// Fuzz target: the literal splitter, narrow and wide export.
//
// Input: a byte of choices, the indentation (up to a NUL), then the
// quoted text.  Besides crashes it checks, for every input, what the
// splitter promises: a short input comes back as it was (behind its
// prefix); a long one becomes literals of 80 characters of the interior
// (the last 1 to 80) that, read back as C reads them, join to exactly the
// interior; each line is led by the indentation and "L" where they
// belong; nothing ends with a line feed; the quote checks report exactly
// when a quote is missing; and every temporary is released.
#include <cstddef>
#include <cstdint>
#include <string>

#include "comprobacion.h"
#include "zundra.h"

namespace {

constexpr size_t kTrozo = 80;

// Choices taken from the first byte.
struct Opciones {
  qb_logico indentar;  // 1, or 0 / 2 (both "not set")
  bool ancho;          // the wide export
  bool entrecomillar;  // wrap the text in quotes (most inputs well formed)
  bool indentacion_nula;
};

Opciones opciones(uint8_t b) {
  Opciones o;
  o.indentar = (b & 1) ? CIERTO : ((b & 2) ? 2 : FALSO);
  o.ancho = (b & 4) != 0;
  o.entrecomillar = (b & 8) == 0;
  o.indentacion_nula = (b & 0xF0) == 0xF0;
  return o;
}

// Checks that s, from *i, holds prefijo and gives the index after it.
bool consume(const std::string &s, size_t *i, const std::string &prefijo) {
  if (s.compare(*i, prefijo.size(), prefijo) != 0) return false;
  *i += prefijo.size();
  return true;
}

void comprueba(const uint8_t *datos, size_t n) {
  fuzz::Lector lector(datos, n);
  Opciones o = opciones(lector.byte());
  std::string indentacion = lector.texto();
  if (indentacion.size() > 16) indentacion.resize(16);
  std::string cadena = lector.resto();
  if (o.entrecomillar) cadena = "\"" + cadena + "\"";
  const char *ind = o.indentacion_nula ? nullptr : indentacion.c_str();
  const std::string ind_efectiva = o.indentacion_nula ? "" : indentacion;

  fuzz::Vivos antes = fuzz::vivos();
  fuzz::limpia_informes();
  char *r = o.ancho ? utilgen_cadena_unicode_entrecomillada_para_generacion_codigo(cadena.c_str(),
                                                                                   ind, o.indentar)
                    : utilgen_cadena_entrecomillada_para_generacion_codigo(cadena.c_str(), ind,
                                                                           o.indentar);
  FUZZ_VERIFICA(r != nullptr, fuzz::visible(cadena));
  std::string resultado = fuzz::toma(r);
  FUZZ_VERIFICA(fuzz::vivos() == antes,
                fuzz::describe(antes) + " / " + fuzz::describe(fuzz::vivos()));

  size_t longitud = cadena.size();
  uint32_t esperados =
      (longitud == 0 || cadena[0] != '"') + (longitud == 0 || cadena[longitud - 1] != '"');
  const std::string prefijo = o.ancho ? "L" : "";
  const std::string detalle = fuzz::visible(cadena) + "\n=> " + fuzz::visible(resultado);

  if (longitud <= kTrozo + 2) {
    FUZZ_VERIFICA(resultado == (o.indentar == CIERTO ? ind_efectiva : "") + prefijo + cadena,
                  detalle);
    // A NULL indentation is the string sibling's to report, where it goes.
    esperados += o.indentacion_nula && o.indentar == CIERTO;
    FUZZ_VERIFICA(fuzz::informes().cuantos == esperados, detalle);
    return;
  }

  const std::string interior = cadena.substr(1, longitud - 2);
  std::string unido;
  size_t i = 0;
  size_t literales = 0;
  for (;;) {
    bool indentada = literales > 0 || o.indentar == CIERTO;
    if (indentada) {
      FUZZ_VERIFICA(consume(resultado, &i, ind_efectiva), detalle);
      esperados += o.indentacion_nula;
    }
    FUZZ_VERIFICA(consume(resultado, &i, prefijo), detalle);
    size_t fin = 0;
    auto trozo = fuzz::lee_literal(resultado, i, &fin);
    FUZZ_VERIFICA(trozo.has_value(), detalle);
    i = fin;
    ++literales;
    unido += *trozo;
    if (i == resultado.size()) {
      FUZZ_VERIFICA(trozo->size() >= 1 && trozo->size() <= kTrozo, detalle);
      break;
    }
    FUZZ_VERIFICA(trozo->size() == kTrozo, detalle);
    FUZZ_VERIFICA(consume(resultado, &i, "\n"), detalle);
  }
  FUZZ_VERIFICA(unido == interior, detalle);
  FUZZ_VERIFICA(literales == (interior.size() + kTrozo - 1) / kTrozo, detalle);
  FUZZ_VERIFICA(fuzz::informes().cuantos == esperados, detalle);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *datos, size_t n) {
  comprueba(datos, n);
  return 0;
}
