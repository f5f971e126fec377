// Fuzz target: the lines function (one literal per line of a text).
//
// Input: a byte of choices, the indentation (up to a NUL), then the text.
// Besides crashes it checks, for every input: a text of one line gives
// its bare literal; a text of n line feeds gives n + 1 literals, the
// first led by the indentation only when asked, every later one by the
// indentation, joined by line feeds; read back as C reads them (narrow
// bytes, or UTF-16 units for the wide form), literal k is line k with its
// line feed (the last without); nothing is reported; every temporary is
// released.  An empty input also checks the one case that yields no line,
// a NULL text: reported, and NULL comes back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "comprobacion.h"
#include "quibstr.h"
#include "wideox.h"
#include "zundra.h"

namespace {

// The UTF-16 units the wide primitive must stand for: the text read as
// narrow text by the conversion sibling.
std::u16string ancho_de(const std::string &texto) {
  qb_wchar *w = utunicode_ANSI_a_UNICODE(texto.c_str());
  std::u16string r(reinterpret_cast<const char16_t *>(w));
  widestr_nousar_destruye(&w, "fuzz", __LINE__);
  return r;
}

bool consume(const std::string &s, size_t *i, const std::string &prefijo) {
  if (s.compare(*i, prefijo.size(), prefijo) != 0) return false;
  *i += prefijo.size();
  return true;
}

void texto_nulo() {
  fuzz::Vivos antes = fuzz::vivos();
  fuzz::limpia_informes();
  char *r =
      utilgen_dame_lineas_entrecomilladas_para_generacion_codigo(nullptr, "  ", CIERTO, FALSO);
  FUZZ_VERIFICA(r == nullptr, "");
  FUZZ_VERIFICA(fuzz::informes().cuantos >= 1, "");
  bool visto = false;
  for (const std::string &e : fuzz::informes().expresiones) visto |= e == "num_subcadenas > 0";
  FUZZ_VERIFICA(visto, "");
  FUZZ_VERIFICA(fuzz::vivos() == antes, fuzz::describe(antes));
}

void comprueba(const uint8_t *datos, size_t n) {
  if (n == 0) {
    texto_nulo();
    return;
  }
  fuzz::Lector lector(datos, n);
  uint8_t b = lector.byte();
  qb_logico indentar = (b & 1) ? CIERTO : ((b & 2) ? 2 : FALSO);
  qb_logico ancho = (b & 4) ? CIERTO : ((b & 8) ? 3 : FALSO);
  std::string indentacion = lector.texto();
  if (indentacion.size() > 16) indentacion.resize(16);
  std::string texto = lector.resto();

  fuzz::Vivos antes = fuzz::vivos();
  fuzz::limpia_informes();
  char *r = utilgen_dame_lineas_entrecomilladas_para_generacion_codigo(
      texto.c_str(), indentacion.c_str(), indentar, ancho);
  FUZZ_VERIFICA(r != nullptr, fuzz::visible(texto));
  std::string resultado = fuzz::toma(r);
  FUZZ_VERIFICA(fuzz::vivos() == antes,
                fuzz::describe(antes) + " / " + fuzz::describe(fuzz::vivos()));
  const std::string detalle = fuzz::visible(texto) + "\n=> " + fuzz::visible(resultado);
  FUZZ_VERIFICA(fuzz::informes().cuantos == 0, detalle);

  std::vector<std::string> lineas = fuzz::parte_en_lineas(texto);
  size_t i = 0;
  for (size_t k = 0; k < lineas.size(); ++k) {
    if (lineas.size() > 1) {
      if (k > 0) FUZZ_VERIFICA(consume(resultado, &i, "\n"), detalle);
      if (k > 0 || indentar == CIERTO) FUZZ_VERIFICA(consume(resultado, &i, indentacion), detalle);
    }
    std::string esperado = lineas[k] + (k + 1 < lineas.size() ? "\n" : "");
    size_t fin = 0;
    if (ancho == CIERTO) {
      auto literal = fuzz::lee_literal_ancho(resultado, i, &fin);
      FUZZ_VERIFICA(literal.has_value(), detalle);
      FUZZ_VERIFICA(*literal == ancho_de(esperado), detalle);
    } else {
      auto literal = fuzz::lee_literal(resultado, i, &fin);
      FUZZ_VERIFICA(literal.has_value(), detalle);
      FUZZ_VERIFICA(*literal == esperado, detalle);
    }
    i = fin;
  }
  FUZZ_VERIFICA(i == resultado.size(), detalle);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *datos, size_t n) {
  comprueba(datos, n);
  return 0;
}
