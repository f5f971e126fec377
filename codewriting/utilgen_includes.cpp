// utilgen_includes.cpp - utilgen's include lists.
//
// The builders make string lists of file names (copies); the list writers
// write such a list as include lines: the entries whose base name is the
// caller's come first (with a chosen extension, the entries that have it
// at the very top), then all others in sorted order, each name once.
//
// A write works on a sorted copy of the caller's list, so the caller's
// list keeps its order and its duplicates.  Sorting costs n log n; the
// entries of other base names are appended, and only the same-base
// entries (a few in practice) are inserted near the front.  Null lists,
// names and writers are handed to the siblings, which report them.
#include "asercion.h"
#include "quibdir.h"
#include "quibstr.h"
#include "tablix.h"
#include "ubicaciones.h"
#include "verbix.h"
#include "zundra.h"

namespace {

constexpr const char *kUbicacion = zundra::kUbicacionUtilgen;

// Called by the walk for each entry of the arranged list, with the
// entry's address and the caller's writer as the walk's data.
void escribe_include_de_lista(const char **include, void *escritor) {
  if (!ZUNDRA_ASSERT_NO_NULO(include)) {
    return;
  }
  utilagco_escribe_include(static_cast<ctxt_escritor *>(escritor), *include, ctxt_escr_string);
}

// The list write.  con_extension false is the write without a chosen
// extension: then extension is not read.
void escribe_lista(ArrCADENA *includes, const char *nombre_base, const char *extension,
                   bool con_extension, ctxt_escritor *h) {
  ArrCADENA *resultado = arr_CreaCADENA(0);
  ArrCADENA *ordenada = arr_CopiaCADENA(includes);
  arr_QSortCADENA(ordenada, cad_cadenas_compara);
  const uint32_t num = arr_NumElemsCADENA(ordenada);

  // The previous kept entry lends its text from the sorted copy, which
  // does not change while it is walked.
  const char *anterior = "";
  // Where the next same-base entry without the chosen extension goes.
  uint32_t frente = 0;
  for (uint32_t i = 0; i < num; ++i) {
    const char *entrada = arr_GetCADENA(ordenada, i);
    if (cad_cadenas_iguales_may_o_min(entrada, anterior) != FALSO) {
      continue;
    }
    anterior = entrada;
    char *base = cdir_nombre_base_fichero(entrada);
    if (cad_cadenas_iguales_may_o_min(base, nombre_base) != CIERTO) {
      arr_AppendCADENA(resultado, entrada);
    } else {
      bool misma_extension = false;
      if (con_extension) {
        char *extension_entrada = cdir_extension_fichero(entrada);
        misma_extension = cad_cadenas_iguales_may_o_min(extension, extension_entrada) == CIERTO;
        quibstr_destruye(&extension_entrada);
      }
      if (misma_extension) {
        // Always to the top; the front count leaves 0 but does not grow
        // through these entries.
        arr_InsertarCADENA(resultado, 0, entrada);
        if (frente == 0) {
          frente = 1;
        }
      } else {
        arr_InsertarCADENA(resultado, frente, entrada);
        ++frente;
      }
    }
    quibstr_destruye(&base);
  }

  nousar_RecorreCADENA(resultado, escribe_include_de_lista, h, kUbicacion, __LINE__);
  arr_DestruyeCADENA(&ordenada);
  arr_DestruyeCADENA(&resultado);
}

}  // namespace

extern "C" {

ArrCADENA *utilgen_crea_includes_1(const char *nombre_fichero) {
  ArrCADENA *includes = arr_CreaCADENA(0);
  arr_AppendCADENA(includes, nombre_fichero);
  return includes;
}

ArrCADENA *utilgen_crea_includes_2(const char *primero, const char *segundo) {
  ArrCADENA *includes = arr_CreaCADENA(0);
  arr_AppendCADENA(includes, primero);
  arr_AppendCADENA(includes, segundo);
  return includes;
}

void utilgen_anyade_include(ArrCADENA *includes, const char *nombre, const char *extension) {
  char *fichero = cdir_makepath(nullptr, nullptr, nombre, extension);
  arr_AppendCADENA(includes, fichero);
  quibstr_destruye(&fichero);
}

void utilgen_escribe_includes(ArrCADENA *includes, const char *nombre_base, ctxt_escritor *h) {
  escribe_lista(includes, nombre_base, nullptr, false, h);
}

void utilgen_escribe_includes2(ArrCADENA *includes, const char *nombre_base, const char *extension,
                               ctxt_escritor *h) {
  escribe_lista(includes, nombre_base, extension, true, h);
}

}  // extern "C"
