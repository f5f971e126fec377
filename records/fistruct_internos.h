// fistruct_internos.h - the internal steps of the unit fistruct: the
// guarded callback calls, shared by its record-file part (fistruct.cpp,
// where they are defined) and its memory-file part (fistruct_fichmem.cpp),
// and the two file steps, declared here so that the unit's tests can give
// them a registration function of their own.  Internal to zundra: not
// exported.
#ifndef ZUNDRA_FISTRUCT_INTERNOS_H
#define ZUNDRA_FISTRUCT_INTERNOS_H

#include "zundra.h"

namespace zundra::fistruct {

// Reports "(func_lee) != NULL" when func_lee is null and then returns
// NULL without calling it, the context marked failed without a second
// report (quibsave_marca_error_informado), so that its closing and the
// closing at the end add none; otherwise calls func_lee with the context and
// returns what it returned.
void *llama_func_lee(quibsave *contexto, fistruct_func_lee func_lee);

// Reports "(func_graba) != NULL" when func_graba is null and then returns
// without calling it; otherwise calls func_graba with the record and the
// context.
void llama_func_graba(quibsave *contexto, void *estructura, fistruct_func_graba func_graba);

// A registration function: a new context over an open file.
using FuncRegistra = quibsave *(*)(lc_fichero *fichero);

// Opens the file by its wide name in modo, registers it with
// fncptr_registra, calls func_lee once, releases the context, closes the
// file (at the end when cerrar_al_final is exactly 1).  NULL (and nothing
// opened) when fncptr_registra is null or the file cannot be opened.
void *lee_de_fichero(const qb_wchar *nombre_fichero, qb_logico cerrar_al_final,
                     const qb_wchar *modo, fistruct_func_lee func_lee,
                     FuncRegistra fncptr_registra);

// As lee_de_fichero for a write, always closing at the end; a null
// fncptr_registra or func_graba is reported before anything is opened.
void graba_en_fichero(void *estructura, const qb_wchar *nombre_fichero, const qb_wchar *modo,
                      fistruct_func_graba func_graba, FuncRegistra fncptr_registra);

}  // namespace zundra::fistruct

#endif
