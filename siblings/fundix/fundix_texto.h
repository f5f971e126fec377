// fundix_texto.h - the pieces of the editable text encoding that the
// field functions use: writing lines and values, taking lines and parsing
// values with messages that name the line and the field.
#ifndef FUNDIX_TEXTO_H
#define FUNDIX_TEXTO_H

#include <charconv>
#include <type_traits>

#include "fundix_interno.h"

namespace fundix {

// A piece of the input: bytes p..e.
struct Trozo {
  const uint8_t *p = nullptr;
  const uint8_t *e = nullptr;
  size_t longitud() const { return static_cast<size_t>(e - p); }
};

// Writing: the start of a field line (indentation, name, " = "), and the
// closing "}" line of a sequence at the current depth.
void texto_abre(quibsave *c, const char *nombre, size_t nlen);
void texto_cierre_secuencia(quibsave *c);

// Reading: the next line that is neither blank nor a comment, trimmed of
// blanks (space, tab, CR); false at the end of the text.
bool texto_linea(quibsave *c, Trozo *linea);
// The trimmed value of the next field line, which must be named nombre;
// false (the context in error, reported) otherwise.  tipo names the kind
// in the message of a missing field.
bool texto_valor(quibsave *c, const char *nombre, size_t nlen, const char *tipo, Trozo *valor);
// The "}" that ends a sequence (n: the sequence, for the message when it
// does not end there); false (in error) otherwise.
bool texto_fin_secuencia(quibsave *c, const Nivel *n);
// Reports a value that is not of the kind expected.
void falla_valor(quibsave *c, int linea_fuente, const char *nombre, const char *tipo, Trozo v,
                 const char *detalle);

// Values.  Doubles move as their bits (a double is never loaded into a
// floating-point register where NaNs could change: x87 quiets a
// signalling NaN).
void texto_double(Buffer &b, const double *v);
// n doubles separated by ", ".
void texto_doubles(Buffer &b, const double *v, size_t n);
// false for a value that is not a double; *detalle then says why when
// there is more to say ("fuera de rango").
bool lee_double(Trozo v, uint64_t *bits, const char **detalle);
void texto_cadena(Buffer &b, const char *s);
void texto_cadena_u(Buffer &b, const qb_wchar *s);
void texto_bytes(Buffer &b, const uint8_t *d, size_t n);
// An owned string of unit U (char: "...", qb_wchar: u"...") parsed from
// a quoted value; nullptr and a message when the value is not one.
// "nulo" is dealt with by the caller.
template <typename U>
U *lee_cadena(Trozo v, const char **error);
// An integer of the text encoding: an optional '-', then decimal digits
// (leading zeros allowed); its value must lie in T's range, so "-0" is 0
// for every kind and "-1" is out of range for an unsigned one.
template <typename T>
inline bool lee_entero(Trozo v, T *r, const char **detalle) {
  const char *p = reinterpret_cast<const char *>(v.p), *e = reinterpret_cast<const char *>(v.e);
  bool negativo = p != e && *p == '-';
  const char *cifras = negativo ? p + 1 : p;
  if (cifras == e || *cifras < '0' || *cifras > '9') return false;
  if constexpr (std::is_unsigned_v<T>) {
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
  if (res.ec == std::errc::result_out_of_range) {
    const char *q = cifras;
    while (q < e && *q >= '0' && *q <= '9') ++q;
    if (q == e) *detalle = "fuera de rango";
    return false;
  }
  return res.ec == std::errc() && res.ptr == e;
}

// A block parsed from x"..." (malloc'ed; NULL when empty).
bool lee_bytes(Trozo v, void **datos, uint32_t *longitud, const char **error);
// Lists "[a, b, c]": whether v is one (and *vacia for "[]" with blanks),
// the inside of the brackets, and each element in turn (false when empty;
// *mas says whether a comma, and so another element, follows it).
bool es_lista(Trozo v, bool *vacia, const char **error);
Trozo interior_lista(Trozo v);
bool siguiente_elemento(Trozo *resto, Trozo *elemento, bool *mas);

}  // namespace fundix

#endif
