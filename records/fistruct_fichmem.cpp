// fistruct_fichmem.cpp - fistruct's records moved through memory files and
// sockets, and two records compared, or one checksummed, by their written form.
//
// A record is written into a new memory file through a writing context
// (graba_en_fichmem and graba_en_fichmem_con_extra); the memory file is
// then given to the caller, sent, compared or checksummed and destroyed.
// Reading the caller's memory file ends with the closing at the end;
// reading one received from a socket ends with the plain closing, and the
// received memory file is destroyed.  A null callback is reported and not
// called; the context is closed all the same, so a write gives back (or
// compares, or checksums) a record with no fields.
#include "asercion.h"
#include "fistruct_internos.h"
#include "quibio.h"
#include "ubicaciones.h"
#include "zundra.h"

namespace zundra::fistruct {

namespace {

constexpr const char *kUbicacion = zundra::kUbicacionFistruct;

void llama_func_graba_con_extra(quibsave *contexto, void *estructura,
                                fistruct_func_graba_con_extra func_graba_con_extra, void *extra) {
  if (!ZUNDRA_ASSERT_NO_NULO(func_graba_con_extra)) return;
  func_graba_con_extra(estructura, extra, contexto);
}

// The record written into a new memory file, as fistruct_nousar_graba_fichmem.
fichmem *graba_en_fichmem(void *estructura, fistruct_func_graba func_graba) {
  quibsave *contexto = quibsave_fichmem_para_escritura();
  llama_func_graba(contexto, estructura, func_graba);
  return quibsave_cierra_fichmem_para_escritura(&contexto);
}

fichmem *graba_en_fichmem_con_extra(void *estructura,
                                    fistruct_func_graba_con_extra func_graba_con_extra,
                                    void *extra) {
  quibsave *contexto = quibsave_fichmem_para_escritura();
  llama_func_graba_con_extra(contexto, estructura, func_graba_con_extra, extra);
  return quibsave_cierra_fichmem_para_escritura(&contexto);
}

// Compares two written forms and destroys them, the first, then the second.
qb_logico compara_y_destruye(fichmem *primero, fichmem *segundo) {
  qb_logico iguales = fichmem_sonIguales(primero, segundo);
  fichmem_destruye(&primero);
  fichmem_destruye(&segundo);
  return iguales;
}

}  // namespace

}  // namespace zundra::fistruct

using namespace zundra::fistruct;

extern "C" {

void *fistruct_nousar_lee_fichmem(const fichmem *fm, fistruct_func_lee func_lee) {
  quibsave *contexto = quibsave_fichmem_para_lectura(fm);
  void *resultado = llama_func_lee(contexto, func_lee);
  quibsave_cierra_fichmem_para_lectura_al_final(&contexto);
  return resultado;
}

void *fistruct_nousar_lee_de_socket(uint32_t sock, fistruct_func_lee func_lee) {
  fichmem *fm = fichsock_lee_fichmem_de_socket(sock);
  if (fm == nullptr) return nullptr;
  quibsave *contexto = quibsave_fichmem_para_lectura(fm);
  void *resultado = llama_func_lee(contexto, func_lee);
  quibsave_cierra_fichmem_para_lectura(&contexto);
  fichmem_destruye(&fm);
  return resultado;
}

fichmem *fistruct_nousar_graba_fichmem(void *estructura, fistruct_func_graba func_graba) {
  return graba_en_fichmem(estructura, func_graba);
}

void fistruct_nousar_graba_en_socket(void *estructura, uint32_t sock,
                                     fistruct_func_graba func_graba) {
  fichmem *fm = graba_en_fichmem(estructura, func_graba);
  fichsock_graba_a_socket(fm, sock);
  fichmem_destruye(&fm);
}

qb_logico fistruct_nousar_son_iguales(void *estructura1, void *estructura2,
                                      fistruct_func_graba func_graba) {
  fichmem *primero = graba_en_fichmem(estructura1, func_graba);
  fichmem *segundo = graba_en_fichmem(estructura2, func_graba);
  return compara_y_destruye(primero, segundo);
}

qb_logico fistruct_nousar_son_iguales_con_extra(void *estructura1, void *estructura2,
                                                fistruct_func_graba_con_extra func, void *extra) {
  fichmem *primero = graba_en_fichmem_con_extra(estructura1, func, extra);
  fichmem *segundo = graba_en_fichmem_con_extra(estructura2, func, extra);
  return compara_y_destruye(primero, segundo);
}

uint32_t fistruct_nousar_calcula_crc32(void *estructura, fistruct_func_graba func_graba) {
  fichmem *fm = graba_en_fichmem(estructura, func_graba);
  uint32_t crc = fichmem_calcula_crc32(fm);
  fichmem_destruye(&fm);
  return crc;
}

}  // extern "C"
