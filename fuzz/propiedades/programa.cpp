// propiedades.cpp - property-based libFuzzer target for fundix's record
// writer and readers.  The input is decoded into a program of field calls
// (every field kind, nested sequences, counts, names, values at their
// edges), which is written in both encodings through a file, a memory file
// and a socket frame, and read back:
//  - with the same calls: either the write failed (reported, the old file
//    byte for byte with no temporary beside it, the memory file refused by
//    every reader with one report, nothing put on the wire), or every value
//    comes back identical with no report and every closing succeeds;
//  - with other calls (one field of another kind or name, a field more, an
//    element more or fewer, the last field left unread): the read reports
//    once, or - only where editable text cannot tell (integer width and
//    sign, integer against double, an empty list) - hands out exactly the
//    value written; a value read while the context is not in error is
//    never a wrong one.
//
// Switches, each an environment variable read at start-up (1 on, 0 off)
// over a compile-time default of the same name:
//  - ZUNDRA_FUZZ_MAL_USO (on): programs also misuse the writer (an element
//    that registers no field, a count that does not match the elements, a
//    sequence left open or a closing with none open, a bad name, a write
//    callback that marks its record failed);
//  - ZUNDRA_FUZZ_SOBRANTE (on): a file read with the closing at the end
//    must report a field left unread (corpus/propiedades/sin_ultimo_fichero
//    once showed a binary file that did not);
//  - ZUNDRA_FUZZ_ENTERO_EXACTO (on): an integer written in editable text
//    and read as a double must come back exactly or be reported
//    (corpus/propiedades/entero_a_double once showed an int64 read back
//    rounded, with no report).
#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "comprobacion.h"

#ifndef ZUNDRA_FUZZ_MAL_USO
#define ZUNDRA_FUZZ_MAL_USO 1
#endif
#ifndef ZUNDRA_FUZZ_SOBRANTE
#define ZUNDRA_FUZZ_SOBRANTE 1
#endif
#ifndef ZUNDRA_FUZZ_ENTERO_EXACTO
#define ZUNDRA_FUZZ_ENTERO_EXACTO 1
#endif

// The integer kinds, each with its type and its field call, for the
// dispatches that write and read them (FUZZ_ENTERO is defined at each use).
#define FUZZ_ENTEROS                          \
  FUZZ_ENTERO(int8_t, i8, quibsave_int8)      \
  FUZZ_ENTERO(int16_t, i16, quibsave_int16)   \
  FUZZ_ENTERO(int32_t, i32, quibsave_int32)   \
  FUZZ_ENTERO(int64_t, i64, quibsave_int64)   \
  FUZZ_ENTERO(uint8_t, u8, quibsave_uint8)    \
  FUZZ_ENTERO(uint16_t, u16, quibsave_uint16) \
  FUZZ_ENTERO(uint32_t, u32, quibsave_uint32) \
  FUZZ_ENTERO(uint64_t, u64, quibsave_uint64) \
  FUZZ_ENTERO(qb_logico, logico, quibsave_logico)

