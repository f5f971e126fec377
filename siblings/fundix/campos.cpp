// campos.cpp - the field functions: the prologue that every field call
// shares (arguments, name, context state), then the field moved by the
// codec of the context's encoding (binario.h and binario.cpp,
// editable.cpp), every kind the same way.  A context in error reads zeros
// and NULLs.
#include <cinttypes>

#include "binario.h"
#include "nombre_campo.h"

namespace fundix {

const char *nombre_tipo(uint8_t tag) {
  switch (static_cast<Tipo>(tag)) {
    case Tipo::int8:
      return "int8";
    case Tipo::int16:
      return "int16";
    case Tipo::int32:
      return "int32";
    case Tipo::int64:
      return "int64";
    case Tipo::uint8:
      return "uint8";
    case Tipo::uint16:
      return "uint16";
    case Tipo::uint32:
      return "uint32";
    case Tipo::uint64:
      return "uint64";
    case Tipo::logico:
      return "logico";
    case Tipo::real:
      return "double";
    case Tipo::cadena:
      return "cadena";
    case Tipo::cadena_u:
      return "cadena_u";
    case Tipo::bytes:
      return "bytes";
    case Tipo::secuencia:
      return "secuencia";
    case Tipo::fin_secuencia:
      return "fin de secuencia";
    case Tipo::array_double:
      return "array_double";
    case Tipo::array_int32:
      return "array_int32";
  }
  return "?";
}

namespace {

// The checks every field call makes.  False when the call must do nothing
// more (the caller then stores zeros into a reading context's values);
// *nlen receives the name's length.
[[gnu::always_inline]] inline bool prologo(quibsave *c, const char *nombre, const void *valor,
                                           size_t *nlen, int linea) {
  if (!ZUNDRA_NO_NULO_EN(kUbicacion, c, linea)) return false;
  if (!ZUNDRA_NO_NULO_EN(kUbicacion, nombre, linea) ||
      !ZUNDRA_NO_NULO_EN(kUbicacion, valor, linea)) {
    c->error = true;
    return false;
  }
  if (c->error) return false;
  *nlen = longitud_nombre(nombre);
  if (*nlen == 0) {
    char visto[300];
    describe(visto, reinterpret_cast<const uint8_t *>(nombre), std::strlen(nombre));
    falla(
        c, linea,
        "fundix: nombre de campo no valido: '%s' (de 1 a 255 letras ASCII, cifras, '_', '.' o '-')",
        visto);
    return false;
  }
  return true;
}

// The prologue of a counted field (a block, an array): its count pointer
// too must not be NULL.  The entry checks that pointer, reporting it by
// its own name when there is a context (cuenta: it is not NULL).
bool prologo_contado(quibsave *c, const char *nombre, const void *valor, bool cuenta, size_t *nlen,
                     int linea) {
  if (!cuenta) {
    if (c != nullptr) c->error = true;
    return false;
  }
  return prologo(c, nombre, valor, nlen, linea);
}

// Whether a reading context may store into valor (it is not NULL and the
// context is a reading one).
bool lee_en(const quibsave *c, const void *valor) {
  return c != nullptr && c->lectura && valor != nullptr;
}

// Checks the count and data pointer of a block or array being written:
// NULL data only with a count of 0.
bool datos_validos(quibsave *c, const void *datos, uint32_t num, int linea) {
  if (datos == nullptr && num != 0) {
    zundra_comprueba::informa("(datos) != NULL || num == 0", kUbicacion, linea);
    c->error = true;
    return false;
  }
  return true;
}

// Calls f with the codec of the context's encoding (Binario or Editable).
template <typename F>
void con_codec(const quibsave *c, F &&f) {
  if (c->codificacion == Codificacion::binaria) {
    f(Binario{});
  } else {
    f(Editable{});
  }
}

// A field of one value (a number, a string): the prologue, the value
// zeroed in a reading context, then mueve(codec, nlen) with the codec of
// the context's encoding.
template <typename T, typename F>
inline void un_valor(quibsave *c, const char *nombre, T *valor, int linea, F &&mueve) {
  size_t nlen = 0;
  if (!prologo(c, nombre, valor, &nlen, linea)) {
    if (lee_en(c, valor)) *valor = T{};
    return;
  }
  if (c->lectura) *valor = T{};
  con_codec(c, [&](auto codec) { mueve(codec, nlen); });
}

// A counted field (a block, an array: *datos and its count *num): the
// prologue, the data checked in a writing context and zeroed in a reading
// one, then mueve(codec, nlen) likewise.
template <typename P, typename F>
void contado(quibsave *c, const char *nombre, P **datos, uint32_t *num, bool cuenta, int linea,
             F &&mueve) {
  size_t nlen = 0;
  if (!prologo_contado(c, nombre, datos, cuenta, &nlen, linea)) {
    if (lee_en(c, datos)) {
      *datos = nullptr;
      if (num != nullptr) *num = 0;
    }
    return;
  }
  if (!c->lectura) {
    if (!datos_validos(c, *datos, *num, linea)) return;
  } else {
    *datos = nullptr;
    *num = 0;
  }
  con_codec(c, [&](auto codec) { mueve(codec, nlen); });
}

// The most frequent fields: numbers, doubles and strings.  flatten
// inlines into each what the codecs define inline (binario.h), which GCC
// would not do for an always_inline on a member's specialization.
template <typename T>
[[gnu::flatten]] void numero(quibsave *c, Tipo t, const char *nombre, T *valor) {
  un_valor(c, nombre, valor, __LINE__,
           [&](auto codec, size_t nlen) { codec.entero(c, t, nombre, nlen, valor); });
}

[[gnu::flatten]] void real(quibsave *c, const char *nombre, double *valor) {
  un_valor(c, nombre, valor, __LINE__,
           [&](auto codec, size_t nlen) { codec.real(c, nombre, nlen, valor); });
}

template <typename U>
[[gnu::flatten]] void cadena(quibsave *c, const char *nombre, U **valor) {
  un_valor(c, nombre, valor, __LINE__,
           [&](auto codec, size_t nlen) { codec.cadena(c, nombre, nlen, valor); });
}

template <typename T>
void array(quibsave *c, Tipo t, const char *nombre, T **valores, uint32_t *num) {
  contado(c, nombre, valores, num, c == nullptr ? num != nullptr : ZUNDRA_NO_NULO(kUbicacion, num),
          __LINE__,
          [&](auto codec, size_t nlen) { codec.array(c, t, nombre, nlen, valores, num); });
}

}  // namespace

}  // namespace fundix

