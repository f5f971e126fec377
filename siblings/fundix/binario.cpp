// binario.cpp - the binary field codec: each field as its type tag, name
// and little-endian value (counted values with a 32-bit count), checked
// against the kind, name and bytes left as it is read.  What a number or a
// short string needs is inline, in binario.h; this file holds the reports,
// reading counted values, and the other kinds.
#include "binario.h"

#include <cinttypes>
#include <cstdio>

namespace fundix {

void bin_sin_sitio(quibsave *c) {
  falla(c, __LINE__, "fundix: %s para el registro (o mayor de 4 GiB)",
        zundra_comprueba::kMemoriaAgotada);
}

// Reports why the next field is not nombre, of kind t, with n bytes of
// value (bin_campo found it is not), putting the context in error.
void bin_campo_falla(quibsave *c, Tipo t, const char *nombre, size_t nlen) {
  const uint8_t *p = c->pos;
  size_t quedan = static_cast<size_t>(c->fin - p);
  char visto[300];
  if (quedan == 0) {
    falla(c, __LINE__, "fundix: registro binario: falta el campo '%s' (%s) al final de los campos",
          nombre, tipo(t));
    return;
  }
  if (p[0] == static_cast<uint8_t>(Tipo::fin_secuencia)) {
    if (const Nivel *n = nivel_abierto(c)) {
      // The sequence ends before the elements it announced: the count is
      // what does not fit.
      nombre_nivel(c, *n, visto);
      falla(c, __LINE__,
            "fundix: byte %zu, campo '%s': la secuencia anuncia %" PRIu32
            " elementos y acaba antes, en el byte %zu, donde se esperaba el campo '%s' (%s)",
            n->donde, visto, n->num, offset(c), nombre, tipo(t));
    } else {
      falla(c, __LINE__,
            "fundix: byte %zu: se esperaba el campo '%s' (%s) y hay el fin de una secuencia",
            offset(c), nombre, tipo(t));
    }
    return;
  }
  if (quedan < 2 || quedan - 2 < p[1]) {
    falla(c, __LINE__, "fundix: byte %zu: campo cortado donde se esperaba '%s'", offset(c), nombre);
    return;
  }
  if (p[1] != nlen || !iguales(p + 2, nombre, nlen)) {
    describe(visto, p + 2, p[1]);
    falla(c, __LINE__, "fundix: byte %zu: se esperaba el campo '%s' y hay '%s'", offset(c), nombre,
          visto);
    return;
  }
  if (p[0] != static_cast<uint8_t>(t)) {
    falla(c, __LINE__, "fundix: byte %zu, campo '%s': se esperaba %s y hay %s (tipo %u)", offset(c),
          nombre, tipo(t), nombre_tipo(p[0]), p[0]);
    return;
  }
  falla(c, __LINE__, "fundix: byte %zu, campo '%s': valor cortado (%s)", offset(c), nombre,
        tipo(t));
}

void bin_copia_plegando(quibsave *c, uint8_t *d, const void *datos, size_t n) {
  Buffer &b = c->salida;
  size_t valor = static_cast<size_t>(d - b.datos);
  c->crc = zundra_crc32::calcula(c->crc, b.datos + c->plegado, valor - c->plegado);
  c->crc = zundra_crc32::copia(c->crc, d, datos, n);
  c->plegado = valor + n;
}

namespace {

// A counted field: its 32-bit count, then checks that count units of
// `unidad` bytes remain; the data's address, or nullptr.  A NULL string's
// count (kNulo) gives *num kNulo and a non-null address.
const uint8_t *bin_contado(quibsave *c, Tipo t, const char *nombre, size_t nlen, size_t unidad,
                           uint32_t *num) {
  size_t campo = offset(c);
  const uint8_t *p = bin_campo(c, t, nombre, nlen, 4);
  if (p == nullptr) return nullptr;
  *num = toma_le<uint32_t>(p);
  if (*num == kNulo && (t == Tipo::cadena || t == Tipo::cadena_u)) return c->pos;
  size_t quedan = static_cast<size_t>(c->fin - c->pos);
  if (*num > quedan / unidad) {
    falla(c, __LINE__,
          "fundix: byte %zu, campo '%s': anuncia %" PRIu32
          " elementos (%s) y solo quedan %zu bytes",
          campo, nombre, *num, tipo(t), quedan);
    return nullptr;
  }
  const uint8_t *d = c->pos;
  c->pos += size_t{*num} * unidad;
  return d;
}

// Copies the n bytes at s to d; true when one of them is 0.  Short texts a
// word at a time (a word holds a 0 byte when w - 0x01.. borrows into a
// bit 7 that w does not have), long ones by memcpy and memchr.
bool copia_busca_nulo(uint8_t *d, const uint8_t *s, size_t n) {
  if (n >= 64) {
    std::memcpy(d, s, n);
    return std::memchr(d, 0, n) != nullptr;
  }
  constexpr uint64_t k01 = 0x0101010101010101u, k80 = 0x8080808080808080u;
  uint64_t ceros = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w = carga<uint64_t>(s + i);
    std::memcpy(d + i, &w, 8);
    ceros |= (w - k01) & ~w & k80;
  }
  for (; i < n; ++i) {
    d[i] = s[i];
    ceros |= s[i] == 0;
  }
  return ceros != 0;
}

// A copy of the n bytes at p in fresh malloc'ed memory, or nullptr (in
// error, reported with que: "bytes", "elementos") when memory runs out.
void *copia(quibsave *c, const char *nombre, const uint8_t *p, size_t n, uint32_t num,
            const char *que) {
  void *r = std::malloc(n);
  if (r == nullptr) {
    falla(c, __LINE__, "fundix: campo '%s': %s para %" PRIu32 " %s", nombre,
          zundra_comprueba::kMemoriaAgotada, num, que);
    return nullptr;
  }
  std::memcpy(r, p, n);
  return r;
}

}  // namespace