namespace {

bool mal_uso = ZUNDRA_FUZZ_MAL_USO;
bool sobrante = ZUNDRA_FUZZ_SOBRANTE;
bool entero_exacto = ZUNDRA_FUZZ_ENTERO_EXACTO;
std::string carpeta;  // this process's scratch folder for files

// ---- programs --------------------------------------------------------------

enum class Tipo : uint8_t {
  i8,
  i16,
  i32,
  i64,
  u8,
  u16,
  u32,
  u64,
  logico,
  real,
  cadena,
  cadena_u,
  bytes,
  secuencia,
  array_double,
  array_int32,
  fin_suelto,   // misuse: quibsave_fin_secuencia with no sequence open
  marca_error,  // the callback marks its record failed
};
constexpr int kTiposCampo = 16;

const char *nombre_tipo(Tipo t) {
  static const char *const n[] = {
      "int8",   "int16",     "int32",        "int64",       "uint8",      "uint16",
      "uint32", "uint64",    "logico",       "double",      "cadena",     "cadena_u",
      "bytes",  "secuencia", "array_double", "array_int32", "fin_suelto", "marca_error"};
  return n[static_cast<int>(t)];
}

bool es_entero(Tipo t) {
  return t <= Tipo::logico;
}

struct Campo {
  Tipo tipo = Tipo::i8;   // as written
  Tipo leido = Tipo::i8;  // as read (another kind in a read with other calls)
  std::string nombre;
  std::string nombre_leido;
  bool extra = false;  // registered only by the read
  __int128 entero = 0;
  uint64_t real = 0;
  std::optional<std::string> cadena;
  std::optional<std::u16string> ancha;
  std::string bloque;
  std::vector<uint64_t> reales;
  std::vector<int32_t> enteros;
  uint32_t cuenta = 0;                        // a sequence's count as written
  std::vector<std::vector<Campo>> elementos;  // its elements' fields
  bool sin_fin = false;                       // misuse: left open
};

using Programa = std::vector<Campo>;

// The value of an integer kind held in v, as that kind stores it.
__int128 ajusta(Tipo t, __int128 v) {
  switch (t) {
    case Tipo::i8:
      return static_cast<int8_t>(v);
    case Tipo::i16:
    case Tipo::logico:
      return static_cast<int16_t>(v);
    case Tipo::i32:
      return static_cast<int32_t>(v);
    case Tipo::i64:
      return static_cast<int64_t>(v);
    case Tipo::u8:
      return static_cast<uint8_t>(v);
    case Tipo::u16:
      return static_cast<uint16_t>(v);
    case Tipo::u32:
      return static_cast<uint32_t>(v);
    default:
      return static_cast<uint64_t>(v);
  }
}

const uint64_t kReales[] = {
    0x0000000000000000, 0x8000000000000000, 0x3FF0000000000000, 0x3FB999999999999A,
    0x0000000000000001, 0x000FFFFFFFFFFFFF, 0x0010000000000000, 0x7FEFFFFFFFFFFFFF,
    0x7FF0000000000000, 0xFFF0000000000000, 0x7FF8000000000000, 0xFFF8000000000000,
    0x7FF0000000000001, 0x7FF8000000000001, 0xFFFFFFFFFFFFFFFF, 0x4340000000000001,
    0x43E0000000000000, 0xC3E0000000000000, 0x43F0000000000000, 0x4014000000000000,
};

class Generador {
 public:
  Generador(const uint8_t *datos, size_t n) : l_(datos, n) {}

  Programa programa() {
    Programa p = campos(0, 0);
    if (mal_uso && l_.byte() % 8 == 0) {
      Campo c;
      c.tipo = c.leido = l_.byte() % 2 ? Tipo::fin_suelto : Tipo::marca_error;
      p.insert(p.begin() + static_cast<long>(l_.byte() % (p.size() + 1)), c);
    }
    return p;
  }

 private:
  fuzz::Lector l_;
  int campos_ = 0;

  uint64_t u64() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t{l_.byte()} << (8 * i);
    return v;
  }

  std::string nombre() {
    uint8_t b = l_.byte();
    if (mal_uso && b % 32 == 31) {
      static const char *const malos[] = {"", "a b", "a=b", "\xc3\xa9", "#", "x\"y"};
      uint8_t k = l_.byte() % 7;
      return k == 6 ? std::string(256, 'm') : malos[k];
    }
    if (b % 16 == 0) return std::string(255, static_cast<char>('a' + b / 16 % 16));
    // Letters a to p and the other signs a name may hold; never "zz",
    // which a read with other calls uses for a field of its own.
    static const char alfabeto[] = "abcdefghijklmnopABCXYZ0123456789_.-";
    std::string r;
    for (int i = 0, n = 1 + b % 4; i < n; ++i) r += alfabeto[l_.byte() % (sizeof alfabeto - 1)];
    return r;
  }

  Campo campo(int profundidad) {
    Campo c;
    c.tipo = static_cast<Tipo>(l_.byte() % kTiposCampo);
    if (c.tipo == Tipo::secuencia && profundidad >= 3) c.tipo = Tipo::i32;
    c.leido = c.tipo;
    c.nombre = c.nombre_leido = nombre();
    uint8_t b = l_.byte();
    if (es_entero(c.tipo)) {
      static const __int128 extremos[] = {0,         1,          -1,        INT8_MIN,   INT8_MAX,
                                          UINT8_MAX, INT16_MIN,  INT16_MAX, UINT16_MAX, INT32_MIN,
                                          INT32_MAX, UINT32_MAX, INT64_MIN, INT64_MAX,  UINT64_MAX};
      __int128 v = b % 2 ? extremos[l_.byte() % 15] : static_cast<int64_t>(u64());
      c.entero = ajusta(c.tipo, v);
      return c;
    }
    switch (c.tipo) {
      case Tipo::real:
        c.real = b % 2 ? kReales[l_.byte() % 20] : u64();
        break;
      case Tipo::cadena:
        if (b % 8 != 0) c.cadena = l_.texto().substr(0, 300);
        break;
      case Tipo::cadena_u:
        if (b % 8 != 0) {
          std::u16string w;
          for (char16_t u;
               w.size() < 200 && (u = static_cast<char16_t>(l_.byte() | (l_.byte() << 8))) != 0;) {
            w += u;
          }
          c.ancha = w;
        }
        break;
      case Tipo::bytes:
        for (int i = 0; i < b % 64; ++i) c.bloque += static_cast<char>(l_.byte());
        break;
      case Tipo::array_double:
        for (int i = 0; i < b % 24; ++i) {
          c.reales.push_back(l_.byte() % 2 ? kReales[l_.byte() % 20] : u64());
        }
        break;
      case Tipo::array_int32:
        for (int i = 0; i < b % 24; ++i) c.enteros.push_back(static_cast<int32_t>(u64()));
        break;
      case Tipo::secuencia: {
        int n = b % 4;
        for (int i = 0; i < n; ++i) {
          c.elementos.push_back(mal_uso && l_.byte() % 16 == 0 ? Programa{}
                                                               : campos(profundidad + 1, 1));
        }
        c.cuenta = static_cast<uint32_t>(n);
        if (mal_uso) {
          uint8_t m = l_.byte() % 16;
          if (m == 0) c.cuenta += 1 + l_.byte() % 2;
          if (m == 1 && n > 0) c.cuenta -= 1;
          if (m == 2) c.sin_fin = true;
        }
        break;
      }
      default:
        break;
    }
    return c;
  }

