// campos.cpp - the field functions: each writes its field into the
// context's encoding (binary or editable text) or reads it back, checking
// kind, name and bounds; a context in error reads zeros and NULLs.
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <limits>
#include <type_traits>

#include "fundix_texto.h"
#include "quibstr.h"

namespace fundix {

// Moves named, typed values between the caller's variables and a quibsave context, the same call
// writing or reading according to c->lectura. A binary field is a tag byte, a name length, the
// name and the value; a text field goes through the texto_ helpers. Number, double, char string
// and array calls first try a direct binary path that changes nothing unless the whole field fits,
// then fall back to prologo and the reporting path. Errors stick in c->error, so later calls do no
// work. Fields must be read in the order written, and sequences opened and closed in pairs.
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
  // Reached by a tag that matches no Tipo. bin_campo passes tag bytes straight from the record, so
  // an unknown value has to yield printable text for its message rather than a null pointer.
  return "?";
}

namespace {

const char *tipo(Tipo t) {
  return nombre_tipo(static_cast<uint8_t>(t));
}

// The checks every field call makes.  False when the call must do nothing
// more (the caller then stores zeros into a reading context's values);
// *nlen receives the name's length.
bool prologo(quibsave *c, const char *nombre, const void *valor, size_t *nlen, int linea) {
  // With no context there is nowhere to record an error, so this is only reported. The callers
  // repeat the null test, through lee_en, before they touch the value.
  if (c == nullptr) {
    informa("(c) != NULL", linea);
    return false;
  }
  // Tested before c->error, so a null argument is reported even when the context has already
  // failed. The error flag is set here by hand, as the report itself is not given the context.
  if (nombre == nullptr || valor == nullptr) {
    informa(nombre == nullptr ? "(nombre) != NULL" : "(valor) != NULL", linea);
    c->error = true;
    return false;
  }
  // An earlier failure ends the call silently: the first error stays the one reported, and *nlen
  // is left as the caller set it.
  if (c->error) return false;
  *nlen = longitud_nombre(nombre);
  // A length of 0 stands for every invalid name: empty, too long, or holding a character outside
  // the allowed set. The name is passed through describe before it goes into the message, since
  // its bytes may be unfit to print.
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

// Whether a reading context may store into valor (it is not NULL and the
// context is a reading one).
bool lee_en(const quibsave *c, const void *valor) {
  // Takes a null context too, because callers use it after prologo has refused the call for any
  // reason. A writing context gives false, which keeps the caller's own data from being
  // overwritten with zeros.
  return c != nullptr && c->lectura && valor != nullptr;
}

// Reading position counted from c->inicio, as the messages print it. Take it before a call that
// moves c->pos if the start of the field is what must be reported.
size_t offset(const quibsave *c) {
  return static_cast<size_t>(c->pos - c->inicio);
}

// ---- binary -------------------------------------------------------------

// Room for n bytes in a writing context; nullptr (in error) when none.
uint8_t *hueco(quibsave *c, size_t n) {
  uint8_t *d = c->salida.hueco(n);
  if (d == nullptr) falla(c, __LINE__, "fundix: sin memoria para el registro (o mayor de 4 GiB)");
  return d;
}

// The start of a binary field: tag, name length, name; then n bytes for
// the value, whose address is returned.
uint8_t *bin_abre(quibsave *c, Tipo t, const char *nombre, size_t nlen, size_t n) {
  // The whole field is reserved in one request, so a lack of memory leaves no half-written header
  // behind. An int32 called "edad" asks for 2 + 4 + 4 = 10 bytes.
  uint8_t *d = hueco(c, 2 + nlen + n);
  if (d == nullptr) return nullptr;
  d[0] = static_cast<uint8_t>(t);
  d[1] = static_cast<uint8_t>(nlen);
  std::memcpy(d + 2, nombre, nlen);
  // Counted here and in bin_abre_directo alike, so a field is registered once whichever path
  // writes it. quibsave_fin_secuencia relies on the count of fields in the sequence it closes.
  cuenta_campo(c);
  return d + 2 + nlen;
}

// The direct paths of binary fields: a field call whose context is a
// binary one, not in error, first tries these; they do the whole work when
// every check passes, and otherwise change nothing, so that the ordinary
// path then makes the same checks and reports what it finds.

// Writes the start of a binary field (tag, name length, name) straight into
// the buffer, checking the name as it is copied, and takes n bytes for the
// value, whose address is returned.  nullptr (nothing taken) when the
// buffer lacks room for the field or the name is not valid.
uint8_t *bin_abre_directo(quibsave *c, Tipo t, const char *nombre, size_t n) {
  Buffer &b = c->salida;
  size_t libre = b.capacidad - b.longitud;
  // The order of the two tests matters: libre - 2 is computed only when it cannot wrap below zero.
  // A buffer without room is not an error here; the ordinary path can still ask for more.
  if (libre < 2 || n > libre - 2) return nullptr;
  // The name's bytes are copied only within the room left after the value.
  size_t tope = libre - 2 - n < 256 ? libre - 2 - n : 256;
  // The name is copied beyond b.longitud, in space that does not yet belong to the record. Giving
  // up after some bytes therefore leaves the output unchanged, because only the update of
  // b.longitud makes them count.
  uint8_t *d = b.datos + b.longitud;
  const unsigned char *s = reinterpret_cast<const unsigned char *>(nombre);
  const bool *vale = kNombres.vale;
  size_t i = 0;
  // A byte is read only once the one before it was a name's byte.
  while (i < tope && vale[s[i]]) {
    d[2 + i] = s[i];
    ++i;
  }
  // The loop stops at the terminator, at a byte not allowed in names, or at tope. Only the
  // terminator is accepted. With 20 bytes free and an 8-byte value, tope is 10: a 10-letter name
  // just fits, while an 11-letter one stops on a letter and is refused.
  if (i == 0 || i > 255 || s[i] != '\0') return nullptr;
  d[0] = static_cast<uint8_t>(t);
  d[1] = static_cast<uint8_t>(i);
  b.longitud += 2 + i + n;
  cuenta_campo(c);
  return d + 2 + i;
}

// The value's address when the next binary field is nombre (a valid name),
// of kind t, with n bytes of value: c->pos then moves past it.  nullptr
// (nothing moved) otherwise.
const uint8_t *bin_campo_directo(quibsave *c, Tipo t, const char *nombre, size_t n) {
  const uint8_t *p = c->pos;
  size_t quedan = static_cast<size_t>(c->fin - p);
  // At least the tag and length bytes must remain before p[1] may be read. A different tag,
  // including the end marker of a sequence, is left for bin_campo to explain.
  if (quedan < 2 || p[0] != static_cast<uint8_t>(t)) return nullptr;
  size_t l = p[1];
  if (l == 0 || quedan - 2 < l) return nullptr;
  const unsigned char *s = reinterpret_cast<const unsigned char *>(nombre);
  const bool *vale = kNombres.vale;
  // A byte of nombre is read only once the one before it matched and was a
  // name's byte (so not its terminator).
  for (size_t i = 0; i < l; ++i) {
    if (s[i] != p[2 + i] || !vale[s[i]]) return nullptr;
  }
  // The terminator test stops a stored name from matching a mere prefix of the one asked for:
  // stored "pos" against requested "posicion" agrees for three bytes and then fails. The
  // subtraction is safe because the name is already known to fit.
  if (s[l] != '\0' || quedan - 2 - l < n) return nullptr;
  c->pos = p + 2 + l + n;
  return p + 2 + l;
}

// A counted field read directly: its count, checked against the bytes left
// in units of `unidad`; the data's address (c->pos past it), or nullptr
// with nothing moved.  A NULL string's count is left to the ordinary path.
const uint8_t *bin_contado_directo(quibsave *c, Tipo t, const char *nombre, size_t unidad,
                                   uint32_t *num) {
  // bin_campo_directo moves c->pos past the 4-byte count as soon as name and kind match. The old
  // position is kept so that a refused count can be undone, and the ordinary path then finds the
  // field untouched.
  const uint8_t *antes = c->pos;
  const uint8_t *p = bin_campo_directo(c, t, nombre, 4);
  if (p == nullptr) return nullptr;
  uint32_t cuenta = toma_le<uint32_t>(p);
  // Dividing the bytes left avoids a product that could overflow. With 8-byte elements and 23
  // bytes left, 23 / 8 = 2, so a count of 3 is refused.
  if (cuenta == kNulo || cuenta > static_cast<size_t>(c->fin - c->pos) / unidad) {
    c->pos = antes;
    return nullptr;
  }
  const uint8_t *d = c->pos;
  c->pos += size_t{cuenta} * unidad;
  *num = cuenta;
  return d;
}

// Checks that the next field is nombre, of kind t, with n bytes of value;
// the value's address, or nullptr (in error, reported).
const uint8_t *bin_campo(quibsave *c, Tipo t, const char *nombre, size_t nlen, size_t n) {
  const uint8_t *p = c->pos;
  size_t quedan = static_cast<size_t>(c->fin - p);
  char visto[300];
  // The checks run from the outermost problem inwards: no field, end of sequence, cut header,
  // wrong name, wrong kind, cut value. Each one makes the bytes used by the next safe to read, and
  // c->pos moves only once all have passed.
  if (quedan == 0) {
    falla(c, __LINE__, "fundix: registro binario: falta el campo '%s' (%s) al final de los campos",
          nombre, tipo(t));
    return nullptr;
  }
  // The end marker is a single byte with no name length after it, so it has to be recognised
  // before p[1] is read.
  if (p[0] == static_cast<uint8_t>(Tipo::fin_secuencia)) {
    // This n is the open level and hides the byte count n of the parameters throughout the if and
    // its else. When no level was recorded, the shorter message below is used.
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
    return nullptr;
  }
  if (quedan < 2 || quedan - 2 < p[1]) {
    falla(c, __LINE__, "fundix: byte %zu: campo cortado donde se esperaba '%s'", offset(c), nombre);
    return nullptr;
  }
  // The name is compared before the kind, so fields read in the wrong order are reported by name,
  // even when their kinds differ too.
  if (p[1] != nlen || std::memcmp(p + 2, nombre, nlen) != 0) {
    describe(visto, p + 2, p[1]);
    falla(c, __LINE__, "fundix: byte %zu: se esperaba el campo '%s' y hay '%s'", offset(c), nombre,
          visto);
    return nullptr;
  }
  if (p[0] != static_cast<uint8_t>(t)) {
    falla(c, __LINE__, "fundix: byte %zu, campo '%s': se esperaba %s y hay %s (tipo %u)", offset(c),
          nombre, tipo(t), nombre_tipo(p[0]), p[0]);
    return nullptr;
  }
  if (quedan - 2 - nlen < n) {
    falla(c, __LINE__, "fundix: byte %zu, campo '%s': valor cortado (%s)", offset(c), nombre,
          tipo(t));
    return nullptr;
  }
  c->pos = p + 2 + nlen + n;
  return p + 2 + nlen;
}

// A counted field: its 32-bit count, then checks that count units of
// `unidad` bytes remain; the data's address, or nullptr.  A NULL string's
// count (kNulo) gives *num kNulo and a non-null address.
const uint8_t *bin_contado(quibsave *c, Tipo t, const char *nombre, size_t nlen, size_t unidad,
                           uint32_t *num) {
  // Taken before bin_campo advances, so that a count too large is reported at the byte where its
  // field begins and not after it.
  size_t campo = offset(c);
  const uint8_t *p = bin_campo(c, t, nombre, nlen, 4);
  if (p == nullptr) return nullptr;
  *num = toma_le<uint32_t>(p);
  // For the two string kinds kNulo means a NULL string and no data follows. Callers must test *num
  // for it before using the address. For arrays and byte blocks the same number is an ordinary
  // count and goes on to the size check.
  if (*num == kNulo && (t == Tipo::cadena || t == Tipo::cadena_u)) return c->pos;
  size_t quedan = static_cast<size_t>(c->fin - c->pos);
  // This bound comes before the caller allocates, so a damaged count cannot ask for more elements
  // than the record has bytes to fill.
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

// An integer of the text encoding: an optional '-', then decimal digits
// (leading zeros allowed); its value must lie in T's range, so "-0" is 0
// for every kind and "-1" is out of range for an unsigned one.
template <typename T>
bool lee_entero(Trozo v, T *r, const char **detalle) {
  const char *p = reinterpret_cast<const char *>(v.p), *e = reinterpret_cast<const char *>(v.e);
  bool negativo = p != e && *p == '-';
  const char *cifras = negativo ? p + 1 : p;
  // Demands a digit first, which refuses an empty value, a lone "-" and a leading "+".
  if (cifras == e || *cifras < '0' || *cifras > '9') return false;
  if constexpr (std::is_unsigned_v<T>) {
    // std::from_chars takes no minus sign for unsigned types, so negative input is settled here.
    // "-00" gives 0, "-12" is reported as out of range, and "-1x" fails with no detail because it
    // is not a number at all.
    if (negativo) {
      // Only a zero is in range.
      const char *q = cifras;
      while (q < e && *q == '0') ++q;
      if (q == e) {
        *r = 0;
        return true;
      }
      while (q < e && *q >= '0' && *q <= '9') ++q;
      if (q == e) *detalle = "fuera de rango";
      return false;
    }
  }
  auto res = std::from_chars(p, e, *r);
  // An overflowing number is called out of range only if digits run to the end of the value. For
  // an int8, "300" gets that detail, while "300x" is simply not valid.
  if (res.ec == std::errc::result_out_of_range) {
    const char *q = cifras;
    while (q < e && *q >= '0' && *q <= '9') ++q;
    if (q == e) *detalle = "fuera de rango";
    return false;
  }
  // The whole value must be consumed, so "12 3" and "12x" are refused although from_chars would
  // read 12 from them.
  return res.ec == std::errc() && res.ptr == e;
}

// ---- numbers --------------------------------------------------------------

template <typename T>
void numero(quibsave *c, Tipo t, const char *nombre, T *valor) {
  using U = std::make_unsigned_t<T>;
  // Direct path. Its condition covers what prologo checks, except the name, which the
  // bin_..._directo functions check themselves. If either returns null nothing has changed, and
  // control falls through to the code that reports.
  if (nombre != nullptr && valor != nullptr && c != nullptr && !c->error &&
      c->codificacion == Codificacion::binaria) {
    if (!c->lectura) {
      if (uint8_t *d = bin_abre_directo(c, t, nombre, sizeof(T))) {
        // The value travels as its unsigned counterpart, which keeps the bit pattern: an int16 of
        // -1 is stored as 0xFFFF and comes back as -1.
        pon_le<U>(d, static_cast<U>(*valor));
        return;
      }
    } else if (const uint8_t *p = bin_campo_directo(c, t, nombre, sizeof(T))) {
      *valor = static_cast<T>(toma_le<U>(p));
      return;
    }
  }
  size_t nlen = 0;
  if (!prologo(c, nombre, valor, &nlen, __LINE__)) {
    // Callers that ignore the error still get a defined value instead of whatever the variable
    // held.
    if (lee_en(c, valor)) *valor = 0;
    return;
  }
  if (!c->lectura) {
    if (c->codificacion == Codificacion::binaria) {
      if (uint8_t *d = bin_abre(c, t, nombre, nlen, sizeof(T)))
        pon_le<U>(d, static_cast<U>(*valor));
    } else {
      texto_abre(c, nombre, nlen);
      // Enough for the longest 64-bit values, which take 20 characters: 18446744073709551615 and
      // -9223372036854775808. The text is not terminated; e marks its end.
      char b[24];
      char *e = b;
      // Only 0 and 1 have words. Any other value of a logico is written as a number, so it
      // survives a round trip unchanged.
      if (t == Tipo::logico && (*valor == 0 || *valor == 1)) {
        const char *w = *valor ? "cierto" : "falso";
        std::memcpy(b, w, std::strlen(w));
        e = b + std::strlen(w);
      } else {
        e = std::to_chars(b, b + sizeof b, *valor).ptr;
      }
      c->salida.anyade(b, static_cast<size_t>(e - b));
      c->salida.anyade("\n", 1);
    }
    return;
  }
  *valor = 0;
  if (c->codificacion == Codificacion::binaria) {
    if (const uint8_t *p = bin_campo(c, t, nombre, nlen, sizeof(T))) {
      *valor = static_cast<T>(toma_le<U>(p));
    }
    return;
  }
  Trozo v;
  if (!texto_valor(c, nombre, nlen, tipo(t), &v)) return;
  if (t == Tipo::logico) {
    if (v.longitud() == 6 && std::memcmp(v.p, "cierto", 6) == 0) {
      *valor = 1;
      return;
    }
    // Nothing to store: *valor was set to 0 before the field was looked up.
    if (v.longitud() == 5 && std::memcmp(v.p, "falso", 5) == 0) return;
  }
  T r{};
  const char *que = t == Tipo::logico ? "cierto, falso o un entero de 16 bits" : tipo(t);
  const char *detalle = nullptr;
  // Parsed into r and copied only on success, so a refused value leaves the 0 already stored in
  // *valor.
  if (lee_entero(v, &r, &detalle)) {
    *valor = r;
    return;
  }
  falla_valor(c, __LINE__, nombre, que, v, detalle);
}

// Checks the count and data pointer of a block or array being written:
// NULL data only with a count of 0.
bool datos_validos(quibsave *c, const void *datos, uint32_t num, int linea) {
  // NULL with a count of 0 is a valid empty block. The writers must still skip their memcpy in
  // that case, since they would be passing it a null pointer.
  if (datos == nullptr && num != 0) {
    informa("(datos) != NULL || num == 0", linea);
    c->error = true;
    return false;
  }
  return true;
}

// Shared by both array calls. Writing takes *num elements from *valores; reading sets both, giving
// a malloc'd block, or NULL and 0 when the array is empty or the read fails. The previous *valores
// is overwritten without being freed, so the caller must not leave its only pointer to a block
// there.
template <typename T>
void array(quibsave *c, Tipo t, const char *nombre, T **valores, uint32_t *num) {
  // Only on a little-endian host does the record's byte order match memory, which lets the
  // elements be copied as one block. Other hosts use the element loops further down.
  if constexpr (std::endian::native == std::endian::little) {
    if (num != nullptr && nombre != nullptr && valores != nullptr && c != nullptr && !c->error &&
        c->codificacion == Codificacion::binaria) {
      if (!c->lectura) {
        const T *v = *valores;
        const size_t n = size_t{*num};
        // The size test keeps 4 + n * sizeof(T) from wrapping where size_t has 32 bits. NULL data
        // with a nonzero count is also turned away here, and datos_validos then reports it.
        uint8_t *d = (v != nullptr || n == 0) && n <= (SIZE_MAX - 4) / sizeof(T)
                         ? bin_abre_directo(c, t, nombre, 4 + n * sizeof(T))
                         : nullptr;
        if (d != nullptr) {
          pon_le<uint32_t>(d, *num);
          if (n != 0) std::memcpy(d + 4, v, n * sizeof(T));
          return;
        }
      } else {
        const uint8_t *antes = c->pos;
        uint32_t cuenta = 0;
        if (const uint8_t *datos = bin_contado_directo(c, t, nombre, sizeof(T), &cuenta)) {
          T *r = nullptr;
          if (cuenta != 0) {
            r = static_cast<T *>(std::malloc(size_t{cuenta} * sizeof(T)));
            if (r != nullptr) std::memcpy(r, datos, size_t{cuenta} * sizeof(T));
          }
          if (r != nullptr || cuenta == 0) {
            *valores = r;
            *num = cuenta;
            return;
          }
          c->pos = antes;  // the ordinary path reports the lack of memory
        }
      }
    }
  }
  size_t nlen = 0;
  // Tested apart from prologo, which knows only one value pointer. It must come first because the
  // failure branch below writes *num.
  if (num == nullptr) {
    if (c != nullptr) {
      informa("(num) != NULL", __LINE__);
      c->error = true;
    }
    if (lee_en(c, valores)) *valores = nullptr;
    return;
  }
  if (!prologo(c, nombre, valores, &nlen, __LINE__)) {
    if (lee_en(c, valores)) *valores = nullptr, *num = 0;
    return;
  }
  using U = std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>;
  if (!c->lectura) {
    if (!datos_validos(c, *valores, *num, __LINE__)) return;
    const T *v = *valores;
    if (c->codificacion == Codificacion::binaria) {
      uint8_t *d = bin_abre(c, t, nombre, nlen, 4 + size_t{*num} * sizeof(T));
      if (d == nullptr) return;
      pon_le<uint32_t>(d, *num);
      d += 4;
      if constexpr (std::endian::native == std::endian::little) {
        if (*num != 0) std::memcpy(d, v, size_t{*num} * sizeof(T));
      } else {
        for (uint32_t i = 0; i < *num; ++i) {
          // The element's bits go through an unsigned integer of the same size, so pon_le can
          // order the bytes of a double without converting its value.
          U u;
          std::memcpy(&u, v + i, sizeof u);
          pon_le<U>(d + i * sizeof(T), u);
        }
      }
      return;
    }
    texto_abre(c, nombre, nlen);
    c->salida.anyade('[');
    for (uint32_t i = 0; i < *num; ++i) {
      if (i > 0) {
        if (uint8_t *d = c->salida.hueco(2)) d[0] = ',', d[1] = ' ';
      }
      if constexpr (std::is_floating_point_v<T>) {
        texto_double(c->salida, v + i);
      } else {
        // An int32 needs at most 11 characters, as in -2147483648.
        char b[16];
        c->salida.anyade(b, static_cast<size_t>(std::to_chars(b, b + sizeof b, v[i]).ptr - b));
      }
    }
    c->salida.anyade("]\n", 2);
    return;
  }
  *valores = nullptr;
  *num = 0;
  if (c->codificacion == Codificacion::binaria) {
    uint32_t n = 0;
    const uint8_t *datos = bin_contado(c, t, nombre, nlen, sizeof(T), &n);
    // An empty array ends here as NULL and 0, the values stored above, without a call to
    // malloc(0).
    if (datos == nullptr || n == 0) return;
    T *r = static_cast<T *>(std::malloc(size_t{n} * sizeof(T)));
    if (r == nullptr) {
      falla(c, __LINE__, "fundix: campo '%s': sin memoria para %" PRIu32 " elementos", nombre, n);
      return;
    }
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(r, datos, size_t{n} * sizeof(T));
    } else {
      for (size_t i = 0; i < n; ++i) {
        U u = toma_le<U>(datos + i * sizeof(T));
        std::memcpy(r + i, &u, sizeof u);
      }
    }
    *valores = r;
    *num = n;
    return;
  }
  // Text: the array grows as its elements are parsed (each takes at least
  // two bytes of the line with its comma), never from a count of commas.
  Trozo lista;
  const char *error = nullptr;
  if (!texto_valor(c, nombre, nlen, tipo(t), &lista)) return;
  bool vacia = false;
  if (!es_lista(lista, &vacia, &error)) {
    falla_valor(c, __LINE__, nombre, tipo(t), lista, error);
    return;
  }
  // An empty list likewise leaves NULL and 0, matching the binary encoding.
  if (vacia) return;
  T *r = nullptr;
  size_t n = 0, cap = 0;
  Trozo resto = interior_lista(lista), e;
  for (bool mas = true; mas;) {
    // Decided before the element is taken: a comma still ahead means another element must follow.
    // "1, 2" runs the loop twice; after a trailing comma the loop goes round once more, so the
    // missing element is examined instead of ignored.
    mas = resto.p != resto.e && std::memchr(resto.p, ',', resto.longitud()) != nullptr;
    bool ok = siguiente_elemento(&resto, &e);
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
    // The count is returned in 32 bits, so one element more than UINT32_MAX is refused rather than
    // letting the cast at the end wrap.
    if (ok && n == UINT32_MAX) ok = false, detalle = "demasiados elementos";
    if (ok && n == cap) {
      // Capacity doubles from 16, so 40 elements take three allocations: 16, 32 and 64. The block
      // keeps its spare room when it is handed over.
      size_t nueva = cap == 0 ? 16 : cap * 2;
      T *nr = static_cast<T *>(std::realloc(r, nueva * sizeof(T)));
      if (nr == nullptr) {
        // A failed realloc leaves the old block allocated, so it has to be released here.
        std::free(r);
        falla(c, __LINE__, "fundix: linea %" PRIu32 ", campo '%s': sin memoria para %zu elementos",
              c->linea, nombre, nueva);
        return;
      }
      r = nr;
      cap = nueva;
    }
    if (!ok) {
      char texto[96];
      // Elements are numbered from 0 in the message: in "[1, x]" the one at fault is element 1.
      std::snprintf(texto, sizeof texto, "el elemento %zu %s", n,
                    detalle != nullptr ? detalle : "no es valido");
      falla_valor(c, __LINE__, nombre, tipo(t), lista, texto);
      std::free(r);
      return;
    }
    // Copies bits, not a number, for the reason given at valor. The caller's pointers are set only
    // after the loop, so a failure halfway never exposes a partial array.
    std::memcpy(r + n++, &valor, sizeof valor);
  }
  *valores = r;
  *num = static_cast<uint32_t>(n);
}

}  // namespace

}  // namespace fundix