template <typename U>
void bin_lee_cadena(quibsave *c, const char *nombre, size_t nlen, U **valor) {
  constexpr Tipo t = sizeof(U) == 1 ? Tipo::cadena : Tipo::cadena_u;
  uint32_t n = 0;
  const uint8_t *p = bin_contado(c, t, nombre, nlen, sizeof(U), &n);
  if (p == nullptr || n == kNulo) return;
  if constexpr (sizeof(U) == 1) {
    // Copied into the room of a string of the length known, looking for a
    // NUL on the way.
    char *r = cad_crea_vacia(n);
    if (r == nullptr) {
      c->error = true;  // quibstr reported it
      return;
    }
    bool nulo = copia_busca_nulo(reinterpret_cast<uint8_t *>(r), p, n);
    r[n] = '\0';
    if (nulo) {
      quibstr_destruye(&r);
      falla(c, __LINE__, "fundix: campo '%s': la cadena contiene un caracter nulo", nombre);
      return;
    }
    *valor = r;
  } else {
    bool nulo = false;
    for (uint32_t i = 0; i < n && !nulo; ++i) nulo = toma_le<uint16_t>(p + 2 * i) == 0;
    if (nulo) {
      falla(c, __LINE__, "fundix: campo '%s': la cadena contiene un caracter nulo", nombre);
      return;
    }
    if (reinterpret_cast<uintptr_t>(p) % alignof(U) == 0) {
      *valor = widestr_copia_n(reinterpret_cast<const U *>(p), n);
      return;
    }
    // The units are copied out of the input, where they are not aligned.
    U trozo[256];
    U *r = Cadenas<U>::crea(n);
    for (uint32_t i = 0; i < n;) {
      uint32_t k = n - i < 256 ? n - i : 256;
      std::memcpy(trozo, p + sizeof(U) * i, sizeof(U) * k);
      Cadenas<U>::anyade(&r, trozo, k);
      i += k;
    }
    *valor = r;
  }
}

