// Fuzz target: the include-list builders and both list writers.
//
// Input: a byte of choices, then lines: the base name, the chosen
// extension, then one entry per line (an entry with a tab is a name and
// an extension, added with utilgen_anyade_include).  The list is written
// with utilgen_escribe_includes and utilgen_escribe_includes2 to memory
// writers, and each output is compared with a reference arrangement built
// here with standard containers: sorted with the library's order, each
// run of entries equal but for letter case kept once, the entries of the
// base name first (with the chosen extension, those that have it at the
// very top, as the front count places them), the others in sorted order;
// each written by the include primitive.  Also checked: the reports are
// the primitive's (a name it cannot write), the caller's list is
// unchanged, and every temporary is released.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "comprobacion.h"
#include "quibdir.h"
#include "quibstr.h"
#include "quibtxt.h"
#include "tablix.h"
#include "verbix.h"
#include "zundra.h"

namespace {

bool iguales_may_o_min(const std::string &a, const std::string &b) {
  return cad_cadenas_iguales_may_o_min(a.c_str(), b.c_str()) != FALSO;
}

std::string base_de(const std::string &entrada) {
  return fuzz::toma(cdir_nombre_base_fichero(entrada.c_str()));
}

std::string extension_de(const std::string &entrada) {
  return fuzz::toma(cdir_extension_fichero(entrada.c_str()));
}

// The order the writers must give the entries in.
std::vector<std::string> arreglo(std::vector<std::string> entradas, const std::string &base,
                                 const std::string *extension) {
  std::stable_sort(entradas.begin(), entradas.end(),
                   [](const std::string &a, const std::string &b) {
                     return cad_cadenas_compara(a.c_str(), b.c_str()) < 0;
                   });
  std::vector<std::string> r;
  std::string anterior;
  size_t frente = 0;
  for (const std::string &e : entradas) {
    if (iguales_may_o_min(e, anterior)) continue;
    anterior = e;
    if (!iguales_may_o_min(base_de(e), base)) {
      r.push_back(e);
    } else if (extension != nullptr && iguales_may_o_min(*extension, extension_de(e))) {
      r.insert(r.begin(), e);
      frente = std::max<size_t>(frente, 1);
    } else {
      r.insert(r.begin() + static_cast<std::ptrdiff_t>(frente), e);
      ++frente;
    }
  }
  return r;
}

// What the include primitive writes for the entries, and how many reports
// it makes doing so.
std::string escrito_por_primitiva(const std::vector<std::string> &entradas, uint32_t *informes) {
  fuzz::limpia_informes();
  ctxt_escritor *h = ctxt_crea_en_memoria(FALSO);
  for (const std::string &e : entradas) utilagco_escribe_include(h, e.c_str(), ctxt_escr_string);
  uint32_t n = 0;
  std::string r(ctxt_texto_memoria(h, &n));
  ctxt_cierra(&h);
  *informes = fuzz::informes().cuantos;
  return r;
}

std::vector<std::string> contenido(const ArrCADENA *lista) {
  std::vector<std::string> r;
  for (uint32_t i = 0; i < arr_NumElemsCADENA(lista); ++i) r.emplace_back(arr_GetCADENA(lista, i));
  return r;
}

void comprueba(const uint8_t *datos, size_t n) {
  fuzz::Lector lector(datos, n);
  uint8_t opciones = lector.byte();
  std::vector<std::string> lineas = fuzz::parte_en_lineas(lector.resto());
  if (lineas.size() > 600) lineas.resize(600);  // sorting is n log n; keep inputs quick
  std::string base = lineas[0];
  std::string extension = lineas.size() > 1 ? lineas[1] : "";

  fuzz::Vivos antes = fuzz::vivos();
  fuzz::limpia_informes();
  // The first entries through the builders, the rest appended.
  ArrCADENA *lista = nullptr;
  std::vector<std::string> esperadas;
  size_t k = 2;
  if ((opciones & 1) && lineas.size() > 3) {
    lista = utilgen_crea_includes_2(lineas[2].c_str(), lineas[3].c_str());
    esperadas = {lineas[2], lineas[3]};
    k = 4;
  } else if (lineas.size() > 2) {
    lista = utilgen_crea_includes_1(lineas[2].c_str());
    esperadas = {lineas[2]};
    k = 3;
  } else {
    lista = arr_CreaCADENA(0);
  }
  for (; k < lineas.size(); ++k) {
    const std::string &l = lineas[k];
    size_t tab = l.find('\t');
    if (tab == std::string::npos) {
      arr_AppendCADENA(lista, l.c_str());
      esperadas.push_back(l);
    } else {
      std::string nombre = l.substr(0, tab), ext = l.substr(tab + 1);
      utilgen_anyade_include(lista, nombre.c_str(), ext.c_str());
      esperadas.push_back(fuzz::toma(cdir_makepath(nullptr, nullptr, nombre.c_str(), ext.c_str())));
    }
  }
  FUZZ_VERIFICA(fuzz::informes().cuantos == 0, "builders");
  FUZZ_VERIFICA(contenido(lista) == esperadas, "builders");

  for (int con_extension = 0; con_extension < 2; ++con_extension) {
    uint32_t informes_esperados = 0;
    std::string esperado = escrito_por_primitiva(
        arreglo(esperadas, base, con_extension ? &extension : nullptr), &informes_esperados);

    fuzz::limpia_informes();
    ctxt_escritor *h = ctxt_crea_en_memoria(FALSO);
    if (con_extension) {
      utilgen_escribe_includes2(lista, base.c_str(), extension.c_str(), h);
    } else {
      utilgen_escribe_includes(lista, base.c_str(), h);
    }
    uint32_t longitud = 0;
    std::string escrito(ctxt_texto_memoria(h, &longitud), longitud);
    ctxt_cierra(&h);
    std::string detalle = "base " + fuzz::visible(base) + " ext " + fuzz::visible(extension) +
                          "\nesperado:\n" + fuzz::visible(esperado) + "\nescrito:\n" +
                          fuzz::visible(escrito);
    FUZZ_VERIFICA(escrito == esperado, detalle);
    FUZZ_VERIFICA(fuzz::informes().cuantos == informes_esperados, detalle);
    FUZZ_VERIFICA(contenido(lista) == esperadas, "the caller's list changed");
  }
  arr_DestruyeCADENA(&lista);
  FUZZ_VERIFICA(fuzz::vivos() == antes,
                fuzz::describe(antes) + " / " + fuzz::describe(fuzz::vivos()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *datos, size_t n) {
  comprueba(datos, n);
  return 0;
}
