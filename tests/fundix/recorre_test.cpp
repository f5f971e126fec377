// recorre_test.cpp - quibsave_recorre, the walk of a record without its
// calls: the events a visitor sees (kind, depth, position, count, name,
// value), a walk inside a sequence the caller opened, a visitor that stops,
// the text walk's values, and misuse.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "fundix.h"
#include "quibio.h"
#include "soporte.h"

namespace prueba {
namespace {

// One event of a walk, copied into owned strings so that it outlives the callback. Tests fill it
// positionally, so the order of the members matters. posicion is a byte offset in a binary record
// and a line number in a text one.
struct Visto {
  uint32_t tipo, profundidad, posicion, num;
  std::string nombre, datos;
  uint64_t bits;
  bool operator==(const Visto &) const = default;
};

// Lets gtest print the events of a failed comparison; it must stay in the namespace of Visto to be
// found by argument-dependent lookup.
std::ostream &operator<<(std::ostream &o, const Visto &v) {
  return o << "{" << v.tipo << ", " << v.profundidad << ", " << v.posicion << ", " << v.num << ", "
           << v.nombre << ", '" << v.datos << "', " << v.bits << "}";
}

// The state that anota receives through its extra pointer.
struct Visitas {
  std::vector<Visto> vistos;
  size_t para_en = SIZE_MAX;  // stop at this event
};

qb_logico anota(const quibsave_campo *c, void *extra) {
  Visitas *v = static_cast<Visitas *>(extra);
  std::string datos;
  // Only for these two kinds is num the length of datos; for a sequence it is the element count,
  // so it must not size a copy.
  if (c->tipo == QUIBSAVE_SIN_TIPO || c->tipo == QUIBSAVE_CADENA) {
    if (c->datos != nullptr) datos.assign(static_cast<const char *>(c->datos), c->num);
  }
  v->vistos.push_back({c->tipo, c->profundidad, c->posicion, c->num, c->nombre, datos, c->bits});
  // The event is stored before the comparison, so para_en counts from 1 and the stopping event is
  // kept: with 3, three events are recorded and the third call returns FALSO.
  return v->vistos.size() == v->para_en ? FALSO : CIERTO;
}

// Runs f on a fresh writing context and returns the finished record; the bytes are copied out
// before the fichmem that holds them is destroyed.
std::string escribe_con(const std::function<void(quibsave *)> &f, bool texto = false) {
  quibsave *c = texto ? quibsave_fichmem_texto_para_escritura() : quibsave_fichmem_para_escritura();
  f(c);
  fichmem *fm = quibsave_cierra_fichmem_para_escritura(&c);
  std::string r(reinterpret_cast<const char *>(fichmem_datos(fm)), fichmem_longitud(fm));
  fichmem_destruye(&fm);
  return r;
}

// The values show how bits is filled: -2 needs sign extension, 60000 would turn negative if it
// were sign-extended from 16 bits, and -0.0 equals 0.0 unless the bits are compared.
void registra(quibsave *c) {
  int8_t a = -2;
  uint16_t b = 60000;
  // Counts the direct fields of p, here b and s; it must match the calls made before
  // quibsave_fin_secuencia.
  uint32_t n = 2;
  double d = -0.0;
  char *s = const_cast<char *>("ab");
  quibsave_int8(c, "a", &a);
  quibsave_secuencia(c, "p", &n);
  quibsave_uint16(c, "b", &b);
  quibsave_cadena(c, "s", &s);
  quibsave_fin_secuencia(c);
  quibsave_double(c, "d", &d);
}

// Walks bytes as the encoding says; whether the walk and the closing at
// the end succeeded.
bool recorre(const std::string &bytes, bool texto, Visitas *v) {
  fichmem *fm = fichmem_crea_de_bytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
  quibsave *c = texto ? quibsave_fichmem_texto_para_lectura(fm) : quibsave_fichmem_para_lectura(fm);
  bool bien = quibsave_recorre(c, anota, v) == CIERTO;
  // The close stands first in the && so that it runs even after a failed walk; the other way
  // round, the context would stay open.
  bien = quibsave_cierra_fichmem_para_lectura_al_final(&c) == CIERTO && bien;
  fichmem_destruye(&fm);
  return bien;
}

TEST(Recorre, CadaCampoConSuTipoProfundidadPosicionYValor) {
  const Vivos antes = vivos();
  CapturaInformes informes;
  Visitas v;
  EXPECT_TRUE(recorre(escribe_con(registra), false, &v));
  // Positions follow from the layout: fields start after the 16-byte header, and each has a kind
  // byte, a name length byte, the name and its value. So a takes 4 bytes (16 to 19), p takes 7
  // with its 4-byte count, b 5 and s 9, which puts the one-byte end at 41 and d at 42.
  const std::vector<Visto> esperados = {
      {QUIBSAVE_INT8, 0, 16, 0, "a", "", 0xFFFFFFFFFFFFFFFEu},  // sign-extended
      {QUIBSAVE_SECUENCIA, 0, 20, 2, "p", "", 0},
      {QUIBSAVE_UINT16, 1, 27, 0, "b", "", 60000},  // zero-extended
      {QUIBSAVE_CADENA, 1, 32, 2, "s", "ab", 0},
      {QUIBSAVE_FIN_SECUENCIA, 0, 41, 2, "p", "", 0},
      {QUIBSAVE_DOUBLE, 0, 42, 0, "d", "", 0x8000000000000000u},  // the bits of -0
  };
  EXPECT_EQ(esperados, v.vistos);
  // The same record as text: no kinds, the values' text, lines.
  Visitas t;
  EXPECT_TRUE(recorre(escribe_con(registra, true), true, &t));
  // Here num is the length of the value's text, quotes included (4 for "ab"), but still the
  // element count for a sequence and its end.
  const std::vector<Visto> lineas = {
      {QUIBSAVE_SIN_TIPO, 0, 1, 2, "a", "-2", 0},    {QUIBSAVE_SECUENCIA, 0, 2, 2, "p", "", 0},
      {QUIBSAVE_SIN_TIPO, 1, 3, 5, "b", "60000", 0}, {QUIBSAVE_SIN_TIPO, 1, 4, 4, "s", "\"ab\"", 0},
      {QUIBSAVE_FIN_SECUENCIA, 0, 5, 2, "p", "", 0}, {QUIBSAVE_SIN_TIPO, 0, 6, 2, "d", "-0", 0},
  };
  EXPECT_EQ(lineas, t.vistos);
  EXPECT_EQ(0u, informes.cuantos());
  EXPECT_EQ(describe(antes), describe(vivos()));
}

TEST(Recorre, DentroDeUnaSecuenciaDelLlamanteYUnVisitanteQuePara) {
  CapturaInformes informes;
  const std::string bin = escribe_con(registra);
  fichmem *fm = fichmem_crea_de_bytes(bin.data(), static_cast<uint32_t>(bin.size()));
  // The caller reads a and opens p; the walk gives p's fields and leaves
  // its end to the caller.
  quibsave *c = quibsave_fichmem_para_lectura(fm);
  int8_t a;
  uint32_t n;
  double d;
  quibsave_int8(c, "a", &a);
  quibsave_secuencia(c, "p", &n);
  Visitas v;
  EXPECT_TRUE(quibsave_recorre(c, anota, &v));
  ASSERT_EQ(2u, v.vistos.size());
  EXPECT_EQ("s", v.vistos[1].nombre);
  // Succeeds only if the walk stopped just before the end of p; reading d afterwards leaves
  // nothing over for the strict close.
  quibsave_fin_secuencia(c);
  quibsave_double(c, "d", &d);
  EXPECT_TRUE(quibsave_cierra_fichmem_para_lectura_al_final(&c));
  // A visitor that stops: the walk fails, the context is in error, and
  // nothing is reported.
  c = quibsave_fichmem_para_lectura(fm);
  Visitas w;
  // The third event is b, inside p, so the walk stops with a sequence still open.
  w.para_en = 3;
  EXPECT_FALSE(quibsave_recorre(c, anota, &w));
  EXPECT_EQ(3u, w.vistos.size());
  EXPECT_TRUE(quibsave_en_error(c));
  EXPECT_FALSE(quibsave_cierra_fichmem_para_lectura(&c));
  fichmem_destruye(&fm);
  EXPECT_EQ(0u, informes.cuantos());
}

TEST(Recorre, LoQueNingunaLlamadaLeeriaSeInformaUnaVez) {
  // Header of a binary record around the fields given, with its CRC-32.
  auto binario = [](const std::string &campos) {
    // The explicit lengths keep the zero bytes, which would otherwise end the literal.
    std::string b = std::string("QBSV\1\0\0\0", 8) + std::string(8, '\0') + campos;
    uint32_t n = static_cast<uint32_t>(campos.size());
    std::memcpy(b.data() + 8, &n, 4);
    // The checksum covers the first 12 header bytes and then the fields, leaving out its own slot
    // at 12, so the length must be stored first.
    uint32_t crc = quibio_crc32(quibio_crc32(0, b.data(), 12), campos.data(), n);
    std::memcpy(b.data() + 12, &crc, 4);
    return b;
  };
  // Each record breaks one rule, except the one with a null informe, which must walk cleanly. In
  // the fifth, p takes bytes 16 to 22 and x 23 to 29, so the end mark at byte 30 comes after one
  // field of the two announced.
  const struct {
    std::string bytes;
    bool texto;
    const char *informe;
  } kCasos[] = {
      {binario(std::string("\x12\1x", 3)), false,
       "fundix: byte 16: tipo de campo desconocido (18)"},
      {binario(std::string("\x03\5x", 3)), false,
       "fundix: byte 16: campo cortado por el final de los campos"},
      {binario(std::string("\x03\1 \0\0\0\0", 7)), false,
       "fundix: byte 16: nombre de campo no valido: ' '"},
      {binario(std::string("\x0f", 1)), false,
       "fundix: byte 16: fin de secuencia sin secuencia abierta"},
      {binario(std::string("\x0e\1p\2\0\0\0\x03\1x\1\0\0\0\x0f", 15)), false,
       "fundix: byte 16, campo 'p': la secuencia anuncia 2 elementos y acaba antes, en el byte 30, "
       "tras 1 campos"},
      {binario(std::string("\x0e\1p\1\0\0\0\x03\1x\1\0\0\0", 14)), false,
       "fundix: byte 16, campo 'p': la secuencia no acaba: falta su fin al final de los campos, en "
       "el byte 30"},
      {binario(std::string("\x0e\1p\0\0\0\0\x03\1x\1\0\0\0\x0f", 15)), false,
       "fundix: byte 16, campo 'p': la secuencia anuncia 0 elementos y no acaba tras ellos: se "
       "esperaba su fin en el byte 23 y hay el campo 'x'"},
      {"a = 1\n}\n", true, "fundix: linea 2: '}' sin secuencia abierta"},
      {"a = 1\nb\n", true, "fundix: linea 2: se esperaba un campo (nombre = valor) y hay \"b\""},
      {"a b = 1\n", true, "fundix: linea 1: nombre de campo no valido: 'a b'"},
      {"a = [1, x]\n", true,
       "fundix: linea 1, campo 'a': se esperaba un valor de algun tipo y hay \"[1, x]\""},
      {"a = [1, 2.5]\nb = 9007199254740993\nc = u\"\\ud800\"\n", true, nullptr},
      {"p = 1 {\n  a = 1\n", true,
       "fundix: linea 1, campo 'p': la secuencia no acaba: falta su '}' al final del texto, tras "
       "la linea 2"},
  };
  for (const auto &k : kCasos) {
    SCOPED_TRACE(k.bytes);
    CapturaInformes informes;
    Visitas v;
    EXPECT_EQ(k.informe == nullptr, recorre(k.bytes, k.texto, &v));
    // The whole list is compared, so a second report, for instance from the close that follows the
    // failed walk, would fail the test.
    EXPECT_EQ(
        k.informe == nullptr ? std::vector<std::string>{} : std::vector<std::string>{k.informe},
        informes.expresiones());
  }
}

TEST(Recorre, MalUso) {
  CapturaInformes informes;
  Visitas v;
  EXPECT_FALSE(quibsave_recorre(nullptr, anota, &v));
  quibsave *c = quibsave_fichmem_para_escritura();
  EXPECT_FALSE(quibsave_recorre(c, nullptr, &v));
  EXPECT_FALSE(quibsave_recorre(c, anota, &v));
  fichmem *fm = quibsave_cierra_fichmem_para_escritura(&c);
  fichmem_destruye(&fm);
  std::vector<std::string> e = informes.expresiones();
  // Compares the first three reports only, leaving out whatever closing the context may add; the
  // min keeps a shorter list from being padded with empty strings.
  e.resize(std::min<size_t>(e.size(), 3));
  EXPECT_EQ((std::vector<std::string>{"(contexto) != NULL", "(visitante) != NULL",
                                      "fundix: quibsave_recorre sobre un contexto de escritura"}),
            e);
  // Misuse is refused before the visitor is called at all.
  EXPECT_TRUE(v.vistos.empty());
}

}  // namespace
}  // namespace prueba
