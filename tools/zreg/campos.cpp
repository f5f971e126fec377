// campos.cpp - a record's fields kept from a walk, and written again.
#include "campos.h"

#include <cstdlib>
#include <cstring>

#include "quibstr.h"

namespace zreg {

namespace {

// Runs once per field during quibsave_recorre; extra is the Campos that recorre passed in. The
// value's bytes are copied into the Campo, so the list can be used after the walk. It returns
// CIERTO whatever the field holds.
qb_logico guarda(const quibsave_campo *c, void *extra) {
  Campo k;
  k.tipo = c->tipo;
  k.profundidad = c->profundidad;
  k.posicion = c->posicion;
  k.num = c->num;
  k.nombre = c->nombre;
  k.bits = c->bits;
  size_t bytes = 0;
  // num counts units, not bytes, so the byte length depends on the kind: num 3 means 3 bytes for a
  // CADENA, 6 for a CADENA_U and 24 for an array of doubles. Kinds without a case keep bytes at 0;
  // for a sequence num must not be taken as a length of data.
  switch (c->tipo) {
    case QUIBSAVE_CADENA:
    case QUIBSAVE_BYTES:
    case QUIBSAVE_SIN_TIPO:
      bytes = c->num;
      break;
    case QUIBSAVE_CADENA_U:
      // Widened before multiplying, so that with a 64-bit size_t a large num does not wrap in 32
      // bits.
      bytes = 2 * size_t{c->num};
      break;
    case QUIBSAVE_ARRAY_DOUBLE:
      bytes = 8 * size_t{c->num};
      break;
    case QUIBSAVE_ARRAY_INT32:
      bytes = 4 * size_t{c->num};
      break;
  }
  // A null string and an empty one both leave datos empty; nulo is what lets escribe tell them
  // apart.
  k.nulo = (c->tipo == QUIBSAVE_CADENA || c->tipo == QUIBSAVE_CADENA_U) && c->datos == nullptr;
  if (bytes != 0) k.datos.assign(static_cast<const char *>(c->datos), bytes);
  static_cast<Campos *>(extra)->push_back(std::move(k));
  return CIERTO;
}

}  // namespace

// guarda appends, so fields already in campos stay in front, and those kept before a failed walk
// remain there too.
bool recorre(quibsave *c, Campos *campos) {
  return quibsave_recorre(c, guarda, campos) == CIERTO;
}

// profundidad and posicion stay 0 here, and the defaulted == of Campo compares them as well, so a
// field read this way can differ from the same field kept by a walk.
Campo lee(quibsave *c, uint32_t tipo, const std::string &nombre) {
  Campo k;
  k.tipo = tipo;
  k.nombre = nombre;
  const char *n = nombre.c_str();
  // The second argument serves as a typed zero that picks the variable's type for f. Widening to
  // 64 bits extends the sign: an int8_t of -1 is kept as 0xFFFFFFFFFFFFFFFF, a uint8_t of 255 as
  // 0xFF.
  auto entero = [&](auto f, auto v) {
    f(c, n, &v);
    k.bits = static_cast<uint64_t>(v);
  };
  switch (tipo) {
    case QUIBSAVE_INT8:
      entero(quibsave_int8, int8_t{});
      break;
    case QUIBSAVE_INT16:
      entero(quibsave_int16, int16_t{});
      break;
    case QUIBSAVE_INT32:
      entero(quibsave_int32, int32_t{});
      break;
    case QUIBSAVE_INT64:
      entero(quibsave_int64, int64_t{});
      break;
    case QUIBSAVE_UINT8:
      entero(quibsave_uint8, uint8_t{});
      break;
    case QUIBSAVE_UINT16:
      entero(quibsave_uint16, uint16_t{});
      break;
    case QUIBSAVE_UINT32:
      entero(quibsave_uint32, uint32_t{});
      break;
    case QUIBSAVE_UINT64:
      entero(quibsave_uint64, uint64_t{});
      break;
    case QUIBSAVE_LOGICO:
      entero(quibsave_logico, qb_logico{});
      break;
    case QUIBSAVE_DOUBLE: {
      double d;
      quibsave_double(c, n, &d);
      // The bit pattern is copied, not converted, so 1.0 is kept as 0x3FF0000000000000 and
      // negative zero stays distinct from zero.
      std::memcpy(&k.bits, &d, sizeof d);
      break;
    }
    case QUIBSAVE_CADENA: {
      char *s = nullptr;
      quibsave_cadena(c, n, &s);
      k.nulo = s == nullptr;
      if (s != nullptr) k.datos = s;
      k.num = static_cast<uint32_t>(k.datos.size());
      // Released after datos has its own copy; the string read belongs to this function.
      quibstr_destruye_opcional(&s);
      break;
    }
    case QUIBSAVE_CADENA_U: {
      qb_wchar *s = nullptr;
      quibsave_cadena_u(c, n, &s);
      k.nulo = s == nullptr;
      uint32_t u = 0;
      while (s != nullptr && s[u] != 0) ++u;
      // u counts units up to the terminator, while datos holds two bytes for each: three units
      // give num 3 and 6 bytes.
      if (u != 0) k.datos.assign(reinterpret_cast<const char *>(s), 2 * size_t{u});
      k.num = u;
      if (s != nullptr) widestr_nousar_destruye(&s, "zreg", __LINE__);
      break;
    }
    case QUIBSAVE_BYTES: {
      void *d = nullptr;
      quibsave_bytes(c, n, &d, &k.num);
      if (k.num != 0) k.datos.assign(static_cast<const char *>(d), k.num);
      // d starts as null and std::free accepts null, so no test is needed when nothing was
      // allocated.
      std::free(d);
      break;
    }
    case QUIBSAVE_ARRAY_DOUBLE: {
      double *v = nullptr;
      quibsave_array_double(c, n, &v, &k.num);
      if (k.num != 0) k.datos.assign(reinterpret_cast<const char *>(v), 8 * size_t{k.num});
      std::free(v);
      break;
    }
    case QUIBSAVE_ARRAY_INT32: {
      int32_t *v = nullptr;
      quibsave_array_int32(c, n, &v, &k.num);
      if (k.num != 0) k.datos.assign(reinterpret_cast<const char *>(v), 4 * size_t{k.num});
      std::free(v);
      break;
    }
    // Sequence starts and ends land here too. The context is marked with an error and the Campo
    // returned carries just its kind and name.
    default:
      quibsave_marca_error(c, "zreg: se pidio leer un campo sin tipo");
  }
  return k;
}

// Uses the same field functions as lee; the context decides the direction. They take the address
// of a variable, so each value is first put in a local that lives until the call returns.
void escribe(quibsave *c, const Campo &k) {
  const char *n = k.nombre.c_str();
  auto entero = [&](auto f, auto v) {
    // Narrowing undoes the widening made in lee: 0xFFFFFFFFFFFFFFFF becomes -1 again for int8_t.
    v = static_cast<decltype(v)>(k.bits);
    f(c, n, &v);
  };
  switch (k.tipo) {
    case QUIBSAVE_INT8:
      return entero(quibsave_int8, int8_t{});
    case QUIBSAVE_INT16:
      return entero(quibsave_int16, int16_t{});
    case QUIBSAVE_INT32:
      return entero(quibsave_int32, int32_t{});
    case QUIBSAVE_INT64:
      return entero(quibsave_int64, int64_t{});
    case QUIBSAVE_UINT8:
      return entero(quibsave_uint8, uint8_t{});
    case QUIBSAVE_UINT16:
      return entero(quibsave_uint16, uint16_t{});
    case QUIBSAVE_UINT32:
      return entero(quibsave_uint32, uint32_t{});
    case QUIBSAVE_UINT64:
      return entero(quibsave_uint64, uint64_t{});
    case QUIBSAVE_LOGICO:
      return entero(quibsave_logico, qb_logico{});
    case QUIBSAVE_DOUBLE: {
      double d;
      std::memcpy(&d, &k.bits, sizeof d);
      return quibsave_double(c, n, &d);
    }
    case QUIBSAVE_CADENA: {
      char *s = k.nulo ? nullptr : const_cast<char *>(k.datos.c_str());
      return quibsave_cadena(c, n, &s);
    }
    case QUIBSAVE_CADENA_U: {
      // The bytes are copied into real qb_wchar units because a char buffer promises no alignment
      // for them; the string also supplies the terminating zero. datos must hold an even number of
      // bytes.
      std::basic_string<qb_wchar> u(k.datos.size() / 2, 0);
      if (!u.empty()) std::memcpy(u.data(), k.datos.data(), k.datos.size());
      qb_wchar *s = k.nulo ? nullptr : u.data();
      return quibsave_cadena_u(c, n, &s);
    }
    case QUIBSAVE_BYTES: {
      void *d = const_cast<char *>(k.datos.data());
      uint32_t l = k.num;
      return quibsave_bytes(c, n, &d, &l);
    }
    case QUIBSAVE_ARRAY_DOUBLE: {
      // The vector is sized from num but filled by the size of datos, so datos must be exactly 8
      // bytes per element. The int32 case below has the same rule with 4.
      std::vector<double> v(k.num);
      if (k.num != 0) std::memcpy(v.data(), k.datos.data(), k.datos.size());
      double *p = v.data();
      uint32_t l = k.num;
      return quibsave_array_double(c, n, &p, &l);
    }
    case QUIBSAVE_ARRAY_INT32: {
      std::vector<int32_t> v(k.num);
      if (k.num != 0) std::memcpy(v.data(), k.datos.data(), k.datos.size());
      int32_t *p = v.data();
      uint32_t l = k.num;
      return quibsave_array_int32(c, n, &p, &l);
    }
    case QUIBSAVE_SECUENCIA: {
      uint32_t l = k.num;
      return quibsave_secuencia(c, n, &l);
    }
    case QUIBSAVE_FIN_SECUENCIA:
      return quibsave_fin_secuencia(c);
  }
  // Reached just for kinds without a case, since the cases above all return.
  quibsave_marca_error(c, "zreg: un campo sin tipo no se escribe");
}

// Starts and ends of sequences are entries of the list themselves, so replaying it in order
// rebuilds the nesting.
void escribe_todos(quibsave *c, const Campos &campos) {
  for (const Campo &k : campos) escribe(c, k);
}

// campos[i] must be a sequence's start, or the unsigned count could wrap at the first end. For
// start, int32, start, end, end from index 0 the count goes 1, 1, 2, 1, 0 and the result is 4. An
// unclosed sequence gives campos.size().
size_t fin_de(const Campos &campos, size_t i) {
  size_t abiertas = 0;
  for (size_t j = i; j < campos.size(); ++j) {
    if (campos[j].tipo == QUIBSAVE_SECUENCIA) ++abiertas;
    if (campos[j].tipo == QUIBSAVE_FIN_SECUENCIA && --abiertas == 0) return j;
  }
  return campos.size();
}

std::vector<size_t> hijos(const Campos &campos, size_t i) {
  std::vector<size_t> r;
  size_t fin = fin_de(campos, i);
  for (size_t j = i + 1; j < fin;) {
    r.push_back(j);
    // Jumps over a nested sequence with its contents, so only its start is listed: in start,
    // int32, start, end, end the children of 0 are 1 and 2.
    j = campos[j].tipo == QUIBSAVE_SECUENCIA ? fin_de(campos, j) + 1 : j + 1;
  }
  return r;
}

std::optional<std::vector<std::vector<size_t>>> elementos(const Campos &campos, size_t i) {
  std::vector<size_t> h = hijos(campos, i);
  uint32_t num = campos[i].num;
  std::vector<std::vector<size_t>> r;
  // Returns before the remainder and division by num below.
  if (num == 0) return r;
  if (h.size() % num != 0) return std::nullopt;
  // Fields per element: x, y, x, y with a count of 2 gives k = 2 and the groups {0, 1} and {2, 3}
  // of h. A count of 3 with no fields gives three empty elements.
  size_t k = h.size() / num;
  for (size_t e = 0; e < num; ++e) {
    r.emplace_back(h.begin() + static_cast<std::ptrdiff_t>(e * k),
                   h.begin() + static_cast<std::ptrdiff_t>((e + 1) * k));
    for (size_t f = 0; f < k; ++f) {
      // Element 0 is the pattern for the rest. Just the direct fields are compared, so nested
      // sequences may differ inside and still match.
      const Campo &a = campos[r[0][f]], &b = campos[r[e][f]];
      if (a.tipo != b.tipo || a.nombre != b.nombre) return std::nullopt;
    }
  }
  return r;
}

namespace {

// r must already have one slot per entry of campos, because paths are stored by field index and
// not appended.
void rutas_en(const Campos &campos, const std::vector<size_t> &indices, const std::string &prefijo,
              std::vector<std::string> &r) {
  for (size_t i : indices) {
    r[i] = prefijo + campos[i].nombre;
    if (campos[i].tipo != QUIBSAVE_SECUENCIA) continue;
    size_t fin = fin_de(campos, i);
    // hijos leaves the closing entry out, so its path is set here; an unclosed sequence has no
    // such slot.
    if (fin < campos.size()) r[fin] = r[i] + "}";
    if (auto e = elementos(campos, i)) {
      for (size_t k = 0; k < e->size(); ++k) {
        rutas_en(campos, (*e)[k], r[i] + "[" + std::to_string(k) + "].", r);
      }
    } else {
      // Elements cannot be told apart, so the children share a prefix without an index.
      rutas_en(campos, hijos(campos, i), r[i] + ".", r);
    }
  }
}

}  // namespace

std::vector<std::string> rutas(const Campos &campos) {
  std::vector<std::string> r(campos.size());
  // The top level has no enclosing start to hand to hijos, so its fields are gathered here with
  // the same jump over nested sequences.
  std::vector<size_t> arriba;
  for (size_t j = 0; j < campos.size();) {
    arriba.push_back(j);
    j = campos[j].tipo == QUIBSAVE_SECUENCIA ? fin_de(campos, j) + 1 : j + 1;
  }
  rutas_en(campos, arriba, "", r);
  return r;
}

// The table is indexed by the kind's number, so its order must follow the QUIBSAVE_ values; a
// number past the end gives "?".
const char *nombre_tipo(uint32_t tipo) {
  static const char *const kNombres[] = {
      "sin tipo",     "int8",       "int16",     "int32",
      "int64",        "uint8",      "uint16",    "uint32",
      "uint64",       "logico",     "double",    "cadena",
      "cadena_u",     "bytes",      "secuencia", "fin de secuencia",
      "array_double", "array_int32"};
  return tipo < sizeof kNombres / sizeof kNombres[0] ? kNombres[tipo] : "?";
}

}  // namespace zreg