using namespace fundix;

extern "C" {

void quibsave_int8(quibsave *c, const char *nombre, int8_t *valor) {
  numero(c, Tipo::int8, nombre, valor);
}
void quibsave_int16(quibsave *c, const char *nombre, int16_t *valor) {
  numero(c, Tipo::int16, nombre, valor);
}
void quibsave_int32(quibsave *c, const char *nombre, int32_t *valor) {
  numero(c, Tipo::int32, nombre, valor);
}
void quibsave_int64(quibsave *c, const char *nombre, int64_t *valor) {
  numero(c, Tipo::int64, nombre, valor);
}
void quibsave_uint8(quibsave *c, const char *nombre, uint8_t *valor) {
  numero(c, Tipo::uint8, nombre, valor);
}
void quibsave_uint16(quibsave *c, const char *nombre, uint16_t *valor) {
  numero(c, Tipo::uint16, nombre, valor);
}
void quibsave_uint32(quibsave *c, const char *nombre, uint32_t *valor) {
  numero(c, Tipo::uint32, nombre, valor);
}
void quibsave_uint64(quibsave *c, const char *nombre, uint64_t *valor) {
  numero(c, Tipo::uint64, nombre, valor);
}
void quibsave_logico(quibsave *c, const char *nombre, qb_logico *valor) {
  numero(c, Tipo::logico, nombre, valor);
}

void quibsave_double(quibsave *c, const char *nombre, double *valor) {
  real(c, nombre, valor);
}

void quibsave_cadena(quibsave *c, const char *nombre, char **valor) {
  cadena(c, nombre, valor);
}

void quibsave_cadena_u(quibsave *c, const char *nombre, qb_wchar **valor) {
  cadena(c, nombre, valor);
}

void quibsave_bytes(quibsave *c, const char *nombre, void **datos, uint32_t *longitud) {
  contado(c, nombre, datos, longitud,
          c == nullptr ? longitud != nullptr : ZUNDRA_NO_NULO(kUbicacion, longitud), __LINE__,
          [&](auto codec, size_t nlen) { codec.bytes(c, nombre, nlen, datos, longitud); });
}

void quibsave_secuencia(quibsave *c, const char *nombre, uint32_t *num) {
  size_t nlen = 0;
  if (!prologo(c, nombre, num, &nlen, __LINE__)) {
    if (lee_en(c, num)) *num = 0;
    if (c != nullptr) ++c->profundidad;
    return;
  }
  if (c->lectura) *num = 0;
  con_codec(c, [&](auto codec) { codec.secuencia(c, nombre, nlen, num); });
}

void quibsave_fin_secuencia(quibsave *c) {
  if (!ZUNDRA_NO_NULO(kUbicacion, c)) return;
  if (c->profundidad == 0) {
    zundra_comprueba::informa("fundix: quibsave_fin_secuencia sin secuencia abierta", kUbicacion,
                              __LINE__);
    c->error = true;
    return;
  }
  Nivel nivel;
  bool con_nivel = c->niveles.size() == c->profundidad;
  if (con_nivel) {
    nivel = c->niveles.back();
    c->niveles.pop_back();
  }
  --c->profundidad;
  if (c->error) return;
  // The reader takes the count's elements, each of at least one field: a
  // count that cannot be the fields' is refused here, not there.
  if (!c->lectura && con_nivel &&
      (nivel.campos < nivel.num || (nivel.num == 0 && nivel.campos != 0))) {
    char visto[300];
    nombre_nivel(c, nivel, visto);
    falla(c, __LINE__,
          "fundix: secuencia '%s': anuncia %" PRIu32 " elementos y se registraron %" PRIu32
          " campos en ella (cada elemento registra al menos un campo; ninguno si son 0)",
          visto, nivel.num, nivel.campos);
    return;
  }
  con_codec(c, [&](auto codec) { codec.fin_secuencia(c, con_nivel ? &nivel : nullptr); });
}

void quibsave_array_double(quibsave *c, const char *nombre, double **valores, uint32_t *num) {
  array(c, Tipo::array_double, nombre, valores, num);
}

void quibsave_array_int32(quibsave *c, const char *nombre, int32_t **valores, uint32_t *num) {
  array(c, Tipo::array_int32, nombre, valores, num);
}

}  // extern "C"
