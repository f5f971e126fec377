// editable.cpp - the editable text field codec: each field as one line
// "name = value" (a sequence as "name = N {" up to its "}" line), written
// and parsed with the value forms of texto.cpp.
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <type_traits>

#include "fundix_campos.h"
#include "fundix_texto.h"

namespace fundix {

// With lectura false the field is appended to salida as one line; otherwise texto_valor yields the
// value's text in v and the parse runs on that slice. When texto_valor returns false or the parse
// fails, *valor keeps what it held, a rule the other field kinds here share.
template <>
template <typename T>
void Editable::entero(quibsave *c, Tipo t, const char *nombre, size_t nlen, T *valor) {
  if (!c->lectura) {
    texto_abre(c, nombre, nlen);
    // The longest 64-bit values, -9223372036854775808 and 18446744073709551615, take 20
    // characters, so to_chars always has room.
    char b[24];
    char *e = b;
    // Only 0 and 1 have a word. A logico holding, say, 2 or -1 is written as its number, so the
    // stored value is not flattened to true.
    if (t == Tipo::logico && (*valor == 0 || *valor == 1)) {
      const char *w = *valor ? "cierto" : "falso";
      std::memcpy(b, w, std::strlen(w));
      e = b + std::strlen(w);
    } else {
      e = std::to_chars(b, b + sizeof b, *valor).ptr;
    }
    c->salida.anyade(b, static_cast<size_t>(e - b));
    c->salida.anyade("\n", 1);
    return;
  }
  Trozo v;
  if (!texto_valor(c, nombre, nlen, tipo(t), &v)) return;
  if (t == Tipo::logico) {
    if (v.longitud() == 6 && std::memcmp(v.p, "cierto", 6) == 0) {
      *valor = 1;
      return;
    }
    // Nothing is stored for "falso", so the field must already hold 0 before the read. "nulo" in
    // cadena and the empty list in array count on the same.
    if (v.longitud() == 5 && std::memcmp(v.p, "falso", 5) == 0) return;
  }
  T r{};
  const char *que = t == Tipo::logico ? "cierto, falso o un entero de 16 bits" : tipo(t);
  const char *detalle = nullptr;
  if (lee_entero(v, &r, &detalle)) {
    *valor = r;
    return;
  }
  falla_valor(c, __LINE__, nombre, que, v, detalle);
}

// The value travels by pointer on writing and as a 64-bit pattern on reading. It is copied into
// *valor with memcpy, so no floating-point load can alter a NaN's bits.
template <>
void Editable::real(quibsave *c, const char *nombre, size_t nlen, double *valor) {
  if (!c->lectura) {
    texto_abre(c, nombre, nlen);
    texto_double(c->salida, valor);
    c->salida.anyade('\n');
    return;
  }
  Trozo v;
  if (!texto_valor(c, nombre, nlen, "double", &v)) return;
  uint64_t b;
  const char *detalle = nullptr;
  if (!lee_double(v, &b, &detalle)) {
    falla_valor(c, __LINE__, nombre, "un double", v, detalle);
    return;
  }
  std::memcpy(valor, &b, sizeof b);
}

// The size of U picks the form at compile time: one byte for cadena, anything wider for cadena_u.
// A null pointer becomes the bare word nulo, handled before the text writers, which therefore get
// only non-null strings.
template <>
template <typename U>
void Editable::cadena(quibsave *c, const char *nombre, size_t nlen, U **valor) {
  constexpr bool ancha = sizeof(U) != 1;
  if (!c->lectura) {
    texto_abre(c, nombre, nlen);
    if (*valor == nullptr) {
      c->salida.anyade("nulo", 4);
    } else if constexpr (ancha) {
      texto_cadena_u(c->salida, *valor);
    } else {
      texto_cadena(c->salida, *valor);
    }
    c->salida.anyade('\n');
    return;
  }
  Trozo v;
  if (!texto_valor(c, nombre, nlen, ancha ? "cadena_u" : "cadena", &v)) return;
  if (v.longitud() == 4 && std::memcmp(v.p, "nulo", 4) == 0) return;
  const char *error = nullptr;
  U *r = lee_cadena<U>(v, &error);
  if (r == nullptr) {
    falla_valor(c, __LINE__, nombre, ancha ? "una cadena ancha" : "una cadena", v, error);
    return;
  }
  *valor = r;
}

template <>
void Editable::bytes(quibsave *c, const char *nombre, size_t nlen, void **datos,
                     uint32_t *longitud) {
  if (!c->lectura) {
    texto_abre(c, nombre, nlen);
    texto_bytes(c->salida, static_cast<const uint8_t *>(*datos), *longitud);
    c->salida.anyade('\n');
    return;
  }
  Trozo v;
  if (!texto_valor(c, nombre, nlen, "bytes", &v)) return;
  const char *error = nullptr;
  if (!lee_bytes(v, datos, longitud, &error)) falla_valor(c, __LINE__, nombre, "bytes", v, error);
}

// Writes "[a, b, c]", or parses it into a growing block that stays local until the last element is
// accepted. Each failure exit frees that block, so *valores and *num change together or not at
// all.
template <>
template <typename T>
void Editable::array(quibsave *c, Tipo t, const char *nombre, size_t nlen, T **valores,
                     uint32_t *num) {
  using U = std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>;
  if (!c->lectura) {
    const T *v = *valores;
    texto_abre(c, nombre, nlen);
    c->salida.anyade('[');
    if constexpr (std::is_floating_point_v<T>) {
      texto_doubles(c->salida, v, *num);
    } else {
      for (uint32_t i = 0; i < *num; ++i) {
        if (i > 0) {
          if (uint8_t *d = c->salida.hueco(2)) d[0] = ',', d[1] = ' ';
        }
        // The integer instance is int32_t, whose longest text, -2147483648, takes 11 characters.
        char b[16];
        c->salida.anyade(b, static_cast<size_t>(std::to_chars(b, b + sizeof b, v[i]).ptr - b));
      }
    }
    c->salida.anyade("]\n", 2);
    return;
  }
  // The array grows as its elements are parsed (each takes at least two
  // bytes of the line with its comma), never from a count of commas.
  Trozo lista;
  const char *error = nullptr;
  if (!texto_valor(c, nombre, nlen, tipo(t), &lista)) return;
  bool vacia = false;
  if (!es_lista(lista, &vacia, &error)) {
    falla_valor(c, __LINE__, nombre, tipo(t), lista, error);
    return;
  }
  // Leaving here keeps *valores and *num as they were, and lets the loop below assume at least one
  // element.
  if (vacia) return;
  T *r = nullptr;
  size_t n = 0, cap = 0;
  Trozo resto = interior_lista(lista), e;
  for (bool mas = true; mas;) {
    bool ok = siguiente_elemento(&resto, &e, &mas);
    const char *detalle = nullptr;
    // The element's bits: a double is never held in a floating-point
    // register, where x87 would quiet a signalling NaN.
    U valor{};
    if (ok) {
      if constexpr (std::is_floating_point_v<T>) {
        uint64_t b = 0;
        ok = lee_double(e, &b, &detalle);
        valor = b;
      } else {
        T v{};
        ok = lee_entero(e, &v, &detalle);
        valor = static_cast<U>(v);
      }
    }
    // *num has 32 bits, so the element after the 4294967295th is refused before n could outgrow
    // it.
    if (ok && n == UINT32_MAX) ok = false, detalle = "demasiados elementos";
    // Capacity goes 16, 32, 64 and so on: 40 elements take three allocations. A failed realloc
    // leaves the old block allocated, which is why r is freed on that path.
    if (ok && n == cap) {
      size_t nueva = cap == 0 ? 16 : cap * 2;
      T *nr = static_cast<T *>(std::realloc(r, nueva * sizeof(T)));
      if (nr == nullptr) {
        std::free(r);
        falla(c, __LINE__, "fundix: linea %" PRIu32 ", campo '%s': %s para %zu elementos", c->linea,
              nombre, zundra_comprueba::kMemoriaAgotada, nueva);
        return;
      }
      r = nr;
      cap = nueva;
    }
    // Parse errors and the count limit both arrive here with ok false, having skipped the growth
    // step. The index n counts from zero, so a bad second element is reported as "el elemento 1".
    if (!ok) {
      char texto[96];
      std::snprintf(texto, sizeof texto, "el elemento %zu %s", n,
                    detalle != nullptr ? detalle : "no es valido");
      falla_valor(c, __LINE__, nombre, tipo(t), lista, texto);
      std::free(r);
      return;
    }
    std::memcpy(r + n++, &valor, sizeof valor);
  }
  *valores = r;
  *num = static_cast<uint32_t>(n);
}

// Handles only the opening line "name = N {"; the elements are separate fields, and fin_secuencia
// deals with the closing line.
template <>
void Editable::secuencia(quibsave *c, const char *nombre, size_t nlen, uint32_t *num) {
  if (!c->lectura) {
    texto_abre(c, nombre, nlen);
    // Steps back over the name and the three characters of " = " to find where the name starts:
    // with nlen 5 and longitud 20, offset 12. The length test keeps the unsigned subtraction from
    // wrapping when the output is shorter than that.
    size_t donde_nombre = c->salida.longitud >= nlen + 3 ? c->salida.longitud - nlen - 3 : 0;
    char b[16];
    // The last 3 bytes of b are held back for " {\n"; a 32-bit count needs at most 10 of the other
    // 13.
    char *e = std::to_chars(b, b + sizeof b - 3, *num).ptr;
    std::memcpy(e, " {\n", 3);
    c->salida.anyade(b, static_cast<size_t>(e + 3 - b));
    abre_nivel(c, donde_nombre, nlen, *num, 0);
    return;
  }
  Trozo v;
  if (!texto_valor(c, nombre, nlen, "secuencia", &v)) {
    // The depth still grows although no level is opened.
    ++c->profundidad;
    return;
  }
  // The level is opened before the count is parsed, with 0 as a provisional count, so the error
  // returns below leave it open too.
  abre_nivel(c, static_cast<size_t>(c->ultimo_nombre - c->inicio), nlen, 0, c->linea);
  const char *p = reinterpret_cast<const char *>(v.p), *e = reinterpret_cast<const char *>(v.e);
  // The count: decimal digits (leading zeros allowed), blanks, "{".
  uint32_t n = 0;
  auto res = p != e && *p >= '0' && *p <= '9'
                 ? std::from_chars(p, e, n)
                 : std::from_chars_result{p, std::errc::invalid_argument};
  const char *q = res.ptr;
  while (q < e && (*q == ' ' || *q == '\t')) ++q;
  // The brace must be the last byte of the value: "3 {" passes, "3 { x" does not. Testing q + 1
  // against e first means *q is never read at the end of the text.
  if (res.ec != std::errc() || res.ptr == p || q + 1 != e || *q != '{') {
    bool rango = res.ec == std::errc::result_out_of_range;
    falla_valor(c, __LINE__, nombre, "una secuencia \"N {\"", v,
                rango ? "cuenta fuera de rango" : nullptr);
    return;
  }
  // The depth can run ahead of niveles, as in the early return above, so back() is this sequence's
  // level only when the two agree.
  if (Nivel *nv = c->niveles.size() == c->profundidad ? &c->niveles.back() : nullptr) nv->num = n;
  uint32_t quedan = c->num_lineas - c->linea;
  if (n > quedan) {
    falla(c, __LINE__,
          "fundix: linea %" PRIu32 ", campo '%s': la secuencia anuncia %" PRIu32
          " elementos y solo quedan %" PRIu32 " lineas",
          c->linea, nombre, n, quedan);
    return;
  }
  *num = n;
}

template <>
void Editable::fin_secuencia(quibsave *c, const Nivel *nivel) {
  if (!c->lectura) {
    texto_cierre_secuencia(c);
  } else {
    texto_fin_secuencia(c, nivel);
  }
}

// The instances of the member templates that the field functions use.
template void Editable::entero(quibsave *, Tipo, const char *, size_t, int8_t *);
template void Editable::entero(quibsave *, Tipo, const char *, size_t, int16_t *);
template void Editable::entero(quibsave *, Tipo, const char *, size_t, int32_t *);
template void Editable::entero(quibsave *, Tipo, const char *, size_t, int64_t *);
template void Editable::entero(quibsave *, Tipo, const char *, size_t, uint8_t *);
template void Editable::entero(quibsave *, Tipo, const char *, size_t, uint16_t *);
template void Editable::entero(quibsave *, Tipo, const char *, size_t, uint32_t *);
template void Editable::entero(quibsave *, Tipo, const char *, size_t, uint64_t *);
template void Editable::cadena(quibsave *, const char *, size_t, char **);
template void Editable::cadena(quibsave *, const char *, size_t, qb_wchar **);
// The template bodies live in this source file, so another element type needs its own instance
// here to link. It must be 4 or 8 bytes wide, because array copies elements through U.
template void Editable::array(quibsave *, Tipo, const char *, size_t, double **, uint32_t *);
template void Editable::array(quibsave *, Tipo, const char *, size_t, int32_t **, uint32_t *);

}  // namespace fundix