template <>
void Binario::bytes(quibsave *c, const char *nombre, size_t nlen, void **datos,
                    uint32_t *longitud) {
  if (!c->lectura) {
    bin_contado_escribe(c, Tipo::bytes, nombre, nlen, 1, *longitud, *datos, *longitud);
    return;
  }
  uint32_t n = 0;
  const uint8_t *p = bin_contado(c, Tipo::bytes, nombre, nlen, 1, &n);
  if (p == nullptr || n == 0) return;
  if ((*datos = copia(c, nombre, p, n, n, "bytes")) != nullptr) *longitud = n;
}

template <>
template <typename T>
void Binario::array(quibsave *c, Tipo t, const char *nombre, size_t nlen, T **valores,
                    uint32_t *num) {
  if (!c->lectura) {
    bin_contado_escribe(c, t, nombre, nlen, sizeof(T), *num, *valores, *num);
    return;
  }
  uint32_t n = 0;
  const uint8_t *p = bin_contado(c, t, nombre, nlen, sizeof(T), &n);
  if (p == nullptr || n == 0) return;
  if ((*valores = static_cast<T *>(copia(c, nombre, p, size_t{n} * sizeof(T), n, "elementos"))))
    *num = n;
}

template <>
void Binario::secuencia(quibsave *c, const char *nombre, size_t nlen, uint32_t *num) {
  if (!c->lectura) {
    size_t donde_nombre = 0;
    if (uint8_t *d = bin_abre(c, Tipo::secuencia, nombre, nlen, 4)) {
      pon_le<uint32_t>(d, *num);
      donde_nombre = static_cast<size_t>(d - nlen - c->salida.datos);
    }
    abre_nivel(c, donde_nombre, nlen, *num, 0);
    return;
  }
  size_t donde = offset(c);
  const uint8_t *p = bin_campo(c, Tipo::secuencia, nombre, nlen, 4);
  if (p == nullptr) {
    ++c->profundidad;
    return;
  }
  uint32_t n = toma_le<uint32_t>(p);
  abre_nivel(c, donde + 2, nlen, n, donde);
  // Every element holds at least one byte: a longer count is not the
  // record's.
  size_t quedan = static_cast<size_t>(c->fin - c->pos);
  if (n > quedan) {
    falla(c, __LINE__,
          "fundix: byte %zu, campo '%s': la secuencia anuncia %" PRIu32
          " elementos y solo quedan %zu bytes",
          donde, nombre, n, quedan);
    return;
  }
  *num = n;
}

template <>
void Binario::fin_secuencia(quibsave *c, const Nivel *nivel) {
  if (!c->lectura) {
    if (uint8_t *d = bin_hueco(c, 1)) *d = static_cast<uint8_t>(Tipo::fin_secuencia);
    return;
  }
  if (c->pos != c->fin && *c->pos == static_cast<uint8_t>(Tipo::fin_secuencia)) {
    ++c->pos;
    return;
  }
  char visto[300] = "el final de los campos";
  if (c->pos != c->fin && c->fin - c->pos >= 2 && c->fin - c->pos - 2 >= c->pos[1]) {
    std::snprintf(visto, sizeof visto, "el campo '");
    describe(visto + 10, c->pos + 2, c->pos[1]);
    std::strcat(visto, "'");
  } else if (c->pos != c->fin) {
    std::snprintf(visto, sizeof visto, "un campo cortado");
  }
  if (nivel != nullptr) {
    char nombre_secuencia[300];
    nombre_nivel(c, *nivel, nombre_secuencia);
    falla(c, __LINE__,
          "fundix: byte %zu, campo '%s': la secuencia anuncia %" PRIu32
          " elementos y no acaba tras ellos: se esperaba su fin en el byte %zu y hay %s",
          nivel->donde, nombre_secuencia, nivel->num, offset(c), visto);
  } else {
    falla(c, __LINE__, "fundix: byte %zu: se esperaba el fin de una secuencia y hay %s", offset(c),
          visto);
  }
}

template void bin_lee_cadena(quibsave *, const char *, size_t, char **);
template void bin_lee_cadena(quibsave *, const char *, size_t, qb_wchar **);
template void Binario::array(quibsave *, Tipo, const char *, size_t, double **, uint32_t *);
template void Binario::array(quibsave *, Tipo, const char *, size_t, int32_t **, uint32_t *);

}  // namespace fundix