using namespace fundix;

extern "C" {

// The integer calls only pair a kind tag with the C type; numero does the work. The tag is stored
// in the record and compared on reading, so a field written as int8 cannot be read back as int16
// in the binary encoding.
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
// Uses the integer path with a kind of its own: text shows cierto or falso for 1 and 0, and the
// reader accepts those words or an integer.
void quibsave_logico(quibsave *c, const char *nombre, qb_logico *valor) {
  numero(c, Tipo::logico, nombre, valor);
}

// Follows the steps of numero, but moves the value as 64 raw bits with memcpy. Negative zero and
// NaN payloads thus pass through the binary encoding unchanged.
void quibsave_double(quibsave *c, const char *nombre, double *valor) {
  if (nombre != nullptr && valor != nullptr && c != nullptr && !c->error &&
      c->codificacion == Codificacion::binaria) {
    if (!c->lectura) {
      if (uint8_t *d = bin_abre_directo(c, Tipo::real, nombre, 8)) {
        uint64_t b;
        std::memcpy(&b, valor, sizeof b);
        pon_le<uint64_t>(d, b);
        return;
      }
    } else if (const uint8_t *p = bin_campo_directo(c, Tipo::real, nombre, 8)) {
      uint64_t b = toma_le<uint64_t>(p);
      std::memcpy(valor, &b, sizeof b);
      return;
    }
  }
  size_t nlen = 0;
  if (!prologo(c, nombre, valor, &nlen, __LINE__)) {
    if (lee_en(c, valor)) *valor = 0;
    return;
  }
  if (!c->lectura) {
    if (c->codificacion == Codificacion::binaria) {
      if (uint8_t *d = bin_abre(c, Tipo::real, nombre, nlen, 8)) {
        uint64_t b;
        std::memcpy(&b, valor, sizeof b);
        pon_le<uint64_t>(d, b);
      }
    } else {
      texto_abre(c, nombre, nlen);
      texto_double(c->salida, valor);
      c->salida.anyade('\n');
    }
    return;
  }
  *valor = 0;
  if (c->codificacion == Codificacion::binaria) {
    if (const uint8_t *p = bin_campo(c, Tipo::real, nombre, nlen, 8)) {
      uint64_t b = toma_le<uint64_t>(p);
      std::memcpy(valor, &b, sizeof b);
    }
    return;
  }
  Trozo v;
  if (!texto_valor(c, nombre, nlen, "double", &v)) return;
  uint64_t b;
  const char *detalle = nullptr;
  // b holds a result only when lee_double succeeds. On failure *valor keeps the 0 stored before
  // the field was read.
  if (!lee_double(v, &b, &detalle)) {
    falla_valor(c, __LINE__, nombre, "un double", v, detalle);
    return;
  }
  std::memcpy(valor, &b, sizeof b);
}

// Keeps NULL and the empty string apart. In binary, NULL is a count of kNulo with no data and ""
// is a count of 0; in text, NULL is the bare word nulo. "sol" is stored as a count of 3 and its
// three bytes, without a terminator. Reading creates a new string and replaces *valor without
// releasing what it pointed to.
void quibsave_cadena(quibsave *c, const char *nombre, char **valor) {
  if (nombre != nullptr && valor != nullptr && c != nullptr && !c->error &&
      c->codificacion == Codificacion::binaria) {
    if (!c->lectura) {
      const char *s = *valor;
      if (s != nullptr) {
        size_t n = std::strlen(s);
        // A length equal to kNulo would read back as NULL, so lengths from there on are left to
        // the ordinary path, which reports them. A NULL string also goes that way.
        uint8_t *d = n < kNulo ? bin_abre_directo(c, Tipo::cadena, nombre, 4 + n) : nullptr;
        if (d != nullptr) {
          pon_le<uint32_t>(d, static_cast<uint32_t>(n));
          if (n != 0) std::memcpy(d + 4, s, n);
          return;
        }
      }
    } else {
      const uint8_t *antes = c->pos;
      uint32_t n = 0;
      if (const uint8_t *p = bin_contado_directo(c, Tipo::cadena, nombre, 1, &n)) {
        if (std::memchr(p, 0, n) == nullptr) {
          // The n bytes hold no NUL: the copy is exactly them.
          *valor = cad_subcadena_inicial(reinterpret_cast<const char *>(p), n);
          return;
        }
        // A NUL inside the data would cut the C string short. The position is put back so that the
        // ordinary path meets the same field again and reports it.
        c->pos = antes;
      }
    }
  }
  size_t nlen = 0;
  if (!prologo(c, nombre, valor, &nlen, __LINE__)) {
    if (lee_en(c, valor)) *valor = nullptr;
    return;
  }
  if (!c->lectura) {
    const char *s = *valor;
    if (c->codificacion == Codificacion::binaria) {
      size_t n = s != nullptr ? std::strlen(s) : 0;
      if (n >= kNulo) {
        falla(c, __LINE__, "fundix: campo '%s': cadena demasiado larga", nombre);
        return;
      }
      uint8_t *d = bin_abre(c, Tipo::cadena, nombre, nlen, 4 + n);
      if (d == nullptr) return;
      pon_le<uint32_t>(d, s != nullptr ? static_cast<uint32_t>(n) : kNulo);
      if (n != 0) std::memcpy(d + 4, s, n);
    } else {
      texto_abre(c, nombre, nlen);
      if (s == nullptr) {
        c->salida.anyade("nulo", 4);
      } else {
        texto_cadena(c->salida, s);
      }
      c->salida.anyade('\n');
    }
    return;
  }
  *valor = nullptr;
  if (c->codificacion == Codificacion::binaria) {
    uint32_t n = 0;
    const uint8_t *p = bin_contado(c, Tipo::cadena, nombre, nlen, 1, &n);
    // The two cases look alike to the caller, since *valor is NULL in both; c->error tells a
    // failed read from a stored NULL.
    if (p == nullptr || n == kNulo) return;
    if (std::memchr(p, 0, n) != nullptr) {
      falla(c, __LINE__, "fundix: campo '%s': la cadena contiene un caracter nulo", nombre);
      return;
    }
    char *r = cad_crea_vacia(n);
    if (n != 0) cad_concatena_n(&r, reinterpret_cast<const char *>(p), n);
    *valor = r;
    return;
  }
  Trozo v;
  if (!texto_valor(c, nombre, nlen, "cadena", &v)) return;
  // Compared by length first, because the value is a slice of the line and not a terminated
  // string.
  if (v.longitud() == 4 && std::memcmp(v.p, "nulo", 4) == 0) return;
  const char *error = nullptr;
  char *r = lee_cadena(v, &error);
  if (r == nullptr) {
    falla_valor(c, __LINE__, nombre, "una cadena", v, error);
    return;
  }
  *valor = r;
}

// Wide counterpart of quibsave_cadena, with the same treatment of NULL and empty. It has no direct
// path. Counts are in 16-bit units, not bytes, so a five-unit string is stored as a count of 5 and
// 10 bytes of data.
void quibsave_cadena_u(quibsave *c, const char *nombre, qb_wchar **valor) {
  size_t nlen = 0;
  if (!prologo(c, nombre, valor, &nlen, __LINE__)) {
    if (lee_en(c, valor)) *valor = nullptr;
    return;
  }
  if (!c->lectura) {
    const qb_wchar *s = *valor;
    if (c->codificacion == Codificacion::binaria) {
      size_t n = 0;
      if (s != nullptr) {
        while (s[n] != 0) ++n;
      }
      // The limit is half of kNulo because each unit takes two bytes: the byte length 2 * n stays
      // below kNulo, and so does the count.
      if (n >= kNulo / 2) {
        falla(c, __LINE__, "fundix: campo '%s': cadena demasiado larga", nombre);
        return;
      }
      uint8_t *d = bin_abre(c, Tipo::cadena_u, nombre, nlen, 4 + 2 * n);
      if (d == nullptr) return;
      pon_le<uint32_t>(d, s != nullptr ? static_cast<uint32_t>(n) : kNulo);
      for (size_t i = 0; i < n; ++i) pon_le<uint16_t>(d + 4 + 2 * i, static_cast<uint16_t>(s[i]));
    } else {
      texto_abre(c, nombre, nlen);
      if (s == nullptr) {
        c->salida.anyade("nulo", 4);
      } else {
        texto_cadena_u(c->salida, s);
      }
      c->salida.anyade('\n');
    }
    return;
  }
  *valor = nullptr;
  if (c->codificacion == Codificacion::binaria) {
    uint32_t n = 0;
    const uint8_t *p = bin_contado(c, Tipo::cadena_u, nombre, nlen, 2, &n);
    if (p == nullptr || n == kNulo) return;
    // The whole text is searched for a zero unit before any string is created, so a refusal has
    // nothing to release.
    for (uint32_t i = 0; i < n; ++i) {
      if (toma_le<uint16_t>(p + 2 * i) == 0) {
        falla(c, __LINE__, "fundix: campo '%s': la cadena contiene un caracter nulo", nombre);
        return;
      }
    }
    // Units are decoded into a small stack buffer and appended in batches. The inner loop advances
    // i, so the outer one has no step of its own: 600 units go as 256, 256 and 88.
    qb_wchar trozo[256];
    qb_wchar *r = widestr_copia_n(QB_W(""), 0);
    for (uint32_t i = 0; i < n;) {
      uint32_t k = 0;
      for (; k < 256 && i < n; ++k, ++i)
        trozo[k] = static_cast<qb_wchar>(toma_le<uint16_t>(p + 2 * i));
      widestr_concatena_n(&r, trozo, k);
    }
    *valor = r;
    return;
  }
  Trozo v;
  if (!texto_valor(c, nombre, nlen, "cadena_u", &v)) return;
  if (v.longitud() == 4 && std::memcmp(v.p, "nulo", 4) == 0) return;
  const char *error = nullptr;
  qb_wchar *r = lee_cadena_u(v, &error);
  if (r == nullptr) {
    falla_valor(c, __LINE__, nombre, "una cadena ancha", v, error);
    return;
  }
  *valor = r;
}

// An arbitrary block with its length; unlike strings, it may contain zero bytes. NULL and an empty
// block are not told apart: both are written with length 0 and read back as NULL and 0. A nonempty
// block read from binary comes from malloc and passes to the caller.
void quibsave_bytes(quibsave *c, const char *nombre, void **datos, uint32_t *longitud) {
  size_t nlen = 0;
  // The length pointer is outside prologo's checks and is dereferenced by everything below,
  // including the failure branch, so it is tested first.
  if (longitud == nullptr) {
    if (c != nullptr) {
      informa("(longitud) != NULL", __LINE__);
      c->error = true;
    }
    if (lee_en(c, datos)) *datos = nullptr;
    return;
  }
  if (!prologo(c, nombre, datos, &nlen, __LINE__)) {
    if (lee_en(c, datos)) *datos = nullptr, *longitud = 0;
    return;
  }
  if (!c->lectura) {
    if (!datos_validos(c, *datos, *longitud, __LINE__)) return;
    const uint8_t *d = static_cast<const uint8_t *>(*datos);
    if (c->codificacion == Codificacion::binaria) {
      uint8_t *o = bin_abre(c, Tipo::bytes, nombre, nlen, 4 + size_t{*longitud});
      if (o == nullptr) return;
      pon_le<uint32_t>(o, *longitud);
      if (*longitud != 0) std::memcpy(o + 4, d, *longitud);
    } else {
      texto_abre(c, nombre, nlen);
      texto_bytes(c->salida, d, *longitud);
      c->salida.anyade('\n');
    }
    return;
  }
  *datos = nullptr;
  *longitud = 0;
  if (c->codificacion == Codificacion::binaria) {
    uint32_t n = 0;
    const uint8_t *p = bin_contado(c, Tipo::bytes, nombre, nlen, 1, &n);
    if (p == nullptr || n == 0) return;
    // n is already known to fit in the bytes left of the record, so the allocation is bounded by
    // the input's own size.
    void *r = std::malloc(n);
    if (r == nullptr) {
      falla(c, __LINE__, "fundix: campo '%s': sin memoria para %" PRIu32 " bytes", nombre, n);
      return;
    }
    std::memcpy(r, p, n);
    *datos = r;
    *longitud = n;
    return;
  }
  Trozo v;
  if (!texto_valor(c, nombre, nlen, "bytes", &v)) return;
  const char *error = nullptr;
  if (!lee_bytes(v, datos, longitud, &error)) falla_valor(c, __LINE__, nombre, "bytes", v, error);
}

// Opens a sequence: the field carries the number of elements, the caller then registers each of
// them, and quibsave_fin_secuencia closes it. On reading, *num stays 0 unless the count is
// accepted, so a loop over it does not run after an error.
void quibsave_secuencia(quibsave *c, const char *nombre, uint32_t *num) {
  size_t nlen = 0;
  if (!prologo(c, nombre, num, &nlen, __LINE__)) {
    if (lee_en(c, num)) *num = 0;
    // The depth grows even when the call fails, because the caller will still make the matching
    // closing call. Without this, that call would be reported as having no open sequence.
    if (c != nullptr) ++c->profundidad;
    return;
  }
  if (!c->lectura) {
    size_t donde_nombre = 0;
    if (c->codificacion == Codificacion::binaria) {
      if (uint8_t *d = bin_abre(c, Tipo::secuencia, nombre, nlen, 4)) {
        pon_le<uint32_t>(d, *num);
        // Where the name starts in the output, kept as an offset because the buffer may move as it
        // grows. d points just after the name, so stepping back nlen bytes finds it.
        donde_nombre = static_cast<size_t>(d - nlen - c->salida.datos);
      }
    } else {
      texto_abre(c, nombre, nlen);
      // The same offset in text, counting back over the name and the three bytes that follow it.
      // With 20 bytes written and a 5-letter name it is 20 - 5 - 3 = 12.
      if (c->salida.longitud >= nlen + 3) donde_nombre = c->salida.longitud - nlen - 3;
      char b[16];
      // Three bytes are held back for the " {" and line break added next. The 13 that remain
      // exceed the 10 digits of the largest uint32.
      char *e = std::to_chars(b, b + sizeof b - 3, *num).ptr;
      std::memcpy(e, " {\n", 3);
      c->salida.anyade(b, static_cast<size_t>(e + 3 - b));
    }
    abre_nivel(c, donde_nombre, nlen, *num, 0);
    return;
  }
  *num = 0;
  uint32_t n = 0;
  if (c->codificacion == Codificacion::binaria) {
    size_t donde = offset(c);
    const uint8_t *p = bin_campo(c, Tipo::secuencia, nombre, nlen, 4);
    if (p == nullptr) {
      // The sequence was not found, so only the depth rises and no Nivel is added. The closing
      // call sees that the two disagree and does not take an outer level for this one.
      ++c->profundidad;
      return;
    }
    n = toma_le<uint32_t>(p);
    // Opened before the count is judged, so that a refused count still leaves a level for the
    // closing call to remove. The name lies two bytes into the field, after the tag and the
    // length.
    abre_nivel(c, donde + 2, nlen, n, donde);
    // Every element holds at least one byte: a longer count is not the
    // record's.
    size_t quedan = static_cast<size_t>(c->fin - c->pos);
    if (n > quedan) {
      falla(c, __LINE__,
            "fundix: byte %zu, campo '%s': la secuencia anuncia %" PRIu32
            " elementos y solo quedan %zu bytes",
            static_cast<size_t>(p - 2 - nlen - c->inicio), nombre, n, quedan);
      return;
    }
  } else {
    Trozo v;
    if (!texto_valor(c, nombre, nlen, "secuencia", &v)) {
      ++c->profundidad;
      return;
    }
    // The level opens with a count of 0 because the number has not been parsed yet; it is filled
    // in below once the line proves well formed.
    abre_nivel(c, static_cast<size_t>(c->ultimo_nombre - c->inicio), nlen, 0, c->linea);
    const char *p = reinterpret_cast<const char *>(v.p), *e = reinterpret_cast<const char *>(v.e);
    // The count: decimal digits (leading zeros allowed), blanks, "{".
    auto res = p != e && *p >= '0' && *p <= '9'
                   ? std::from_chars(p, e, n)
                   : std::from_chars_result{p, std::errc::invalid_argument};
    const char *q = res.ptr;
    while (q < e && (*q == ' ' || *q == '\t')) ++q;
    // The brace must be the last character of the value. "3 {" and "3{" are accepted; "3", "{" and
    // "3 { x" are not.
    if (res.ec != std::errc() || res.ptr == p || q + 1 != e || *q != '{') {
      bool rango = res.ec == std::errc::result_out_of_range;
      falla_valor(c, __LINE__, nombre, "una secuencia \"N {\"", v,
                  rango ? "cuenta fuera de rango" : nullptr);
      return;
    }
    // Writes the count only if the level just opened was really recorded, that is, if the list is
    // as long as the depth. Otherwise back() would be an outer sequence, or nothing.
    if (Nivel *nv = c->niveles.size() == c->profundidad ? &c->niveles.back() : nullptr) nv->num = n;
    uint32_t quedan = c->num_lineas - c->linea;
    // The text form of the limit on counts, measured in lines left instead of bytes. With 4 lines
    // left, an announced count of 5 is refused before the caller acts on it.
    if (n > quedan) {
      falla(c, __LINE__,
            "fundix: linea %" PRIu32 ", campo '%s': la secuencia anuncia %" PRIu32
            " elementos y solo quedan %" PRIu32 " lineas",
            c->linea, nombre, n, quedan);
      return;
    }
  }
  *num = n;
}

// Closes the innermost sequence: it undoes the depth and level first, then writes the end marker
// or checks that it comes next. Call it once for each quibsave_secuencia, even after an error.
void quibsave_fin_secuencia(quibsave *c) {
  if (c == nullptr) {
    informa("(c) != NULL", __LINE__);
    return;
  }
  if (c->profundidad == 0) {
    informa("fundix: quibsave_fin_secuencia sin secuencia abierta", __LINE__);
    c->error = true;
    return;
  }
  Nivel nivel;
  // Equal sizes mean that the top level belongs to this sequence. They differ when its opening
  // failed before a level was recorded, and then nothing is popped and the messages go without a
  // name.
  bool con_nivel = c->niveles.size() == c->profundidad;
  if (con_nivel) {
    nivel = c->niveles.back();
    c->niveles.pop_back();
  }
  --c->profundidad;
  // Placed after the bookkeeping on purpose: a context in error still unwinds its depth, so the
  // outer sequences close correctly.
  if (c->error) return;
  if (!c->lectura) {
    // The reader takes the count's elements, each of at least one field:
    // a count that cannot be the fields' is refused here, not there.
    if (con_nivel && (nivel.campos < nivel.num || (nivel.num == 0 && nivel.campos != 0))) {
      // With 3 announced, 2 fields are refused while 3 or 6 pass, since an element may have
      // several fields. With 0 announced, a single field is too many.
      char visto[300];
      nombre_nivel(c, nivel, visto);
      falla(c, __LINE__,
            "fundix: secuencia '%s': anuncia %" PRIu32 " elementos y se registraron %" PRIu32
            " campos en ella (cada elemento registra al menos un campo; ninguno si son 0)",
            visto, nivel.num, nivel.campos);
      return;
    }
    if (c->codificacion == Codificacion::binaria) {
      // In binary the end is this one tag byte, with no name or value, and it is not counted as a
      // field.
      if (uint8_t *d = hueco(c, 1)) *d = static_cast<uint8_t>(Tipo::fin_secuencia);
    } else {
      texto_cierre_secuencia(c);
    }
    return;
  }
  if (c->codificacion == Codificacion::texto) {
    texto_fin_secuencia(c, con_nivel ? &nivel : nullptr);
    return;
  }
  // Anything but the marker means the caller read fewer fields than the sequence holds, or that
  // the record stops early. The position does not move in that case.
  if (c->pos == c->fin || *c->pos != static_cast<uint8_t>(Tipo::fin_secuencia)) {
    char visto[300] = "el final de los campos";
    // The next field's name is quoted only if its header and the full name lie within the record;
    // otherwise it is described as cut.
    if (c->pos != c->fin && c->fin - c->pos >= 2 && c->fin - c->pos - 2 >= c->pos[1]) {
      std::snprintf(visto, sizeof visto, "el campo '");
      // The prefix just printed is 10 characters long, so the name is written over its terminator
      // and the closing quote is added after it.
      describe(visto + 10, c->pos + 2, c->pos[1]);
      std::strcat(visto, "'");
    } else if (c->pos != c->fin) {
      std::snprintf(visto, sizeof visto, "un campo cortado");
    }
    if (con_nivel) {
      char nombre_secuencia[300];
      nombre_nivel(c, nivel, nombre_secuencia);
      falla(c, __LINE__,
            "fundix: byte %zu, campo '%s': la secuencia anuncia %" PRIu32
            " elementos y no acaba tras ellos: se esperaba su fin en el byte %zu y hay %s",
            nivel.donde, nombre_secuencia, nivel.num, offset(c), visto);
    } else {
      falla(c, __LINE__, "fundix: byte %zu: se esperaba el fin de una secuencia y hay %s",
            offset(c), visto);
    }
    return;
  }
  // Steps over the marker, leaving the next read at the field that follows the sequence.
  ++c->pos;
}

// The elements are written and read as raw 64-bit patterns in binary, so NaN payloads are kept.
void quibsave_array_double(quibsave *c, const char *nombre, double **valores, uint32_t *num) {
  array(c, Tipo::array_double, nombre, valores, num);
}

void quibsave_array_int32(quibsave *c, const char *nombre, int32_t **valores, uint32_t *num) {
  array(c, Tipo::array_int32, nombre, valores, num);
}

}  // extern "C"
