// dorado.h - the golden record: every field kind with its edge values
// (each integer width's extremes, signed zeros, infinities, subnormals and
// NaNs with payloads, strings with every control byte, invalid UTF-8 and
// lone surrogates, empty and long lists, nested and empty sequences, names
// at the edges of what a name may be), registered by one function in both
// directions.  Shared by escribe_dorado.cpp, which writes the fixtures with
// a past release, and by the test that reads them with the current build,
// so it uses only calls that every release since then has: keep it so.
#ifndef ZUNDRA_TEST_DORADO_H
#define ZUNDRA_TEST_DORADO_H

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fundix.h"
#include "quibstr.h"

namespace dorado {

// Wide text in the platform's unit (wchar_t on Windows, char16_t elsewhere).
using Ancha = std::basic_string<qb_wchar>;

inline Ancha ancha(const std::u16string &s) {
  return Ancha(s.begin(), s.end());
}

struct Nodo {
  int32_t id = 0;
  std::vector<Nodo> hijos;
  bool operator==(const Nodo &) const = default;
};

// Doubles are held by their bits: on 32-bit x86 a double copied through the
// x87 stack would have its signalling NaNs quieted.
struct Dorado {
  std::array<int8_t, 5> i8{};
  std::array<int16_t, 5> i16{};
  std::array<int32_t, 5> i32{};
  std::array<int64_t, 5> i64{};
  std::array<uint8_t, 4> u8{};
  std::array<uint16_t, 4> u16{};
  std::array<uint32_t, 4> u32{};
  std::array<uint64_t, 4> u64{};
  std::array<qb_logico, 6> logicos{};
  uint64_t menos_cero = 0;             // a double field outside any sequence
  uint64_t nan_senyal = 0;             // likewise
  std::array<int32_t, 8> nombrados{};  // fields under edge names
  std::vector<uint64_t> reales;        // sequence of one double each
  std::vector<std::optional<std::string>> cadenas;
  std::vector<std::optional<Ancha>> anchas;
  std::vector<std::string> bloques;
  std::vector<uint64_t> lista_reales;
  std::vector<uint64_t> lista_reales_vacia;
  std::vector<int32_t> lista_enteros;
  std::vector<int32_t> lista_enteros_vacia;
  uint32_t vacia = 0;  // the count of an empty sequence
  std::vector<Nodo> arbol;
  std::vector<uint16_t> largo;
  bool operator==(const Dorado &) const = default;
};

// The names of the fields kept in Dorado::nombrados.
inline std::array<std::string, 8> nombres_extremos() {
  return {"x", std::string(255, 'n'), "a.b-c_D9", "9", "_", "-", ".", "Z0"};
}

// ---- registration, both directions --------------------------------------

template <typename T>
using Campo = void (*)(quibsave *, const char *, T *);

template <typename T, size_t N>
void enteros(quibsave *c, const char *prefijo, Campo<T> campo, std::array<T, N> &v) {
  for (size_t i = 0; i < N; ++i) {
    std::string n = std::string(prefijo) + "_" + std::to_string(i);
    campo(c, n.c_str(), &v[i]);
  }
}

inline void real(quibsave *c, const char *nombre, uint64_t &bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  quibsave_double(c, nombre, &d);
  std::memcpy(&bits, &d, sizeof d);
}

inline void cadena(quibsave *c, const char *nombre, std::optional<std::string> &v) {
  if (!quibsave_es_lectura(c)) {
    char *p = v ? const_cast<char *>(v->c_str()) : nullptr;
    quibsave_cadena(c, nombre, &p);
    return;
  }
  char *p = nullptr;
  quibsave_cadena(c, nombre, &p);
  v = p != nullptr ? std::optional<std::string>(p) : std::nullopt;
  quibstr_destruye_opcional(&p);
}

inline void cadena_u(quibsave *c, const char *nombre, std::optional<Ancha> &v) {
  if (!quibsave_es_lectura(c)) {
    qb_wchar *p = v ? const_cast<qb_wchar *>(v->c_str()) : nullptr;
    quibsave_cadena_u(c, nombre, &p);
    return;
  }
  qb_wchar *p = nullptr;
  quibsave_cadena_u(c, nombre, &p);
  v = p != nullptr ? std::optional<Ancha>(p) : std::nullopt;
  if (p != nullptr) widestr_nousar_destruye(&p, "dorado", __LINE__);
}

inline void bloque(quibsave *c, const char *nombre, std::string &v) {
  void *p = const_cast<char *>(v.data());
  uint32_t n = static_cast<uint32_t>(v.size());
  quibsave_bytes(c, nombre, &p, &n);
  if (quibsave_es_lectura(c)) {
    v.assign(static_cast<const char *>(p), p != nullptr ? n : 0);
    std::free(p);
  }
}

inline void lista_reales(quibsave *c, const char *nombre, std::vector<uint64_t> &v) {
  std::vector<double> d(v.size());
  if (!v.empty()) std::memcpy(d.data(), v.data(), v.size() * sizeof(double));
  double *p = d.data();
  uint32_t n = static_cast<uint32_t>(v.size());
  quibsave_array_double(c, nombre, &p, &n);
  if (quibsave_es_lectura(c)) {
    v.assign(p != nullptr ? n : 0, 0);
    if (!v.empty()) std::memcpy(v.data(), p, v.size() * sizeof(double));
    std::free(p);
  }
}

inline void lista_enteros(quibsave *c, const char *nombre, std::vector<int32_t> &v) {
  int32_t *p = v.data();
  uint32_t n = static_cast<uint32_t>(v.size());
  quibsave_array_int32(c, nombre, &p, &n);
  if (quibsave_es_lectura(c)) {
    v.assign(p, p != nullptr ? p + n : p);
    std::free(p);
  }
}

// A counted sequence of v's elements, each registered by elemento; a
// reading context sizes v from the count it reads.
template <typename T, typename F>
void secuencia(quibsave *c, const char *nombre, std::vector<T> &v, F elemento) {
  uint32_t n = static_cast<uint32_t>(v.size());
  quibsave_secuencia(c, nombre, &n);
  if (quibsave_es_lectura(c)) v.assign(n, T{});
  for (T &e : v) elemento(e);
  quibsave_fin_secuencia(c);
}

inline void nodo(quibsave *c, Nodo &n) {
  quibsave_int32(c, "id", &n.id);
  secuencia(c, "hijos", n.hijos, [c](Nodo &h) { nodo(c, h); });
}

inline void registra(quibsave *c, Dorado &d) {
  enteros(c, "i8", quibsave_int8, d.i8);
  enteros(c, "i16", quibsave_int16, d.i16);
  enteros(c, "i32", quibsave_int32, d.i32);
  enteros(c, "i64", quibsave_int64, d.i64);
  enteros(c, "u8", quibsave_uint8, d.u8);
  enteros(c, "u16", quibsave_uint16, d.u16);
  enteros(c, "u32", quibsave_uint32, d.u32);
  enteros(c, "u64", quibsave_uint64, d.u64);
  enteros(c, "logico", quibsave_logico, d.logicos);
  real(c, "menos_cero", d.menos_cero);
  real(c, "nan_senyal", d.nan_senyal);
  const std::array<std::string, 8> nombres = nombres_extremos();
  for (size_t i = 0; i < nombres.size(); ++i) {
    quibsave_int32(c, nombres[i].c_str(), &d.nombrados[i]);
  }
  secuencia(c, "reales", d.reales, [c](uint64_t &b) { real(c, "v", b); });
  secuencia(c, "cadenas", d.cadenas, [c](std::optional<std::string> &s) { cadena(c, "c", s); });
  secuencia(c, "anchas", d.anchas, [c](std::optional<Ancha> &s) { cadena_u(c, "w", s); });
  secuencia(c, "bloques", d.bloques, [c](std::string &b) { bloque(c, "b", b); });
  lista_reales(c, "lista_reales", d.lista_reales);
  lista_reales(c, "lista_reales_vacia", d.lista_reales_vacia);
  lista_enteros(c, "lista_enteros", d.lista_enteros);
  lista_enteros(c, "lista_enteros_vacia", d.lista_enteros_vacia);
  quibsave_secuencia(c, "vacia", &d.vacia);
  quibsave_fin_secuencia(c);
  secuencia(c, "arbol", d.arbol, [c](Nodo &n) { nodo(c, n); });
  secuencia(c, "largo", d.largo, [c](uint16_t &n) { quibsave_uint16(c, "n", &n); });
}

// ---- the values ------------------------------------------------------------

// Doubles at every edge, by their bits.
inline std::vector<uint64_t> reales_extremos() {
  return {
      0x0000000000000000,  // 0
      0x8000000000000000,  // -0
      0x3FF0000000000000,  // 1
      0xBFF0000000000000,  // -1
      0x3FB999999999999A,  // 0.1
      0x3FD5555555555555,  // 1/3
      0x4340000000000000,  // 2^53
      0x4340000000000001,  // 2^53 + 2
      0x43B0000000000000,  // 2^60, written in full in fixed notation
      0x44B52D02C7E14AF6,  // 1e23, whose shortest digits are ambiguous
      0x0000000000000001,  // smallest subnormal, 5e-324
      0x000FFFFFFFFFFFFF,  // largest subnormal
      0x8000000000000001,  // its negative smallest
      0x0010000000000000,  // smallest normal
      0x8010000000000000,  // -2.2250738585072014e-308, the longest text
      0x7FEFFFFFFFFFFFFF,  // largest
      0xFFEFFFFFFFFFFFFF,  // its negative
      0x7FF0000000000000,  // inf
      0xFFF0000000000000,  // -inf
      0x7FF8000000000000,  // nan
      0xFFF8000000000000,  // -nan
      0x7FF8000000000001,  // quiet NaN with a payload
      0x7FF0000000000001,  // signalling NaN
      0x7FF4000000000000,  // signalling NaN, high payload bit
      0xFFFFFFFFFFFFFFFF,  // every bit
      0x7FFFFFFFFFFFFFFF,
      0xFFF0000000000001,  // negative signalling NaN
      0x3FEFFFFFFFFFFFFF,  // the double below 1
      0x41DFFFFFFFC00000,  // INT32_MAX
      0xC3E0000000000000,  // -2^63
  };
}

inline std::string bytes_de(unsigned desde, unsigned hasta) {
  std::string r;
  for (unsigned b = desde; b <= hasta; ++b) r += static_cast<char>(b);
  return r;
}

inline std::vector<std::optional<std::string>> cadenas_extremas() {
  std::string larga;
  for (int i = 0; i < 4096; ++i) larga += static_cast<char>(i % 97 == 0 ? '\n' : 'a' + i % 26);
  std::string controles = bytes_de(1, 31) + "\x7f";
  std::string c1;  // U+0080 to U+009F in UTF-8
  for (unsigned u = 0x80; u <= 0x9F; ++u) {
    c1 += static_cast<char>(0xC2);
    c1 += static_cast<char>(u);
  }
  return {
      std::nullopt,
      "",
      controles,
      bytes_de(1, 255),
      "\"",
      "\\",
      "\\\"\\x41\\u0041\\n",
      "nulo",
      "# no es un comentario",
      "  blancos alrededor  ",
      "}",
      "3 {",
      "x\"00\"",
      "u\"a\"",
      "a = b",
      "\r",
      "a\r\nb",
      "\t\t",
      "Men\xC3\xBA \xC3\xB1 \xE2\x82\xAC \xF0\x9D\x84\x9E",  // UTF-8 of four lengths
      c1,
      "\xE2\x80\xA8\xE2\x80\xA9",  // U+2028, U+2029
      "\xEF\xBB\xBF"
      "bom",                                       // a byte-order mark at the start
      "\xF4\x8F\xBF\xBF\xEF\xBF\xBD",              // U+10FFFF, U+FFFD
      "\x80 \xC0\x80 \xED\xA0\x80 \xFF\xFE \xC3",  // not UTF-8
      larga,
  };
}

inline std::vector<std::optional<Ancha>> anchas_extremas() {
  std::u16string controles;
  for (char16_t u = 1; u < 0x20; ++u) controles += u;
  controles += u'\x7f';
  for (char16_t u = 0x80; u <= 0x9F; ++u) controles += u;
  controles += u"\u2028\u2029";
  std::u16string recorrido;  // every unit of a few ranges, surrogates in any order
  for (char16_t u = 1; u < 0x300; ++u) recorrido += u;
  for (char16_t u = 0xD7F0; u < 0xE010; ++u) recorrido += u;
  for (char16_t u = 0xFFF0; u != 0; ++u) recorrido += u;
  std::u16string larga;
  for (int i = 0; i < 3000; ++i) larga += static_cast<char16_t>(i % 3 == 0 ? 0x65E5 : 'a' + i % 26);
  const std::u16string solitarias[] = {
      {char16_t(0xD800)},
      {u'a', char16_t(0xD83D)},
      {char16_t(0xDC00), u'b'},
      {char16_t(0xDC00), char16_t(0xD800)},
      {char16_t(0xD800), char16_t(0xD800), char16_t(0xDC00)},
  };
  std::vector<std::optional<Ancha>> r = {
      std::nullopt,
      Ancha(),
      ancha(controles),
      ancha(u"Men\u00fa \u65e5\u672c\u8a9e \U0001D11E \U00010000 \U0010FFFF"),
      ancha(u"\uFEFF\uFFFE\uFFFF\uFFFD"),
      ancha(u"\"\\ \\u0041 \\x41 nulo"),
  };
  for (const std::u16string &s : solitarias) r.push_back(ancha(s));
  r.push_back(ancha(recorrido));
  r.push_back(ancha(larga));
  return r;
}

inline Nodo arbol_de(int32_t id, int profundidad) {
  Nodo n;
  n.id = id;
  // Children: none at the deepest level, and none for every third node.
  if (profundidad > 0 && id % 3 != 2) {
    for (int32_t i = 0; i < 1 + id % 3; ++i) {
      n.hijos.push_back(arbol_de(id * 4 + i + 1, profundidad - 1));
    }
  }
  return n;
}

inline Dorado esperado() {
  Dorado d;
  d.i8 = {INT8_MIN, -1, 0, 1, INT8_MAX};
  d.i16 = {INT16_MIN, -1, 0, 1, INT16_MAX};
  d.i32 = {INT32_MIN, -1, 0, 1, INT32_MAX};
  d.i64 = {INT64_MIN, -1, 0, 1, INT64_MAX};
  d.u8 = {0, 1, 0x80, UINT8_MAX};
  d.u16 = {0, 1, 0x8000, UINT16_MAX};
  d.u32 = {0, 1, 0x80000000u, UINT32_MAX};
  d.u64 = {0, 1, 0x8000000000000000u, UINT64_MAX};
  d.logicos = {0, 1, -1, 2, INT16_MIN, INT16_MAX};
  d.menos_cero = 0x8000000000000000;
  d.nan_senyal = 0x7FF0000000000ABC;
  d.nombrados = {1, 2, 3, 4, 5, 6, 7, 8};
  d.reales = reales_extremos();
  d.cadenas = cadenas_extremas();
  d.anchas = anchas_extremas();
  std::string patron;
  for (int i = 0; i < 1000; ++i) patron += static_cast<char>((i * 37) & 0xFF);
  d.bloques = {"", std::string(1, '\0'), bytes_de(0, 255), patron};
  d.lista_reales = reales_extremos();
  std::vector<int32_t> e = {INT32_MIN, -1, 0, 1, INT32_MAX};
  for (int32_t i = 0; i < 500; ++i) e.push_back(i * 7919 - 1000000);
  d.lista_enteros = e;
  d.arbol = {arbol_de(0, 4), arbol_de(1, 4), arbol_de(2, 4)};
  for (uint16_t i = 0; i < 300; ++i) d.largo.push_back(static_cast<uint16_t>(i * 221));
  return d;
}

}  // namespace dorado

#endif
