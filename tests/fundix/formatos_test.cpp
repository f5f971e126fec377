// formatos_test.cpp - docs/formatos.md as a test: every record example
// of the page (fenced blocks marked texto-acepta, texto-rechaza,
// binario-acepta, binario-rechaza) is read with the calls its field
// names say; the accepted ones read with no report, to the values the
// test states for them, and the writer gives for those values the text
// stated and (for a binary example) the example's bytes; the refused ones
// read with exactly one report.  Also what the text writer escapes, and that the raw
// spellings of older releases still read, and long lists of doubles.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "fundix.h"
#include "quibio.h"
#include "registro_prueba.h"
#include "soporte.h"

namespace prueba {
namespace {

struct Bloque {
  std::string marca;  // texto-acepta, binario-rechaza, ...
  std::string extra;  // what follows the mark ("registro")
  std::string cuerpo;
  int linea;  // of the opening fence, in the page
};

// The page, copied beside the tests when the build is configured.
std::string pagina() {
  std::ifstream f("formatos.md", std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<std::string> lineas(const std::string &t) {
  std::vector<std::string> r;
  std::stringstream s(t);
  for (std::string l; std::getline(s, l);) r.push_back(l);
  return r;
}

std::vector<Bloque> bloques(const std::string &md) {
  std::vector<Bloque> r;
  std::vector<std::string> ls = lineas(md);
  for (size_t i = 0; i < ls.size(); ++i) {
    if (ls[i].rfind("```texto-", 0) != 0 && ls[i].rfind("```binario-", 0) != 0) continue;
    Bloque b;
    std::string info = ls[i].substr(3);
    size_t sp = info.find(' ');
    b.marca = info.substr(0, sp);
    b.extra = sp == std::string::npos ? "" : info.substr(sp + 1);
    b.linea = static_cast<int>(i + 1);
    for (++i; i < ls.size() && ls[i] != "```"; ++i) b.cuerpo += ls[i] + "\n";
    r.push_back(b);
  }
  return r;
}

bool en_blanco(const std::string &l) {
  return l.find_first_not_of(" \t\r") == std::string::npos;
}

// The examples of a text block: runs of lines between blank lines.
std::vector<std::string> ejemplos_de_texto(const std::string &cuerpo) {
  std::vector<std::string> r(1);
  for (const std::string &l : lineas(cuerpo)) {
    if (en_blanco(l)) {
      if (!r.back().empty()) r.emplace_back();
    } else {
      r.back() += l + "\n";
    }
  }
  if (r.back().empty()) r.pop_back();
  return r;
}

// The bytes of a binary block: the leading two-digit tokens of each line.
std::string bytes_de(const std::string &cuerpo) {
  std::string r;
  for (const std::string &l : lineas(cuerpo)) {
    std::stringstream s(l);
    for (std::string t; s >> t;) {
      if (t.size() != 2 || !std::isxdigit(static_cast<unsigned char>(t[0])) ||
          !std::isxdigit(static_cast<unsigned char>(t[1])))
        break;
      r += static_cast<char>(std::stoi(t, nullptr, 16));
    }
  }
  return r;
}

// One call to make: a field kind (fundix's binary tags) and its name.
struct Paso {
  uint8_t tipo;
  std::string nombre;
};

const std::pair<const char *, uint8_t> kTipos[] = {
    {"int8", 1},   {"int16", 2},      {"int32", 3},         {"int64", 4},
    {"uint8", 5},  {"uint16", 6},     {"uint32", 7},        {"uint64", 8},
    {"logico", 9}, {"double", 10},    {"cadena", 11},       {"cadena_u", 12},
    {"bytes", 13}, {"secuencia", 14}, {"array_double", 16}, {"array_int32", 17},
};

std::string recorta(const std::string &s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// The calls of a text example, from its lines: a field's kind is its
// name up to the first '.'; "}" ends a sequence.  A line that is no field
// is read as an int32 named x (the reader then reports it).
std::vector<Paso> pasos_de_texto(const std::string &texto, bool acepta) {
  std::vector<Paso> r;
  int abiertas = 0;
  for (const std::string &l : lineas(texto)) {
    std::string t = recorta(l);
    if (t.empty() || t[0] == '#') continue;
    if (t == "}") {
      r.push_back({15, ""});
      --abiertas;
      continue;
    }
    size_t igual = t.find('=');
    if (igual == std::string::npos) {
      r.push_back({3, "x"});
      continue;
    }
    std::string nombre = recorta(t.substr(0, igual));
    std::string tipo = nombre.substr(0, nombre.find('.'));
    uint8_t tag = 0;
    for (const auto &[n, k] : kTipos) {
      if (tipo == n) tag = k;
    }
    if (tag == 0) {
      if (acepta) ADD_FAILURE() << "a name that names no kind: " << nombre;
      tag = 3;
    }
    r.push_back({tag, nombre});
    if (tag == 14) ++abiertas;
  }
  for (; abiertas > 0; --abiertas) r.push_back({15, ""});
  return r;
}

// The calls of a binary example, from its fields (all the bytes after the
// header, whatever the header says), up to the first that cannot be
// taken apart.
std::vector<Paso> pasos_de_binario(const std::string &b) {
  std::vector<Paso> r;
  auto u32 = [&](size_t p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[p + i]);
    return v;
  };
  int abiertas = 0;
  size_t p = 16;
  while (p < b.size()) {
    uint8_t tag = static_cast<uint8_t>(b[p]);
    if (tag == 15) {
      r.push_back({15, ""});
      --abiertas;
      ++p;
      continue;
    }
    if (tag < 1 || tag > 17 || p + 2 > b.size()) break;
    size_t n = static_cast<uint8_t>(b[p + 1]);
    if (p + 2 + n > b.size()) break;
    r.push_back({tag, b.substr(p + 2, n)});
    p += 2 + n;
    static const size_t kFijo[] = {0, 1, 2, 4, 8, 1, 2, 4, 8, 2, 8};
    if (tag <= 10) {
      p += kFijo[tag];
    } else if (p + 4 > b.size()) {
      break;
    } else {
      uint32_t cuenta = u32(p);
      size_t unidad = tag == 12 ? 2 : tag == 16 ? 8 : tag == 17 ? 4 : 1;
      p += 4;
      if (tag == 14) {
        ++abiertas;
      } else if (!(tag == 11 || tag == 12) || cuenta != 0xFFFFFFFFu) {
        p += size_t{cuenta} * unidad;
      }
    }
  }
  for (; abiertas > 0; --abiertas) r.push_back({15, ""});
  return r;
}

// A value as one call read it, kept to be compared and written back.
struct Valor {
  Paso paso;
  int64_t con_signo = 0;         // int8 .. int64, logico
  uint64_t sin_signo = 0;        // uint8 .. uint64, a sequence's count, a double's bits
  bool nulo = false;             // a NULL string
  std::string bytes;             // cadena, bytes
  std::u16string ancha;          // cadena_u
  std::vector<uint64_t> reales;  // array_double, as bits
  std::vector<int32_t> enteros;  // array_int32
};

uint64_t bits_de(double d) {
  uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

// Makes the calls in a reading context: the values they gave (what they
// allocated is released).
std::vector<Valor> lee_pasos(quibsave *c, const std::vector<Paso> &pasos) {
  std::vector<Valor> r;
  for (const Paso &p : pasos) {
    const char *n = p.nombre.c_str();
    Valor v;
    v.paso = p;
    switch (p.tipo) {
      case 1: {
        int8_t x = 0;
        quibsave_int8(c, n, &x);
        v.con_signo = x;
      } break;
      case 2: {
        int16_t x = 0;
        quibsave_int16(c, n, &x);
        v.con_signo = x;
      } break;
      case 3: {
        int32_t x = 0;
        quibsave_int32(c, n, &x);
        v.con_signo = x;
      } break;
      case 4: {
        int64_t x = 0;
        quibsave_int64(c, n, &x);
        v.con_signo = x;
      } break;
      case 5: {
        uint8_t x = 0;
        quibsave_uint8(c, n, &x);
        v.sin_signo = x;
      } break;
      case 6: {
        uint16_t x = 0;
        quibsave_uint16(c, n, &x);
        v.sin_signo = x;
      } break;
      case 7: {
        uint32_t x = 0;
        quibsave_uint32(c, n, &x);
        v.sin_signo = x;
      } break;
      case 8: {
        uint64_t x = 0;
        quibsave_uint64(c, n, &x);
        v.sin_signo = x;
      } break;
      case 9: {
        qb_logico x = 0;
        quibsave_logico(c, n, &x);
        v.con_signo = x;
      } break;
      case 10: {
        double x = 0;
        quibsave_double(c, n, &x);
        v.sin_signo = bits_de(x);
      } break;
      case 11: {
        char *x = nullptr;
        quibsave_cadena(c, n, &x);
        v.nulo = x == nullptr;
        if (x != nullptr) v.bytes = x;
        quibstr_destruye_opcional(&x);
      } break;
      case 12: {
        qb_wchar *x = nullptr;
        quibsave_cadena_u(c, n, &x);
        v.nulo = x == nullptr;
        if (x != nullptr) v.ancha = de_wc(x);
        widestr_nousar_destruye_opcional(&x, "prueba", __LINE__);
      } break;
      case 13: {
        void *x = nullptr;
        uint32_t k = 0;
        quibsave_bytes(c, n, &x, &k);
        if (x != nullptr) v.bytes.assign(static_cast<const char *>(x), k);
        std::free(x);
      } break;
      case 14: {
        uint32_t k = 0;
        quibsave_secuencia(c, n, &k);
        v.sin_signo = k;
      } break;
      case 15:
        quibsave_fin_secuencia(c);
        break;
      case 16: {
        double *x = nullptr;
        uint32_t k = 0;
        quibsave_array_double(c, n, &x, &k);
        for (uint32_t i = 0; i < k; ++i) v.reales.push_back(bits_de(x[i]));
        std::free(x);
      } break;
      case 17: {
        int32_t *x = nullptr;
        uint32_t k = 0;
        quibsave_array_int32(c, n, &x, &k);
        if (x != nullptr) v.enteros.assign(x, x + k);
        std::free(x);
      } break;
    }
    r.push_back(v);
  }
  return r;
}

// The values, one line each: "name = value", "}" for the end of a
// sequence.  Integers in decimal; doubles as their bits; a narrow
// string's bytes and a wide string's units as they are where they are
// printable ASCII other than '"' and '\\', else as \xHH and \uHHHH; a
// block's bytes in hexadecimal; NULL strings as nulo.
std::string describe_valores(const std::vector<Valor> &vs) {
  std::string r;
  char b[32];
  auto hex = [&](const char *formato, unsigned long long x) {
    std::snprintf(b, sizeof b, formato, x);
    return std::string(b);
  };
  auto imprimible = [](unsigned x) { return x >= 0x20 && x < 0x7f && x != '"' && x != '\\'; };
  for (const Valor &v : vs) {
    const uint8_t t = v.paso.tipo;
    if (t == 15) {
      r += "}\n";
      continue;
    }
    r += v.paso.nombre + " = ";
    if (t <= 4 || t == 9) {
      r += std::to_string(v.con_signo);
    } else if (t <= 8) {
      r += std::to_string(v.sin_signo);
    } else if (t == 10) {
      r += hex("0x%016llx", v.sin_signo);
    } else if ((t == 11 || t == 12) && v.nulo) {
      r += "nulo";
    } else if (t == 11 || t == 13) {
      r += t == 11 ? "\"" : "x\"";
      for (unsigned char c : v.bytes) {
        r += t == 13         ? hex("%02llx", c)
             : imprimible(c) ? std::string(1, static_cast<char>(c))
                             : hex("\\x%02llx", c);
      }
      r += "\"";
    } else if (t == 12) {
      r += "u\"";
      for (char16_t u : v.ancha) {
        r += imprimible(u) ? std::string(1, static_cast<char>(u)) : hex("\\u%04llx", u);
      }
      r += "\"";
    } else if (t == 14) {
      r += std::to_string(v.sin_signo) + " {";
    } else if (t == 16) {
      r += "[";
      for (size_t i = 0; i < v.reales.size(); ++i)
        r += (i ? ", " : "") + hex("0x%016llx", v.reales[i]);
      r += "]";
    } else {
      r += "[";
      for (size_t i = 0; i < v.enteros.size(); ++i)
        r += (i ? ", " : "") + std::to_string(v.enteros[i]);
      r += "]";
    }
    r += "\n";
  }
  return r;
}

// Writes the values back with the same calls, binary or editable text:
// what the writer gives.
std::string escribe_valores(const std::vector<Valor> &vs, bool texto) {
  quibsave *c = texto ? quibsave_fichmem_texto_para_escritura() : quibsave_fichmem_para_escritura();
  for (const Valor &v : vs) {
    const char *n = v.paso.nombre.c_str();
    switch (v.paso.tipo) {
      case 1: {
        int8_t x = static_cast<int8_t>(v.con_signo);
        quibsave_int8(c, n, &x);
      } break;
      case 2: {
        int16_t x = static_cast<int16_t>(v.con_signo);
        quibsave_int16(c, n, &x);
      } break;
      case 3: {
        int32_t x = static_cast<int32_t>(v.con_signo);
        quibsave_int32(c, n, &x);
      } break;
      case 4: {
        int64_t x = v.con_signo;
        quibsave_int64(c, n, &x);
      } break;
      case 5: {
        uint8_t x = static_cast<uint8_t>(v.sin_signo);
        quibsave_uint8(c, n, &x);
      } break;
      case 6: {
        uint16_t x = static_cast<uint16_t>(v.sin_signo);
        quibsave_uint16(c, n, &x);
      } break;
      case 7: {
        uint32_t x = static_cast<uint32_t>(v.sin_signo);
        quibsave_uint32(c, n, &x);
      } break;
      case 8: {
        uint64_t x = v.sin_signo;
        quibsave_uint64(c, n, &x);
      } break;
      case 9: {
        qb_logico x = static_cast<qb_logico>(v.con_signo);
        quibsave_logico(c, n, &x);
      } break;
      case 10: {
        double x;  // copied as bits: x87 would quiet a signalling NaN
        std::memcpy(&x, &v.sin_signo, sizeof x);
        quibsave_double(c, n, &x);
      } break;
      case 11: {
        char *x = v.nulo ? nullptr : const_cast<char *>(v.bytes.c_str());
        quibsave_cadena(c, n, &x);
      } break;
      case 12: {
        qb_wchar *x = v.nulo ? nullptr : const_cast<qb_wchar *>(wc(v.ancha));
        quibsave_cadena_u(c, n, &x);
      } break;
      case 13: {
        void *x = const_cast<char *>(v.bytes.data());
        uint32_t k = static_cast<uint32_t>(v.bytes.size());
        quibsave_bytes(c, n, &x, &k);
      } break;
      case 14: {
        uint32_t k = static_cast<uint32_t>(v.sin_signo);
        quibsave_secuencia(c, n, &k);
      } break;
      case 15:
        quibsave_fin_secuencia(c);
        break;
      case 16: {
        std::vector<double> x(v.reales.size());
        if (!x.empty()) std::memcpy(x.data(), v.reales.data(), x.size() * sizeof(double));
        double *p = x.data();
        uint32_t k = static_cast<uint32_t>(x.size());
        quibsave_array_double(c, n, &p, &k);
      } break;
      case 17: {
        int32_t *p = const_cast<int32_t *>(v.enteros.data());
        uint32_t k = static_cast<uint32_t>(v.enteros.size());
        quibsave_array_int32(c, n, &p, &k);
      } break;
    }
  }
  fichmem *fm = quibsave_cierra_fichmem_para_escritura(&c);
  std::string r = contenido(fm);
  fichmem_destruye(&fm);
  return r;
}

// Reads one example with the closing at the end: the reports it made
// (and the values read, when asked).
std::vector<std::string> lee_ejemplo(const std::string &bytes, bool texto,
                                     const std::vector<Paso> &pasos, bool *cierre,
                                     std::vector<Valor> *valores = nullptr) {
  CapturaInformes informes;
  fichmem *fm = fichmem_de(bytes);
  quibsave *c = texto ? quibsave_fichmem_texto_para_lectura(fm) : quibsave_fichmem_para_lectura(fm);
  std::vector<Valor> v = lee_pasos(c, pasos);
  *cierre = quibsave_cierra_fichmem_para_lectura_al_final(&c) != 0;
  fichmem_destruye(&fm);
  if (valores != nullptr) *valores = v;
  return informes.expresiones();
}

// What each accepted example of the page holds: the values it reads as
// (describe_valores) and the text the writer writes for them.  Keyed by
// the example's first line on the page (a binary example's header line);
// the binary writer must give a binary example's own bytes back.
struct Dice {
  const char *primera;
  const char *valores;
  const char *texto;
};

const Dice kDice[] = {
    {"51 42 53 56 01 00 00 00 17 00 00 00 f5 1c 95 9e     header: 23 bytes of fields, CRC-32",
     "n = 1\n"
     "s = \"ab\"\n"
     "z = nulo\n",
     "n = 1\n"
     "s = \"ab\"\n"
     "z = nulo\n"},
    {"51 42 53 56 01 00 00 00 16 00 00 00 fe 6b fa e6     header: 22 bytes of fields",
     "p = 2 {\n"
     "x = 1\n"
     "x = -2\n"
     "}\n",
     "p = 2 {\n"
     "  x = 1\n"
     "  x = -2\n"
     "}\n"},
    {"51 42 53 56 01 00 00 00 00 00 00 00 0b 75 ee cd", "", ""},
    {"# edited by hand",
     "int32 = -42\n"
     "int32.pegado = 5\n",
     "int32 = -42\n"
     "int32.pegado = 5\n"},
    {"int32 = -2147483648",
     "int32 = -2147483648\n"
     "int32.ceros = 7\n"
     "int32.menos_cero = 0\n"
     "uint8 = 0\n"
     "uint64 = 18446744073709551615\n"
     "int64 = -9223372036854775808\n"
     "logico = 1\n"
     "logico.no = 0\n"
     "logico.numero = -7\n",
     "int32 = -2147483648\n"
     "int32.ceros = 7\n"
     "int32.menos_cero = 0\n"
     "uint8 = 0\n"
     "uint64 = 18446744073709551615\n"
     "int64 = -9223372036854775808\n"
     "logico = cierto\n"
     "logico.no = falso\n"
     "logico.numero = -7\n"},
    {"double = 0.1",
     "double = 0x3fb999999999999a\n"
     "double.exponente = 0x7e37e43c8800759c\n"
     "double.ceros = 0xc004000000000000\n"
     "double.sin_entero = 0x3fe0000000000000\n"
     "double.sin_fraccion = 0x4014000000000000\n"
     "double.menor = 0x0000000000000001\n"
     "double.menos_cero = 0x8000000000000000\n"
     "double.inf = 0x7ff0000000000000\n"
     "double.infinity = 0xfff0000000000000\n"
     "double.mayusculas = 0x7ff0000000000000\n"
     "double.nan = 0x7ff8000000000000\n"
     "double.menos_nan = 0xfff8000000000000\n"
     "double.bits = 0x7ff0000000000001\n"
     "double.bits2 = 0xfff8000000000001\n"
     "double.entero = 0x4340000000000000\n"
     "double.grande = 0x43b0000000000000\n"
     "double.enorme = 0x44b52d02c7e14af6\n",
     "double = 0.1\n"
     "double.exponente = 1e+300\n"
     "double.ceros = -2.5\n"
     "double.sin_entero = 0.5\n"
     "double.sin_fraccion = 5\n"
     "double.menor = 5e-324\n"
     "double.menos_cero = -0\n"
     "double.inf = inf\n"
     "double.infinity = -inf\n"
     "double.mayusculas = inf\n"
     "double.nan = nan\n"
     "double.menos_nan = -nan\n"
     "double.bits = nan(0x7ff0000000000001)\n"
     "double.bits2 = nan(0xfff8000000000001)\n"
     "double.entero = 9007199254740992\n"
     "double.grande = 1152921504606846976\n"
     "double.enorme = 1e+23\n"},
    {"cadena = \"tab\\tcomilla\\\"barra\\\\ \\x41\\xe9\\xC3\\xA9\"",
     "cadena = \"tab\\x09comilla\\x22barra\\x5c A\\xe9\\xc3\\xa9\"\n"
     "cadena.vacia = \"\"\n"
     "cadena.tab_crudo = \"a\\x09b\"\n"
     "cadena.nula = nulo\n"
     "cadena_u = u\"Men\\u00fa A \\ud83d\\ude00 \\u20ac\"\n"
     "cadena_u.sola = u\"\\udc00\"\n"
     "bytes = x\"00ff10\"\n"
     "bytes.mayusculas = x\"00ff10\"\n"
     "bytes.vacio = x\"\"\n",
     "cadena = \"tab\\tcomilla\\\"barra\\\\ A\xe9\xc3\xa9\"\n"
     "cadena.vacia = \"\"\n"
     "cadena.tab_crudo = \"a\\tb\"\n"
     "cadena.nula = nulo\n"
     "cadena_u = u\"Men\xc3\xba A \xf0\x9f\x98\x80 \xe2\x82\xac\"\n"
     "cadena_u.sola = u\"\\udc00\"\n"
     "bytes = x\"00ff10\"\n"
     "bytes.mayusculas = x\"00ff10\"\n"
     "bytes.vacio = x\"\"\n"},
    {"array_double = [0.5, -1e-300, inf, nan]",
     "array_double = [0x3fe0000000000000, 0x81a56e1fc2f8f359, 0x7ff0000000000000, "
     "0x7ff8000000000000]\n"
     "array_double.blancos = [0x3ff0000000000000, 0x4000000000000000, 0x4008000000000000]\n"
     "array_double.vacio = []\n"
     "array_double.vacio2 = []\n"
     "array_int32 = [7, -1, 7, 0]\n",
     "array_double = [0.5, -1e-300, inf, nan]\n"
     "array_double.blancos = [1, 2, 3]\n"
     "array_double.vacio = []\n"
     "array_double.vacio2 = []\n"
     "array_int32 = [7, -1, 7, 0]\n"},
    {"secuencia = 2 {",
     "secuencia = 2 {\n"
     "int32 = 1\n"
     "int32 = 2\n"
     "}\n"
     "secuencia.pegada = 1 {\n"
     "int32 = 3\n"
     "}\n"
     "secuencia.ceros = 0 {\n"
     "}\n",
     "secuencia = 2 {\n"
     "  int32 = 1\n"
     "  int32 = 2\n"
     "}\n"
     "secuencia.pegada = 1 {\n"
     "  int32 = 3\n"
     "}\n"
     "secuencia.ceros = 0 {\n"
     "}\n"},
};

// An accepted example's values, and the writer's text and bytes for them:
// as the page says, and each written form reads back to the same values.
void compara_con_lo_que_dice(const Dice &d, const std::string &ej, bool texto,
                             const std::vector<Valor> &valores) {
  EXPECT_EQ(d.valores, describe_valores(valores));
  const std::string escrito_texto = escribe_valores(valores, true);
  const std::string escrito_binario = escribe_valores(valores, false);
  EXPECT_EQ(d.texto, escrito_texto);
  if (!texto) {
    EXPECT_EQ(ej, escrito_binario) << "the binary writer does not give the page's bytes";
  }
  std::vector<Paso> pasos;  // the same calls again
  for (const Valor &v : valores) pasos.push_back(v.paso);
  for (bool t : {true, false}) {
    const std::string &e = t ? escrito_texto : escrito_binario;
    SCOPED_TRACE(t ? "the written text read back" : "the written binary read back");
    bool cierre = false;
    std::vector<Valor> otra_vez;
    std::vector<std::string> informes = lee_ejemplo(e, t, pasos, &cierre, &otra_vez);
    EXPECT_TRUE(cierre);
    EXPECT_TRUE(informes.empty()) << informes[0];
    EXPECT_EQ(d.valores, describe_valores(otra_vez));
  }
}

TEST(Formatos, CadaEjemploDeLaPaginaSeLeeComoDice) {
  const std::string md = pagina();
  ASSERT_FALSE(md.empty()) << "formatos.md is not in the working directory";
  const std::vector<Bloque> bs = bloques(md);
  Vivos antes = vivos();
  std::map<std::string, int> por_marca, dichos;
  for (const Bloque &b : bs) {
    const bool texto = b.marca.rfind("texto-", 0) == 0;
    const bool acepta = b.marca.find("-acepta") != std::string::npos;
    ASSERT_TRUE(acepta || b.marca.find("-rechaza") != std::string::npos) << b.marca;
    if (b.extra == "registro") {
      // The test record, read by its own calls, to its own values.
      SCOPED_TRACE("formatos.md:" + std::to_string(b.linea));
      CapturaInformes informes;
      fichmem *fm = fichmem_de(b.cuerpo);
      quibsave *c = quibsave_fichmem_texto_para_lectura(fm);
      Registro r;
      r.leido = true;
      registra(c, r);
      EXPECT_TRUE(quibsave_cierra_fichmem_para_lectura_al_final(&c));
      fichmem_destruye(&fm);
      Ejemplo e;
      espera_iguales(e.r, r);
      EXPECT_EQ(0u, informes.cuantos());
      ++por_marca[b.marca];
      continue;
    }
    std::vector<std::string> ejemplos =
        texto ? ejemplos_de_texto(b.cuerpo) : std::vector<std::string>{bytes_de(b.cuerpo)};
    for (const std::string &ej : ejemplos) {
      SCOPED_TRACE("formatos.md:" + std::to_string(b.linea) + " " + b.marca + ":\n" + ej);
      std::vector<Paso> pasos = texto ? pasos_de_texto(ej, acepta) : pasos_de_binario(ej);
      bool cierre = false;
      std::vector<Valor> valores;
      std::vector<std::string> informes = lee_ejemplo(ej, texto, pasos, &cierre, &valores);
      if (acepta) {
        EXPECT_TRUE(cierre);
        EXPECT_TRUE(informes.empty()) << informes[0];
        const std::string primera = recorta(lineas(texto ? ej : b.cuerpo)[0]);
        const Dice *d = nullptr;
        for (const Dice &k : kDice) {
          if (primera == k.primera) d = &k;
        }
        if (d == nullptr) {
          ADD_FAILURE() << "an accepted example whose values the test does not state";
        } else {
          ++dichos[d->primera];
          compara_con_lo_que_dice(*d, ej, texto, valores);
        }
      } else {
        EXPECT_FALSE(cierre);
        ASSERT_EQ(1u, informes.size());
        EXPECT_EQ(0u, informes[0].find("fundix: ")) << informes[0];
      }
      ++por_marca[b.marca];
    }
  }
  // Each example the test states is on the page, once.
  for (const Dice &k : kDice) EXPECT_EQ(1, dichos[k.primera]) << k.primera;
  // The page was found and still marks its examples.
  for (const char *m : {"texto-acepta", "texto-rechaza", "binario-acepta", "binario-rechaza"}) {
    EXPECT_LE(3, por_marca[m]) << m;
  }
  EXPECT_EQ(describe(antes), describe(vivos()));
}

// ---- what the writer escapes ----------------------------------------------

// The value of a one-field text record written with the field "s".
std::string linea_escrita(const char *narrow, const qb_wchar *ancha) {
  quibsave *c = quibsave_fichmem_texto_para_escritura();
  if (narrow != nullptr) {
    char *s = const_cast<char *>(narrow);
    quibsave_cadena(c, "s", &s);
  } else {
    qb_wchar *w = const_cast<qb_wchar *>(ancha);
    quibsave_cadena_u(c, "s", &w);
  }
  fichmem *fm = quibsave_cierra_fichmem_para_escritura(&c);
  std::string t = contenido(fm);
  fichmem_destruye(&fm);
  return t;
}

std::string lee_narrow(const std::string &texto) {
  fichmem *fm = fichmem_de(texto);
  quibsave *c = quibsave_fichmem_texto_para_lectura(fm);
  char *s = nullptr;
  quibsave_cadena(c, "s", &s);
  EXPECT_TRUE(quibsave_cierra_fichmem_para_lectura_al_final(&c)) << texto;
  fichmem_destruye(&fm);
  return s == nullptr ? "(nulo)" : toma(s);
}

std::u16string lee_ancha(const std::string &texto) {
  fichmem *fm = fichmem_de(texto);
  quibsave *c = quibsave_fichmem_texto_para_lectura(fm);
  qb_wchar *w = nullptr;
  quibsave_cadena_u(c, "s", &w);
  EXPECT_TRUE(quibsave_cierra_fichmem_para_lectura_al_final(&c)) << texto;
  fichmem_destruye(&fm);
  std::u16string r = ancha(w);
  widestr_nousar_destruye_opcional(&w, "prueba", __LINE__);
  return r;
}

TEST(Formatos, ElEscritorEscapaLosControlesYElLectorLeeLoAntiguo) {
  CapturaInformes informes;
  // Narrow text, as bytes: C0, DEL, and the UTF-8 forms of C1 and of
  // U+2028 / U+2029 are escaped; other bytes, valid UTF-8 or not, stay.
  struct Narrow {
    std::string valor, escrito, antiguo;  // antiguo: as older releases wrote it
  } narrow[] = {
      {"a\x01\x1f\x7f", "s = \"a\\x01\\x1f\\x7f\"\n", ""},
      {"\xc2\x80\xc2\x85\xc2\x9f", "s = \"\\xc2\\x80\\xc2\\x85\\xc2\\x9f\"\n",
       "s = \"\xc2\x80\xc2\x85\xc2\x9f\"\n"},
      {"x\xe2\x80\xa8y\xe2\x80\xa9", "s = \"x\\xe2\\x80\\xa8y\\xe2\\x80\\xa9\"\n",
       "s = \"x\xe2\x80\xa8y\xe2\x80\xa9\"\n"},
      {"\xc2\xa0\xe2\x80\xa7\xc3\xa9\x85\xc2", "s = \"\xc2\xa0\xe2\x80\xa7\xc3\xa9\x85\xc2\"\n",
       ""},
  };
  for (const Narrow &k : narrow) {
    SCOPED_TRACE(k.escrito);
    EXPECT_EQ(k.escrito, linea_escrita(k.valor.c_str(), nullptr));
    EXPECT_EQ(k.valor, lee_narrow(k.escrito));
    if (!k.antiguo.empty()) {
      EXPECT_EQ(k.valor, lee_narrow(k.antiguo));
    }
  }
  // Wide text: C1, U+2028, U+2029 and lone surrogates as \u escapes.
  struct Ancha {
    std::u16string valor;
    std::string escrito, antiguo;
  } anchas[] = {
      {u"a\u0001\u007f", "s = u\"a\\x01\\x7f\"\n", ""},
      {u"\u0080\u0085\u009f", "s = u\"\\u0080\\u0085\\u009f\"\n",
       "s = u\"\xc2\x80\xc2\x85\xc2\x9f\"\n"},
      {u"x\u2028y\u2029", "s = u\"x\\u2028y\\u2029\"\n", "s = u\"x\xe2\x80\xa8y\xe2\x80\xa9\"\n"},
      {u"\u00a0\u2027\u00e9", "s = u\"\xc2\xa0\xe2\x80\xa7\xc3\xa9\"\n", ""},
  };
  for (const Ancha &k : anchas) {
    SCOPED_TRACE(k.escrito);
    EXPECT_EQ(k.escrito, linea_escrita(nullptr, wc(k.valor)));
    EXPECT_EQ(k.valor, lee_ancha(k.escrito));
    if (!k.antiguo.empty()) {
      EXPECT_EQ(k.valor, lee_ancha(k.antiguo));
    }
  }
  // Read only: \xHH is one unit in a wide string; raw TAB and CR stand
  // for themselves in either.
  EXPECT_EQ(u"\u00e9A", lee_ancha("s = u\"\\xe9\\x41\"\n"));
  EXPECT_EQ(u"a\tb\rc", lee_ancha("s = u\"a\tb\rc\"\n"));
  EXPECT_EQ("a\tb\rc", lee_narrow("s = \"a\tb\rc\"\n"));
  EXPECT_EQ(0u, informes.cuantos());
}

// ---- lists of doubles -------------------------------------------------------

// The text of a one-field record: a double "d", or a list of them "l".
std::string texto_de(const double *v, uint32_t n, bool lista) {
  quibsave *c = quibsave_fichmem_texto_para_escritura();
  double d;  // copied as bits: x87 would quiet a signalling NaN
  std::memcpy(&d, v, sizeof d);
  double *l = const_cast<double *>(v);
  if (lista) {
    quibsave_array_double(c, "l", &l, &n);
  } else {
    quibsave_double(c, "d", &d);
  }
  fichmem *fm = quibsave_cierra_fichmem_para_escritura(&c);
  std::string t = contenido(fm);
  fichmem_destruye(&fm);
  return t;
}

// A long list is written as its doubles one by one would be, across the
// batches the writer makes room for and whatever each double's length
// (the longest forms, NaN payloads, the shortest), and reads back bit for
// bit.
TEST(Formatos, UnaListaLargaDeDoublesEsCadaDoubleEnSuTurno) {
  const uint64_t raros[] = {0x7FF0000000000001ull, 0xFFF8000000000000ull, 0x7FF8000000000000ull,
                            0x0010000000000000ull, 0x8000000000000001ull, 0x7FF0000000000000ull,
                            0x0000000000000000ull, 0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull};
  std::vector<double> v(2600);
  for (size_t i = 0; i < v.size(); ++i) {
    const uint64_t b = i % 7 == 3
                           ? raros[(i / 7) % std::size(raros)]
                           : (0x9E3779B97F4A7C15ull * (i + 1)) ^ (i % 5 == 0 ? 0 : 1ull << 63);
    std::memcpy(&v[i], &b, sizeof b);
  }
  // The longest forms right at and around the batches' edges.
  for (size_t i : {1022u, 1023u, 1024u, 1025u, 2047u, 2048u, 2049u, 2599u}) {
    const uint64_t b = 0x8010000000000001ull;  // -2.2250738585072019e-308
    std::memcpy(&v[i], &b, sizeof b);
  }
  for (uint32_t n : {0u, 1u, 1024u, 1025u, 2600u}) {
    SCOPED_TRACE(n);
    std::string esperado = "l = [";
    for (uint32_t i = 0; i < n; ++i) {
      std::string uno = texto_de(&v[i], 1, false);  // "d = ...\n"
      esperado += (i > 0 ? ", " : "") + uno.substr(4, uno.size() - 5);
    }
    esperado += "]\n";
    const std::string escrito = texto_de(v.data(), n, true);
    ASSERT_EQ(escrito.substr(escrito.size() - esperado.size()), esperado);
    fichmem *fm = fichmem_de(escrito);
    quibsave *c = quibsave_fichmem_texto_para_lectura(fm);
    double *leido = nullptr;
    uint32_t k = 0;
    quibsave_array_double(c, "l", &leido, &k);
    EXPECT_TRUE(quibsave_cierra_fichmem_para_lectura_al_final(&c));
    fichmem_destruye(&fm);
    ASSERT_EQ(k, n);
    EXPECT_TRUE(n == 0 || std::memcmp(leido, v.data(), n * sizeof(double)) == 0);
    std::free(leido);
  }
}

}  // namespace
}  // namespace prueba