  // At least minimo fields, at most a few, fewer as the program grows.
  Programa campos(int profundidad, int minimo) {
    Programa p;
    int n = minimo + l_.byte() % (profundidad == 0 ? 8 : 3);
    for (int i = 0; i < n && campos_ < 60; ++i, ++campos_) p.push_back(campo(profundidad));
    if (p.empty() && minimo > 0) {  // the field budget ran out
      Campo c;
      c.nombre = c.nombre_leido = "e";
      p.push_back(c);
    }
    return p;
  }
};

// ---- writing -----------------------------------------------------------------

void escribe(quibsave *c, const Programa &p) {
  for (const Campo &k : p) {
    const char *n = k.nombre.c_str();
    __int128 v = k.entero;
    switch (k.tipo) {
#define FUZZ_ENTERO(T, tipo, f) \
  case Tipo::tipo: {            \
    T x = static_cast<T>(v);    \
    f(c, n, &x);                \
    break;                      \
  }
      FUZZ_ENTEROS
#undef FUZZ_ENTERO
      case Tipo::real: {
        double d;
        std::memcpy(&d, &k.real, sizeof d);
        quibsave_double(c, n, &d);
        break;
      }
      case Tipo::cadena: {
        std::string copia = k.cadena.value_or("");
        char *s = k.cadena ? copia.data() : nullptr;
        quibsave_cadena(c, n, &s);
        break;
      }
      case Tipo::cadena_u: {
        std::u16string copia = k.ancha.value_or(u"");
        qb_wchar *s = k.ancha ? copia.data() : nullptr;
        quibsave_cadena_u(c, n, &s);
        break;
      }
      case Tipo::bytes: {
        std::string copia = k.bloque;
        void *d = copia.data();
        uint32_t num = static_cast<uint32_t>(copia.size());
        quibsave_bytes(c, n, &d, &num);
        break;
      }
      case Tipo::array_double: {
        std::vector<double> d(k.reales.size());
        if (!d.empty()) std::memcpy(d.data(), k.reales.data(), d.size() * sizeof(double));
        double *p = d.data();
        uint32_t num = static_cast<uint32_t>(d.size());
        quibsave_array_double(c, n, &p, &num);
        break;
      }
      case Tipo::array_int32: {
        std::vector<int32_t> e = k.enteros;
        int32_t *p = e.data();
        uint32_t num = static_cast<uint32_t>(e.size());
        quibsave_array_int32(c, n, &p, &num);
        break;
      }
      case Tipo::secuencia: {
        uint32_t num = k.cuenta;
        quibsave_secuencia(c, n, &num);
        for (const Programa &e : k.elementos) escribe(c, e);
        if (!k.sin_fin) quibsave_fin_secuencia(c);
        break;
      }
      case Tipo::fin_suelto:
        quibsave_fin_secuencia(c);
        break;
      case Tipo::marca_error:
        quibsave_marca_error(c, "el registro no se puede completar");
        break;
    }
  }
}

// ---- reading -------------------------------------------------------------

// Whether a double read where an integer was written (or the other way
// round) holds exactly that integer.
bool real_es_entero(uint64_t bits, __int128 v) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) >= 0x1p100) return false;
  return static_cast<__int128>(d) == v;
}

// What one field call handed out.
struct Leido {
  __int128 entero = 0;
  uint64_t real = 0;
  std::optional<std::string> cadena;
  std::optional<std::u16string> ancha;
  std::string bloque;
  std::vector<uint64_t> reales;
  std::vector<int32_t> enteros;
  uint32_t cuenta = 0;
};

