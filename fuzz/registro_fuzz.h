// registro_fuzz.h - what the record fuzz targets share: a read callback
// that registers every field kind (the fields of the tests' example record
// and a nested sequence) and releases all it read, a quiet report handler,
// and a check that nothing was left alive.
#ifndef ZUNDRA_FUZZ_REGISTRO_H
#define ZUNDRA_FUZZ_REGISTRO_H

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fundix.h"
#include "qbassert.h"
#include "quibio.h"
#include "quibstr.h"
#include "vivos.h"

namespace fuzz {

inline void callado(const char *, const char *, int) {}

// Reports go nowhere (they are expected on bad input).
inline void prepara() {
  qbassert_instala_manejador(callado);
}

// Reads one record of the example's shape from c and releases it.
inline void lee_registro(quibsave *c) {
  int8_t i8;
  int16_t i16;
  int32_t i32;
  int64_t i64;
  uint8_t u8;
  uint16_t u16;
  uint32_t u32;
  uint64_t u64;
  qb_logico logico;
  double real;
  char *cadena = nullptr;
  qb_wchar *ancha = nullptr;
  void *bloque = nullptr;
  uint32_t num_bloque = 0, n = 0;
  double *reales = nullptr;
  int32_t *enteros = nullptr;
  quibsave_int8(c, "i8", &i8);
  quibsave_int16(c, "i16", &i16);
  quibsave_int32(c, "i32", &i32);
  quibsave_int64(c, "i64", &i64);
  quibsave_uint8(c, "u8", &u8);
  quibsave_uint16(c, "u16", &u16);
  quibsave_uint32(c, "u32", &u32);
  quibsave_uint64(c, "u64", &u64);
  quibsave_logico(c, "logico", &logico);
  quibsave_double(c, "real", &real);
  quibsave_cadena(c, "cadena", &cadena);
  quibsave_cadena_u(c, "ancha", &ancha);
  quibsave_bytes(c, "bloque", &bloque, &num_bloque);
  quibsave_secuencia(c, "puntos", &n);
  for (uint32_t i = 0; i < n; ++i) {
    int32_t x;
    double y;
    quibsave_int32(c, "x", &x);
    quibsave_double(c, "y", &y);
  }
  quibsave_fin_secuencia(c);
  quibsave_array_double(c, "reales", &reales, &n);
  quibsave_array_int32(c, "enteros", &enteros, &n);
  // Optional tail: rows of values, nested.
  quibsave_secuencia(c, "filas", &n);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t m = 0;
    quibsave_secuencia(c, "fila", &m);
    for (uint32_t j = 0; j < m; ++j) {
      int32_t x;
      quibsave_int32(c, "x", &x);
    }
    quibsave_fin_secuencia(c);
  }
  quibsave_fin_secuencia(c);
  quibstr_destruye_opcional(&cadena);
  widestr_nousar_destruye_opcional(&ancha, "fuzz", __LINE__);
  std::free(bloque);
  std::free(reales);
  std::free(enteros);
}

// Nothing the reader made may outlive it.
inline void comprueba_vivos() {
  if (!(prueba::vivos() == prueba::Vivos{})) __builtin_trap();
}

// One reader over the bytes at datos: through a file of this process
// (por_fichero; named after sufijo and opened with modo) and the file
// registration registra, or through a memory file and para_lectura; closed
// at the end when al_final.  Then checks that nothing was left alive.
inline void lee_por(const char *datos, uint32_t n, bool por_fichero, bool al_final,
                    const char *sufijo, const char16_t *modo, quibsave *(*registra)(lc_fichero *),
                    quibsave *(*para_lectura)(const fichmem *)) {
  if (por_fichero) {
    static const std::string nombre = "/tmp/fuzz_lector_" + std::to_string(getpid()) + sufijo;
    FILE *f = std::fopen(nombre.c_str(), "wb");
    if (f == nullptr) return;
    std::fwrite(datos, 1, n, f);
    std::fclose(f);
    std::u16string w(nombre.begin(), nombre.end());
    lc_fichero *fichero = f_lc_fopen_u(reinterpret_cast<const qb_wchar *>(w.c_str()),
                                       reinterpret_cast<const qb_wchar *>(modo), "fuzz", __LINE__);
    if (fichero != nullptr) {
      quibsave *c = registra(fichero);
      lee_registro(c);
      quibsave_libera(&c);
      al_final ? lc_fclose_al_final(fichero) : lc_fclose(fichero);
    }
  } else {
    fichmem *fm = fichmem_crea_de_bytes(datos, n);
    quibsave *c = para_lectura(fm);
    lee_registro(c);
    al_final ? quibsave_cierra_fichmem_para_lectura_al_final(&c)
             : quibsave_cierra_fichmem_para_lectura(&c);
    fichmem_destruye(&fm);
  }
  comprueba_vivos();
}

}  // namespace fuzz

#endif
