// nombres_test.cpp - field names are judged alike wherever they lie and
// whatever they hold: names are tried right before the end of a page whose
// next page cannot be read (nothing past a name's terminator may be read),
// every byte value is tried at the start, middle and end of names, and a
// name is told from one that differs from it in any single byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontera.h"
#include "fundix.h"
#include "quibio.h"
#include "soporte.h"

namespace prueba {
namespace {

bool valido(const std::string &n) {
  if (n.empty() || n.size() > 255) return false;
  for (unsigned char c : n) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
          c == '.' || c == '-'))
      return false;
  }
  return true;
}

// Writes one int32 under nombre (binary) and reads it back under leido;
// whether each step went without a report.
struct Viaje {
  bool escrito = false;
  bool leido = false;
  int32_t valor = 0;
};

Viaje viaja(const char *nombre, const char *leido) {
  Viaje v;
  CapturaInformes informes;
  quibsave *c = quibsave_fichmem_para_escritura();
  int32_t x = 1234567;
  quibsave_int32(c, nombre, &x);
  fichmem *fm = quibsave_cierra_fichmem_para_escritura(&c);
  v.escrito = informes.cuantos() == 0;
  if (v.escrito) {
    quibsave *l = quibsave_fichmem_para_lectura(fm);
    quibsave_int32(l, leido, &v.valor);
    v.leido = quibsave_cierra_fichmem_para_lectura_al_final(&l) != 0 && informes.cuantos() == 0;
  }
  fichmem_destruye(&fm);
  return v;
}

TEST(Nombres, ValenLoMismoEnCualquierLugarDeLaPagina) {
  const Vivos antes = vivos();
  Frontera f;
  const std::string base = "campo_Valor.9-xyzABCDEFGHIJ";  // every kind of byte a name may hold
  for (size_t largo = 0; largo <= 20; ++largo) {
    const std::string bueno = base.substr(0, largo);
    for (size_t hueco = 0; hueco <= 18; ++hueco) {
      SCOPED_TRACE(bueno + " " + std::to_string(hueco));
      const char *n = f.pon(bueno, hueco);
      const Viaje v = viaja(n, n);
      EXPECT_EQ(valido(bueno), v.escrito);
      if (v.escrito) {
        EXPECT_TRUE(v.leido);
        EXPECT_EQ(1234567, v.valor);
        // A stored name read under another of the same length, or one byte
        // longer or shorter, is not the field.
        std::string otro = bueno;
        otro.back() = otro.back() == 'x' ? 'y' : 'x';
        EXPECT_FALSE(viaja(bueno.c_str(), f.pon(otro, hueco)).leido);
        EXPECT_FALSE(viaja(bueno.c_str(), f.pon(bueno + "a", hueco)).leido);
        if (largo > 1) {
          EXPECT_FALSE(viaja(bueno.c_str(), f.pon(bueno.substr(1), hueco)).leido);
        }
      }
    }
  }
  EXPECT_EQ(describe(antes), describe(vivos()));
}

// A stored name read under one that differs from it in a single byte, at
// any position, is not the field: names of every length up to five words
// and the longest, so that names shorter than a word, of one or two words
// and of several are compared whole.
TEST(Nombres, UnByteDistintoEnCualquierPosicionEsOtroCampo) {
  const std::string base = "campo_Valor.9-xyzABCDEFGHIJ";
  std::vector<size_t> largos{255};
  for (size_t largo = 1; largo <= 40; ++largo) largos.push_back(largo);
  for (size_t largo : largos) {
    std::string bueno;
    for (size_t i = 0; i < largo; ++i) bueno += base[i % base.size()];
    SCOPED_TRACE(bueno);
    const Viaje v = viaja(bueno.c_str(), bueno.c_str());
    EXPECT_TRUE(v.leido);
    EXPECT_EQ(1234567, v.valor);
    for (size_t k = 0; k < largo; ++k) {
      std::string otro = bueno;
      otro[k] = otro[k] == 'x' ? 'y' : 'x';
      EXPECT_FALSE(viaja(bueno.c_str(), otro.c_str()).leido) << "byte " << k;
    }
  }
}

// Every byte value at the start, the middle and the end of names shorter
// and longer than 16 bytes.
TEST(Nombres, CadaByteSeJuzgaIgualEnCualquierPosicion) {
  Frontera f;
  for (int b = 1; b < 256; ++b) {
    for (size_t largo : {1u, 7u, 15u, 16u, 17u, 40u}) {
      for (size_t lugar : {size_t{0}, largo / 2, largo - 1}) {
        std::string n(largo, 'n');
        n[lugar] = static_cast<char>(b);
        SCOPED_TRACE(std::to_string(b) + " " + std::to_string(largo) + " " + std::to_string(lugar));
        const char *p = f.pon(n, 0);
        const Viaje v = viaja(p, p);
        EXPECT_EQ(valido(n), v.escrito);
        if (v.escrito) {
          EXPECT_TRUE(v.leido);
        }
      }
    }
  }
}

}  // namespace
}  // namespace prueba
