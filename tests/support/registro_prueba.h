// registro_prueba.h - a test record with every field kind, registered by
// one function in both directions, and helpers to compare records and to
// write or read them through memory files.  Shared by the fundix,
// fistruct, concurrency, failure, large-input and zreg tests.
#ifndef ZUNDRA_TEST_REGISTRO_PRUEBA_H
#define ZUNDRA_TEST_REGISTRO_PRUEBA_H

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fundix.h"
#include "quibio.h"
#include "quibstr.h"

namespace prueba {

struct Punto {
  int32_t x;
  double y;
};

// Every field kind.  A record read owns its strings, block and arrays
// (leido); one built by a test points at the test's own data.
struct Registro {
  int8_t i8 = 0;
  int16_t i16 = 0;
  int32_t i32 = 0;
  int64_t i64 = 0;
  uint8_t u8 = 0;
  uint16_t u16 = 0;
  uint32_t u32 = 0;
  uint64_t u64 = 0;
  qb_logico logico = 0;
  double real = 0;
  char *cadena = nullptr;
  qb_wchar *ancha = nullptr;
  void *bloque = nullptr;
  uint32_t num_bloque = 0;
  std::vector<Punto> puntos;
  double *reales = nullptr;
  uint32_t num_reales = 0;
  int32_t *enteros = nullptr;
  uint32_t num_enteros = 0;
  bool leido = false;