std::string entero_texto(__int128 v) {
  bool negativo = v < 0;
  unsigned __int128 u = negativo ? -static_cast<unsigned __int128>(v) : v;
  std::string r;
  do r.insert(r.begin(), static_cast<char>('0' + u % 10));
  while ((u /= 10) != 0);
  return negativo ? "-" + r : r;
}

std::string hex(uint64_t v) {
  char b[24];
  std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(v));
  return b;
}

// The field, and for numbers the value written and the value read.
std::string describe(const Campo &k, const Leido &l) {
  std::string r = std::string(nombre_tipo(k.tipo)) + " '" + fuzz::visible(k.nombre) +
                  "' leido como " + nombre_tipo(k.leido) + " '" + fuzz::visible(k.nombre_leido) +
                  "'";
  auto valor = [](Tipo t, __int128 e, uint64_t d) {
    return es_entero(t) ? entero_texto(e) : t == Tipo::real ? "bits " + hex(d) : std::string("...");
  };
  return r + ": escrito " + valor(k.tipo, k.entero, k.real) + ", leido " +
         valor(k.leido, l.entero, l.real);
}

// Whether l, read as k.leido, is the value k wrote: exactly, for the same
// kind; for another kind, the same number (integer kinds and doubles, and
// lists of them) or a NULL string for a NULL string.
bool mismo_valor(const Campo &k, const Leido &l) {
  Tipo w = k.tipo, r = k.leido;
  if (w == r) {
    switch (w) {
      case Tipo::real:
        return l.real == k.real;
      case Tipo::cadena:
        return l.cadena == k.cadena;
      case Tipo::cadena_u:
        return l.ancha == k.ancha;
      case Tipo::bytes:
        return l.bloque == k.bloque;
      case Tipo::array_double:
        return l.reales == k.reales;
      case Tipo::array_int32:
        return l.enteros == k.enteros;
      case Tipo::secuencia:
        return l.cuenta == k.cuenta;
      default:
        return l.entero == k.entero;
    }
  }
  if (es_entero(w) && es_entero(r)) return l.entero == k.entero;
  if (es_entero(w) && r == Tipo::real) {
    if (real_es_entero(l.real, k.entero)) return true;
    // Without the switch, the nearest double (a decimal's reading) passes.
    double cercano = static_cast<double>(k.entero);
    return !entero_exacto && std::memcmp(&cercano, &l.real, sizeof cercano) == 0;
  }
  if (w == Tipo::real && es_entero(r)) return real_es_entero(k.real, l.entero);
  if (w == Tipo::array_int32 && r == Tipo::array_double) {
    if (l.reales.size() != k.enteros.size()) return false;
    for (size_t i = 0; i < l.reales.size(); ++i) {
      if (!real_es_entero(l.reales[i], k.enteros[i])) return false;
    }
    return true;
  }
  if (w == Tipo::array_double && r == Tipo::array_int32) {
    if (l.enteros.size() != k.reales.size()) return false;
    for (size_t i = 0; i < l.enteros.size(); ++i) {
      if (!real_es_entero(k.reales[i], l.enteros[i])) return false;
    }
    return true;
  }
  if (w == Tipo::cadena && r == Tipo::cadena_u) return !k.cadena && !l.ancha;
  if (w == Tipo::cadena_u && r == Tipo::cadena) return !k.ancha && !l.cadena;
  return false;
}

struct Lectura {
  bool texto = false;
  std::string donde;  // medium, for messages
  bool mal = false;   // a value was wrong
  std::string que;    // the first wrong value
};

void lee(quibsave *c, const Programa &p, Lectura &r);

