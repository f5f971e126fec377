// fistruct.cpp - a caller's record read from or written to a file, binary or
// editable text, by narrow or wide name, through the caller's callback.
//
// Every form reduces to lee_de_fichero or graba_en_fichero: open the file,
// have the registration function build a context over it, call the
// callback once, release the context, close the file.  The editable-text
// forms hold a report context ("Leyendo fichero <name>" or "Grabando
// fichero <name>") from before the open until after the close; the narrow
// forms convert the name to wide text for the open.
//
// When the file cannot be opened (f_lc_fopen_u reports it and gives back
// NULL) nothing is registered, called or closed, and a read gives back
// NULL.  A write checks its callback before it opens the file, so a null
// callback leaves an existing file untouched.  A null callback is never
// called; the context is still released and the file closed.
#include "ambix.h"
#include "asercion.h"
#include "fistruct_internos.h"
#include "quibio.h"
#include "quibstr.h"
#include "ubicaciones.h"
#include "wideox.h"
#include "zundra.h"

namespace zundra::fistruct {

namespace {

constexpr const char *kUbicacion = zundra::kUbicacionFistruct;

// Open modes.
constexpr qb_wchar kModoLeeBinario[] = QB_W("rb");
constexpr qb_wchar kModoGrabaBinario[] = QB_W("w+b");
constexpr qb_wchar kModoLeeTexto[] = QB_W("rt");
constexpr qb_wchar kModoGrabaTexto[] = QB_W("w+t");

// Report-context texts; the file name as the caller gave it replaces %s.
constexpr char kLeyendo[] = "Leyendo fichero %s";
constexpr char kGrabando[] = "Grabando fichero %s";
constexpr qb_wchar kLeyendoU[] = QB_W("Leyendo fichero %s");
constexpr qb_wchar kGrabandoU[] = QB_W("Grabando fichero %s");

}  // namespace

void *lee_de_fichero(const qb_wchar *nombre_fichero, qb_logico cerrar_al_final,
                     const qb_wchar *modo, fistruct_func_lee func_lee,
                     FuncRegistra fncptr_registra) {
  if (!ZUNDRA_ASSERT_NO_NULO(fncptr_registra)) return nullptr;
  lc_fichero *fichero = f_lc_fopen_u(nombre_fichero, modo, kUbicacion, __LINE__);
  if (fichero == nullptr) return nullptr;
  quibsave *contexto = fncptr_registra(fichero);
  void *resultado = llama_func_lee(contexto, func_lee);
  quibsave_libera(&contexto);
  if (cerrar_al_final == CIERTO) {
    lc_fclose_al_final(fichero);
  } else {
    lc_fclose(fichero);
  }
  return resultado;
}

void graba_en_fichero(void *estructura, const qb_wchar *nombre_fichero, const qb_wchar *modo,
                      fistruct_func_graba func_graba, FuncRegistra fncptr_registra) {
  if (!ZUNDRA_ASSERT_NO_NULO(fncptr_registra)) return;
  // Checked before the open, so that an existing file stays as it is.
  if (!ZUNDRA_ASSERT_NO_NULO(func_graba)) return;
  lc_fichero *fichero = f_lc_fopen_u(nombre_fichero, modo, kUbicacion, __LINE__);
  if (fichero == nullptr) return;
  quibsave *contexto = fncptr_registra(fichero);
  llama_func_graba(contexto, estructura, func_graba);
  quibsave_libera(&contexto);
  lc_fclose_al_final(fichero);
}

void *llama_func_lee(quibsave *contexto, fistruct_func_lee func_lee) {
  if (!ZUNDRA_ASSERT_NO_NULO(func_lee)) {
    // The record was not read, and that is reported: the context closes
    // as a failed one, so the closing at the end reports nothing more.
    if (contexto != nullptr) quibsave_marca_error_informado(contexto);
    return nullptr;
  }
  return func_lee(contexto);
}

void llama_func_graba(quibsave *contexto, void *estructura, fistruct_func_graba func_graba) {
  if (!ZUNDRA_ASSERT_NO_NULO(func_graba)) return;
  func_graba(estructura, contexto);
}

}  // namespace zundra::fistruct

using namespace zundra::fistruct;