  Registro() = default;
  Registro(const Registro &) = delete;
  Registro &operator=(const Registro &) = delete;
  ~Registro() {
    if (!leido) return;
    quibstr_destruye_opcional(&cadena);
    widestr_nousar_destruye_opcional(&ancha, "prueba", __LINE__);
    std::free(bloque);
    std::free(reales);
    std::free(enteros);
  }
};

// Registers r's fields into c, writing or reading as c goes.
inline void registra(quibsave *c, Registro &r) {
  quibsave_int8(c, "i8", &r.i8);
  quibsave_int16(c, "i16", &r.i16);
  quibsave_int32(c, "i32", &r.i32);
  quibsave_int64(c, "i64", &r.i64);
  quibsave_uint8(c, "u8", &r.u8);
  quibsave_uint16(c, "u16", &r.u16);
  quibsave_uint32(c, "u32", &r.u32);
  quibsave_uint64(c, "u64", &r.u64);
  quibsave_logico(c, "logico", &r.logico);
  quibsave_double(c, "real", &r.real);
  quibsave_cadena(c, "cadena", &r.cadena);
  quibsave_cadena_u(c, "ancha", &r.ancha);
  quibsave_bytes(c, "bloque", &r.bloque, &r.num_bloque);
  uint32_t n = static_cast<uint32_t>(r.puntos.size());
  quibsave_secuencia(c, "puntos", &n);
  if (quibsave_es_lectura(c)) r.puntos.resize(n);
  for (Punto &p : r.puntos) {
    quibsave_int32(c, "x", &p.x);
    quibsave_double(c, "y", &p.y);
  }
  quibsave_fin_secuencia(c);
  quibsave_array_double(c, "reales", &r.reales, &r.num_reales);
  quibsave_array_int32(c, "enteros", &r.enteros, &r.num_enteros);
}

// The callbacks of zundra's record functions over Registro.
inline void graba_registro(void *estructura, quibsave *c) {
  registra(c, *static_cast<Registro *>(estructura));
}
inline void *lee_registro(quibsave *c) {
  Registro *r = new Registro;
  r->leido = true;
  registra(c, *r);
  return r;
}

// Doubles handled by their bits: on 32-bit x86 a double passed or returned
// by value goes through the x87 stack, which quiets a signalling NaN.
inline uint64_t bits(const double &d) {
  uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}
inline void pon_bits(double &d, uint64_t b) {
  std::memcpy(&d, &b, sizeof b);
}

inline std::u16string ancha(const qb_wchar *w) {
  return w == nullptr ? u"(nulo)" : std::u16string(reinterpret_cast<const char16_t *>(w));
}

// Field by field; doubles by their bits; NULL strings differ from "".
inline void espera_iguales(const Registro &a, const Registro &b) {
  EXPECT_EQ(a.i8, b.i8);
  EXPECT_EQ(a.i16, b.i16);
  EXPECT_EQ(a.i32, b.i32);
  EXPECT_EQ(a.i64, b.i64);
  EXPECT_EQ(a.u8, b.u8);
  EXPECT_EQ(a.u16, b.u16);
  EXPECT_EQ(a.u32, b.u32);
  EXPECT_EQ(a.u64, b.u64);
  EXPECT_EQ(a.logico, b.logico);
  EXPECT_EQ(bits(a.real), bits(b.real));
  EXPECT_EQ(a.cadena == nullptr, b.cadena == nullptr);
  if (a.cadena != nullptr && b.cadena != nullptr) {
    EXPECT_STREQ(a.cadena, b.cadena);
  }
  EXPECT_EQ(ancha(a.ancha), ancha(b.ancha));
  ASSERT_EQ(a.num_bloque, b.num_bloque);
  if (a.num_bloque > 0) {
    EXPECT_EQ(0, std::memcmp(a.bloque, b.bloque, a.num_bloque));
  }
  ASSERT_EQ(a.puntos.size(), b.puntos.size());
  for (size_t i = 0; i < a.puntos.size(); ++i) {
    EXPECT_EQ(a.puntos[i].x, b.puntos[i].x);
    EXPECT_EQ(bits(a.puntos[i].y), bits(b.puntos[i].y));
  }
  ASSERT_EQ(a.num_reales, b.num_reales);
  for (uint32_t i = 0; i < a.num_reales; ++i) EXPECT_EQ(bits(a.reales[i]), bits(b.reales[i]));
  ASSERT_EQ(a.num_enteros, b.num_enteros);
  for (uint32_t i = 0; i < a.num_enteros; ++i) EXPECT_EQ(a.enteros[i], b.enteros[i]);
}

// A typical record: every kind with ordinary values.
struct Ejemplo {
  double reales[3] = {0.5, 0.25, -1e-300};
  int32_t enteros[2] = {7, -1};
  unsigned char bloque[3] = {0x00, 0xff, 0x10};
  Registro r;
  Ejemplo() {
    r.i8 = -8;
    r.i16 = -300;
    r.i32 = 123456;
    r.i64 = -5000000000LL;
    r.u8 = 200;
    r.u16 = 60000;
    r.u32 = 4000000000u;
    r.u64 = 18000000000000000000ull;
    r.logico = CIERTO;
    r.real = 0.1;
    r.cadena = const_cast<char *>("Generador \"principal\"");
    r.ancha = const_cast<qb_wchar *>(QB_W("Men\u00fa"));
    r.bloque = bloque;
    r.num_bloque = 3;
    r.puntos = {{1, -2.5}, {3, 1e300}};
    r.reales = reales;
    r.num_reales = 3;
    r.enteros = enteros;
    r.num_enteros = 2;
  }
};

// Ejemplo written in editable text: the example of the documentation.
inline constexpr char kTextoEjemplo[] =
    "i8 = -8\n"
    "i16 = -300\n"
    "i32 = 123456\n"
    "i64 = -5000000000\n"
    "u8 = 200\n"
    "u16 = 60000\n"
    "u32 = 4000000000\n"
    "u64 = 18000000000000000000\n"
    "logico = cierto\n"
    "real = 0.1\n"
    "cadena = \"Generador \\\"principal\\\"\"\n"
    "ancha = u\"Men\xc3\xba\"\n"
    "bloque = x\"00ff10\"\n"
    "puntos = 2 {\n"
    "  x = 1\n"
    "  y = -2.5\n"
    "  x = 3\n"
    "  y = 1e+300\n"
    "}\n"
    "reales = [0.5, 0.25, -1e-300]\n"
    "enteros = [7, -1]\n";

// The record written into a new memory file, binary or editable text.
inline fichmem *escribe(Registro &r, bool texto = false) {
  quibsave *c = texto ? quibsave_fichmem_texto_para_escritura() : quibsave_fichmem_para_escritura();
  registra(c, r);
  return quibsave_cierra_fichmem_para_escritura(&c);
}

inline std::string contenido(const fichmem *fm) {
  return std::string(reinterpret_cast<const char *>(fichmem_datos(fm)), fichmem_longitud(fm));
}

inline fichmem *fichmem_de(const std::string &bytes) {
  return fichmem_crea_de_bytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

}  // namespace prueba

#endif