// Reads one field as k.leido, under k.nombre_leido, and checks what it
// handed out unless the context is in error after it.
void lee_campo(quibsave *c, const Campo &k, Lectura &r) {
  const char *n = k.nombre_leido.c_str();
  Leido l;
  switch (k.leido) {
#define FUZZ_ENTERO(T, tipo, f) \
  case Tipo::tipo: {            \
    T x = 0;                    \
    f(c, n, &x);                \
    l.entero = x;               \
    break;                      \
  }
    FUZZ_ENTEROS
#undef FUZZ_ENTERO
    case Tipo::real: {
      double d = 0;
      quibsave_double(c, n, &d);
      std::memcpy(&l.real, &d, sizeof d);
      break;
    }
    case Tipo::cadena: {
      char *s = nullptr;
      quibsave_cadena(c, n, &s);
      if (s != nullptr) l.cadena = fuzz::toma(s);
      break;
    }
    case Tipo::cadena_u: {
      qb_wchar *s = nullptr;
      quibsave_cadena_u(c, n, &s);
      if (s != nullptr) {
        l.ancha = std::u16string(s);
        widestr_nousar_destruye(&s, "fuzz", __LINE__);
      }
      break;
    }
    case Tipo::bytes: {
      void *d = nullptr;
      uint32_t num = 0;
      quibsave_bytes(c, n, &d, &num);
      if (d != nullptr) l.bloque.assign(static_cast<const char *>(d), num);
      std::free(d);
      break;
    }
    case Tipo::array_double: {
      double *d = nullptr;
      uint32_t num = 0;
      quibsave_array_double(c, n, &d, &num);
      if (d != nullptr) {
        l.reales.resize(num);
        std::memcpy(l.reales.data(), d, num * sizeof(double));
      }
      std::free(d);
      break;
    }
    case Tipo::array_int32: {
      int32_t *d = nullptr;
      uint32_t num = 0;
      quibsave_array_int32(c, n, &d, &num);
      if (d != nullptr) l.enteros.assign(d, d + num);
      std::free(d);
      break;
    }
    case Tipo::secuencia:
      quibsave_secuencia(c, n, &l.cuenta);
      break;
    case Tipo::fin_suelto:
      quibsave_fin_secuencia(c);
      return;
    case Tipo::marca_error:
      quibsave_marca_error(c, "el registro no se puede completar");
      return;
  }
  if (!quibsave_en_error(c) && !r.mal && (k.extra || !mismo_valor(k, l))) {
    r.mal = true;
    r.que = describe(k, l);
  }
  if (k.leido == Tipo::secuencia) {
    for (const Programa &e : k.elementos) lee(c, e, r);
    if (!k.sin_fin) quibsave_fin_secuencia(c);
  }
}

void lee(quibsave *c, const Programa &p, Lectura &r) {
  for (const Campo &k : p) lee_campo(c, k, r);
}

// ---- reads with other calls ------------------------------------------------

enum class Cambio { tipo, nombre, campo_mas, elemento_mas, elemento_menos, sin_ultimo };

struct Otra {
  Programa p;
  Cambio cambio;
  bool puede_pasar = false;  // text may read it without a report (kind changes)
};

// The fields of p in pre-order, with the list that holds each.
void recorre(Programa &p, std::vector<std::pair<Programa *, size_t>> &todos) {
  for (size_t i = 0; i < p.size(); ++i) {
    todos.emplace_back(&p, i);
    for (Programa &e : p[i].elementos) recorre(e, todos);
  }
}

// The sequences that k leaves open as written, less its closing of one
// with none of its own.
int sin_cerrar(const Campo &k) {
  if (k.tipo == Tipo::fin_suelto) return -1;
  int n = k.sin_fin;
  for (const Programa &e : k.elementos) {
    for (const Campo &c : e) n += sin_cerrar(c);
  }
  return n;
}

// Drops from a reading program the closings that would come with no
// sequence open: a kind change or an element fewer takes away the opening
// of a sequence left open in the record (closed by a later closing), and
// the closing it leaves behind would be a misuse of the reading program
// itself, reported each time on top of the one report of the read.
void quita_fines_sueltos(Programa &p, int &abiertas) {
  for (size_t i = 0; i < p.size();) {
    Campo &k = p[i];
    if (k.leido == Tipo::fin_suelto) {
      if (abiertas == 0) {
        p.erase(p.begin() + static_cast<long>(i));
        continue;
      }
      --abiertas;
    } else if (k.leido == Tipo::secuencia) {
      ++abiertas;
      for (Programa &e : k.elementos) quita_fines_sueltos(e, abiertas);
      if (!k.sin_fin) {
        if (abiertas == 0) {
          k.sin_fin = true;
        } else {
          --abiertas;
        }
      }
    }
    ++i;
  }
}