extern "C" {

void *fistruct_nousar_lee(const char *nombre_fichero, qb_logico cerrar_al_final,
                          fistruct_func_lee func_lee) {
  qb_wchar *nombre_u = utunicode_ANSI_a_UNICODE(nombre_fichero);
  void *resultado =
      lee_de_fichero(nombre_u, cerrar_al_final, kModoLeeBinario, func_lee, quibsave_registra_bin);
  widestr_nousar_destruye_opcional(&nombre_u, kUbicacion, __LINE__);
  return resultado;
}

void *fistruct_nousar_lee_u(const qb_wchar *nombre_fichero, qb_logico cerrar_al_final,
                            fistruct_func_lee func_lee) {
  return lee_de_fichero(nombre_fichero, cerrar_al_final, kModoLeeBinario, func_lee,
                        quibsave_registra_bin);
}

void *fistruct_nousar_lee_texto_editable(const char *nombre_fichero, fistruct_func_lee func_lee) {
  char *texto = nousar_formatea(kLeyendo, nombre_fichero);
  qbassert_dentroDeContexto(texto);
  qb_wchar *nombre_u = utunicode_ANSI_a_UNICODE(nombre_fichero);
  void *resultado =
      lee_de_fichero(nombre_u, CIERTO, kModoLeeTexto, func_lee, quibsave_registra_texto_editable);
  widestr_nousar_destruye_opcional(&nombre_u, kUbicacion, __LINE__);
  qbassert_fueraDeContexto(texto);
  quibstr_destruye(&texto);
  return resultado;
}

void *fistruct_u_nousar_lee_texto_editable(const qb_wchar *nombre_fichero,
                                           fistruct_func_lee func_lee) {
  qb_wchar *texto = copiaforu_nousar_formatea(kLeyendoU, nombre_fichero);
  contexto_dentroDeContexto_u(texto);
  void *resultado = lee_de_fichero(nombre_fichero, CIERTO, kModoLeeTexto, func_lee,
                                   quibsave_registra_texto_editable);
  contexto_fueraDeContexto_u(texto);
  widestr_nousar_destruye(&texto, kUbicacion, __LINE__);
  return resultado;
}

void fistruct_nousar_graba(void *estructura, const char *nombre_fichero,
                           fistruct_func_graba func_graba) {
  qb_wchar *nombre_u = utunicode_ANSI_a_UNICODE(nombre_fichero);
  graba_en_fichero(estructura, nombre_u, kModoGrabaBinario, func_graba, quibsave_registra_bin);
  widestr_nousar_destruye_opcional(&nombre_u, kUbicacion, __LINE__);
}

void fistruct_nousar_graba_u(void *estructura, const qb_wchar *nombre_fichero,
                             fistruct_func_graba func_graba) {
  graba_en_fichero(estructura, nombre_fichero, kModoGrabaBinario, func_graba,
                   quibsave_registra_bin);
}

void fistruct_nousar_graba_texto_editable(void *estructura, const char *nombre_fichero,
                                          fistruct_func_graba func_graba) {
  char *texto = nousar_formatea(kGrabando, nombre_fichero);
  qbassert_dentroDeContexto(texto);
  qb_wchar *nombre_u = utunicode_ANSI_a_UNICODE(nombre_fichero);
  graba_en_fichero(estructura, nombre_u, kModoGrabaTexto, func_graba,
                   quibsave_registra_texto_editable);
  widestr_nousar_destruye_opcional(&nombre_u, kUbicacion, __LINE__);
  qbassert_fueraDeContexto(texto);
  quibstr_destruye(&texto);
}

void fistruct_u_nousar_graba_texto_editable(void *estructura, const qb_wchar *nombre_fichero,
                                            fistruct_func_graba func_graba) {
  qb_wchar *texto = copiaforu_nousar_formatea(kGrabandoU, nombre_fichero);
  contexto_dentroDeContexto_u(texto);
  graba_en_fichero(estructura, nombre_fichero, kModoGrabaTexto, func_graba,
                   quibsave_registra_texto_editable);
  contexto_fueraDeContexto_u(texto);
  widestr_nousar_destruye(&texto, kUbicacion, __LINE__);
}

}  // extern "C"
