// The property target's reading: a program's field calls on a reading
// context, each value handed out checked against the one written
// (propiedades.h).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "propiedades.h"

namespace propiedades {

namespace {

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

void lee_campo(quibsave *c, const Campo &k, Lectura &r);

}  // namespace

void lee(quibsave *c, const Programa &p, Lectura &r) {
  for (const Campo &k : p) lee_campo(c, k, r);
}

namespace {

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

}  // namespace

}  // namespace propiedades