std::optional<Otra> otra_lectura(const Programa &original, uint8_t a, uint8_t b) {
  Otra o{original, static_cast<Cambio>(a % 6)};
  std::vector<std::pair<Programa *, size_t>> todos;
  recorre(o.p, todos);
  if (todos.empty()) return std::nullopt;
  auto [lista, i] = todos[b % todos.size()];
  Campo &k = (*lista)[i];
  Campo zz;
  zz.nombre = zz.nombre_leido = "zz";
  zz.extra = true;
  // A bare closing or a failed mark has no kind or name to change.
  const bool es_campo = static_cast<int>(k.tipo) < kTiposCampo;
  switch (o.cambio) {
    case Cambio::tipo:
      if (!es_campo) return std::nullopt;
      k.leido = static_cast<Tipo>((static_cast<int>(k.tipo) + 1 + a / 6 % (kTiposCampo - 1)) %
                                  kTiposCampo);
      o.puede_pasar = true;
      break;
    case Cambio::nombre:
      if (!es_campo) return std::nullopt;
      k.nombre_leido = "zz";
      break;
    case Cambio::campo_mas:
      lista->insert(lista->begin() + static_cast<long>(i + a / 6 % 2), zz);
      break;
    case Cambio::elemento_mas:
    case Cambio::elemento_menos:
      if (k.tipo != Tipo::secuencia) return std::nullopt;
      if (o.cambio == Cambio::elemento_mas) {
        k.elementos.push_back({zz});
      } else {
        // An element that registers no field (a misuse the count hides)
        // makes no call: leaving it out would read with the same calls.
        auto e = k.elementos.end();
        while (e != k.elementos.begin() && (e - 1)->empty()) --e;
        if (e == k.elementos.begin()) return std::nullopt;
        k.elementos.erase(e - 1);
      }
      break;
    case Cambio::sin_ultimo: {
      // The last field written outside every sequence, with what follows
      // it: the fields after a sequence left open, up to the closing that
      // ends it, are that sequence's.
      size_t ultimo = o.p.size();
      int abiertas = 0;
      for (size_t j = 0; j < o.p.size(); ++j) {
        if (abiertas == 0 && static_cast<int>(o.p[j].tipo) < kTiposCampo) ultimo = j;
        abiertas += sin_cerrar(o.p[j]);
      }
      if (ultimo == o.p.size()) return std::nullopt;
      o.p.resize(ultimo);
      break;
    }
  }
  int abiertas = 0;
  quita_fines_sueltos(o.p, abiertas);
  return o;
}

// ---- media ------------------------------------------------------------------

std::u16string ancho(const std::string &s) {
  return std::u16string(s.begin(), s.end());
}

std::string lee_bytes(const std::string &ruta) {
  std::string r;
  if (FILE *f = std::fopen(ruta.c_str(), "rb")) {
    char b[4096];
    for (size_t n; (n = std::fread(b, 1, sizeof b, f)) > 0;) r.append(b, n);
    std::fclose(f);
  }
  return r;
}

void pon_bytes(const std::string &ruta, const std::string &b) {
  FILE *f = std::fopen(ruta.c_str(), "wb");
  if (f == nullptr) std::abort();
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

// The names in the scratch folder.
std::vector<std::string> en_carpeta() {
  std::vector<std::string> r;
  if (DIR *d = opendir(carpeta.c_str())) {
    while (dirent *e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
        r.emplace_back(e->d_name);
      }
    }
    closedir(d);
  }
  return r;
}

// The closings of a sequence with none open in p: a misuse reported each
// time it is made, on top of the one report of a failed record.
uint32_t sueltos(const Programa &p) {
  uint32_t n = 0;
  for (const Campo &k : p) {
    n += k.tipo == Tipo::fin_suelto;
    for (const Programa &e : k.elementos) n += sueltos(e);
  }
  return n;
}

const std::string kViejo = "el fichero de antes\n";

struct Escrito {
  bool fallo = false;  // the write failed (reported)
  std::string bytes;   // what it wrote (the file after it, or the memory file)
};

// Writes p into the file ruta (which holds kViejo before), and checks
// that the file and its folder are as the outcome says.
Escrito escribe_fichero(const Programa &p, const std::string &ruta, bool texto) {
  pon_bytes(ruta, kViejo);
  fuzz::limpia_informes();
  lc_fichero *f =
      f_lc_fopen_u(reinterpret_cast<const qb_wchar *>(ancho(ruta).c_str()),
                   reinterpret_cast<const qb_wchar *>(texto ? u"w+t" : u"w+b"), "fuzz", __LINE__);
  FUZZ_VERIFICA(f != nullptr, ruta);
  quibsave *c = texto ? quibsave_registra_texto_editable(f) : quibsave_registra_bin(f);
  escribe(c, p);
  bool libera = quibsave_libera(&c) != 0;
  bool cierra = lc_fclose_al_final(f) != 0;
  Escrito e;
  e.bytes = lee_bytes(ruta);
  uint32_t informes = fuzz::informes().cuantos;
  e.fallo = informes > 0 || !libera || !cierra;
  const std::string donde = std::string("fichero ") + (texto ? "texto" : "binario");
  FUZZ_VERIFICA(informes <= 1 + sueltos(p), donde + ": un informe por escritura fallida");
  FUZZ_VERIFICA(!e.fallo || (!libera || !cierra), donde + ": informa y dice que fue bien");
  FUZZ_VERIFICA(!e.fallo || e.bytes == kViejo, donde + ": un fallo cambia el fichero");
  for (const std::string &f : en_carpeta()) {
    FUZZ_VERIFICA(f == "r.bin" || f == "r.txt", donde + ": queda " + f);
  }
  return e;
}

Escrito escribe_fichmem(const Programa &p, bool texto, fichmem **fm) {
  fuzz::limpia_informes();
  quibsave *c = texto ? quibsave_fichmem_texto_para_escritura() : quibsave_fichmem_para_escritura();
  escribe(c, p);
  *fm = quibsave_cierra_fichmem_para_escritura(&c);
  const std::string donde = std::string("fichmem ") + (texto ? "texto" : "binario");
  FUZZ_VERIFICA(*fm != nullptr, donde + ": el cierre no da fichero en memoria");
  Escrito e;
  e.bytes.assign(reinterpret_cast<const char *>(fichmem_datos(*fm)), fichmem_longitud(*fm));
  e.fallo = fuzz::informes().cuantos > 0;
  FUZZ_VERIFICA(fuzz::informes().cuantos <= 1 + sueltos(p),
                donde + ": un informe por escritura fallida");
  return e;
}

// Sends fm over a socket pair from a thread of its own: the bytes that
// arrived (all of them, until the sender closed), and whether a frame was
// received from them.
struct Enviado {
  bool enviado = false;
  std::string bytes;
};
Enviado envia(const fichmem *fm) {
  int par[2];
  FUZZ_VERIFICA(socketpair(AF_UNIX, SOCK_STREAM, 0, par) == 0, "socketpair");
  Enviado r;
  std::thread emisor([&] {
    r.enviado = fichsock_graba_a_socket(fm, static_cast<uint32_t>(par[1])) != 0;
    shutdown(par[1], SHUT_WR);
  });
  char b[65536];
  // libFuzzer's timers interrupt calls now and then.
  for (ssize_t k; (k = recv(par[0], b, sizeof b, 0)) != 0;) {
    if (k > 0) r.bytes.append(b, static_cast<size_t>(k));
    if (k < 0 && errno != EINTR) break;
  }
  emisor.join();
  close(par[0]);
  close(par[1]);
  return r;
}

enum class Medio { fichero, fichmem, trama };

// Reads p from what was written (a file's path, or bytes for a memory
// file or the content of a frame) and gives the reports made.
uint32_t lee_por(Medio m, bool texto, const std::string &ruta, const std::string &bytes,
                 const Programa &p, Lectura &r, bool *cierre) {
  fuzz::limpia_informes();
  r.texto = texto;
  if (m == Medio::fichero) {
    lc_fichero *f =
        f_lc_fopen_u(reinterpret_cast<const qb_wchar *>(ancho(ruta).c_str()),
                     reinterpret_cast<const qb_wchar *>(texto ? u"rt" : u"rb"), "fuzz", __LINE__);
    FUZZ_VERIFICA(f != nullptr, ruta);
    quibsave *c = texto ? quibsave_registra_texto_editable(f) : quibsave_registra_bin(f);
    lee(c, p, r);
    bool libera = quibsave_libera(&c) != 0;
    *cierre = lc_fclose_al_final(f) != 0 && libera;
  } else {
    fichmem *fm = fichmem_crea_de_bytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    quibsave *c =
        texto ? quibsave_fichmem_texto_para_lectura(fm) : quibsave_fichmem_para_lectura(fm);
    lee(c, p, r);
    // A memory file is read with the closing at the end, a frame's content
    // with the plain closing, as fistruct reads them.
    *cierre = (m == Medio::fichmem ? quibsave_cierra_fichmem_para_lectura_al_final(&c)
                                   : quibsave_cierra_fichmem_para_lectura(&c)) != 0;
    fichmem_destruye(&fm);
  }
  return fuzz::informes().cuantos;
}

std::string nombre_medio(Medio m, bool texto) {
  static const char *const n[] = {"fichero", "fichmem", "trama"};
  return std::string(n[static_cast<int>(m)]) + (texto ? " texto" : " binario");
}

// The same calls: no report, every value back, every closing 1.
void lee_igual(Medio m, bool texto, const std::string &ruta, const std::string &bytes,
               const Programa &p) {
  Lectura r;
  bool cierre = false;
  uint32_t informes = lee_por(m, texto, ruta, bytes, p, r, &cierre);
  const std::string donde = nombre_medio(m, texto) + ", las mismas llamadas";
  FUZZ_VERIFICA(informes == 0, donde + ": informa");
  FUZZ_VERIFICA(!r.mal, donde + ": " + r.que);
  FUZZ_VERIFICA(cierre, donde + ": el cierre falla");
}

// A write that failed: every reader refuses it with one report.
void lee_rechazado(Medio m, bool texto, const std::string &bytes, const Programa &p) {
  Lectura r;
  bool cierre = true;
  uint32_t informes = lee_por(m, texto, "", bytes, p, r, &cierre);
  const std::string donde = nombre_medio(m, texto) + ", escritura fallida";
  FUZZ_VERIFICA(informes >= 1 && informes <= 1 + sueltos(p),
                donde + ": se lee con " + std::to_string(informes) + " informes");
  FUZZ_VERIFICA(!cierre, donde + ": el cierre no falla");
}

// Other calls: one report, or (text, another kind) the values written.
void lee_otra(Medio m, bool texto, const std::string &ruta, const std::string &bytes,
              const Otra &o) {
  Lectura r;
  bool cierre = false;
  uint32_t informes = lee_por(m, texto, ruta, bytes, o.p, r, &cierre);
  const std::string donde = nombre_medio(m, texto) + ", otras llamadas (" +
                            std::to_string(static_cast<int>(o.cambio)) + ")";
  FUZZ_VERIFICA(!r.mal, donde + ": valor equivocado sin informe: " + r.que);
  const bool plano = m == Medio::trama;  // the plain closing does not look
  if (o.cambio == Cambio::sin_ultimo && plano) {
    FUZZ_VERIFICA(informes == 0 && cierre, donde + ": el cierre sencillo mira lo que queda");
    return;
  }
  if (informes == 0 && texto && o.puede_pasar) {
    FUZZ_VERIFICA(cierre, donde + ": el cierre falla sin informe");
    return;
  }
  FUZZ_VERIFICA(informes == 1, donde + ": " + std::to_string(informes) + " informes");
  FUZZ_VERIFICA(!cierre, donde + ": el cierre no falla");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  for (auto [nombre, valor] :
       {std::pair{"ZUNDRA_FUZZ_MAL_USO", &mal_uso}, std::pair{"ZUNDRA_FUZZ_SOBRANTE", &sobrante},
        std::pair{"ZUNDRA_FUZZ_ENTERO_EXACTO", &entero_exacto}}) {
    if (const char *e = std::getenv(nombre)) *valor = std::strcmp(e, "0") != 0;
  }
  const char *base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  carpeta = std::string(base) + "/fuzz_propiedades_" + std::to_string(getpid());
  mkdir(carpeta.c_str(), 0700);
  fuzz::limpia_informes();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *datos, size_t n) {
  if (n < 2 || n > 8192) return 0;
  const fuzz::Vivos antes = fuzz::vivos();
  Generador g(datos + 2, n - 2);
  const Programa p = g.programa();
  const std::optional<Otra> otra = otra_lectura(p, datos[0], datos[1]);

  for (bool texto : {false, true}) {
    const std::string ruta = carpeta + (texto ? "/r.txt" : "/r.bin");
    Escrito ef = escribe_fichero(p, ruta, texto);
    fichmem *fm = nullptr;
    Escrito em = escribe_fichmem(p, texto, &fm);
    Enviado t = envia(fm);
    const std::string donde = std::string(texto ? "texto" : "binario");
    // The same calls make the same record whatever the medium.
    FUZZ_VERIFICA(ef.fallo == em.fallo, donde + ": el fichero y el fichmem no fallan igual");
    if (em.fallo) {
      FUZZ_VERIFICA(t.bytes.empty() && !t.enviado, donde + ": se envia un registro fallido");
      for (Medio m : {Medio::fichmem, Medio::trama}) lee_rechazado(m, texto, em.bytes, p);
    } else {
      FUZZ_VERIFICA(ef.bytes == em.bytes, donde + ": el fichero y el fichmem difieren");
      FUZZ_VERIFICA(t.enviado && t.bytes.size() == em.bytes.size() + 12 &&
                        t.bytes.compare(12, std::string::npos, em.bytes) == 0,
                    donde + ": la trama no lleva el fichmem (enviado " + std::to_string(t.enviado) +
                        ", " + std::to_string(t.bytes.size()) + " bytes de trama, " +
                        std::to_string(em.bytes.size()) + " de fichmem)");
      const std::string contenido = t.bytes.substr(12);
      lee_igual(Medio::fichero, texto, ruta, "", p);
      lee_igual(Medio::fichmem, texto, "", em.bytes, p);
      lee_igual(Medio::trama, texto, "", contenido, p);
      if (otra) {
        for (Medio m : {Medio::fichero, Medio::fichmem, Medio::trama}) {
          if (otra->cambio == Cambio::sin_ultimo && m == Medio::fichero && !sobrante) continue;
          lee_otra(m, texto, ruta, m == Medio::fichmem ? em.bytes : contenido, *otra);
        }
      }
    }
    fichmem_destruye(&fm);
  }
  FUZZ_VERIFICA(fuzz::vivos() == antes, "queda algo vivo: " + fuzz::describe(antes) + " -> " +
                                            fuzz::describe(fuzz::vivos()));
  return 0;
}
