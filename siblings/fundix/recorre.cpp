// recorre.cpp - walking a reading context's record without its calls
// (quibsave_recorre).  Binary: the kind and name of each field are taken
// from its own bytes and the field is then read by the field function of
// that kind, so that every value check is the reader's.  Editable text: the
// lines give names and nesting; a value, whose kind only a call can give,
// is checked to be a value of some kind by the text codec's own parsers.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "fundix_campos.h"
#include "fundix_texto.h"
#include "nombre_campo.h"

namespace fundix {

namespace {

// A sequence the walk opened: its count, the fields met directly inside,
// its name and where it is.
struct Abierta {
  uint32_t num;
  uint32_t campos = 0;
  char nombre[256];
  size_t donde;
};

struct Recorrido {
  quibsave *c;
  quibsave_visitante visitante;
  void *extra;
  std::vector<Abierta> abiertas;
  bool parado = false;  // the visitor stopped the walk

  // Gives campo to the visitor; false when the walk must end.
  bool da(quibsave_campo &campo) {
    if (c->error) return false;
    campo.profundidad = static_cast<uint32_t>(abiertas.size());
    if (visitante(&campo, extra) != 1) {
      parado = true;
      c->error = true;  // stopped by the visitor: no report
      return false;
    }
    return true;
  }

  // A field met directly inside the innermost sequence the walk opened.
  void cuenta() {
    if (!abiertas.empty()) ++abiertas.back().campos;
  }

  // The start of a sequence just read (its count n): the visitor sees it,
  // and a count of 0 must end at once.
  bool abre(const char *nombre, uint32_t n, size_t donde) {
    quibsave_campo campo{};
    campo.tipo = QUIBSAVE_SECUENCIA;
    campo.posicion = static_cast<uint32_t>(donde);
    campo.num = n;
    campo.nombre = nombre;
    // The sequence's start lies at the depth around it.
    if (!da(campo)) {
      quibsave_fin_secuencia(c);
      return false;
    }
    Abierta a{};
    a.num = n;
    std::snprintf(a.nombre, sizeof a.nombre, "%s", nombre);
    a.donde = donde;
    try {
      abiertas.push_back(a);
    } catch (...) {
      quibsave_fin_secuencia(c);
      falla(c, __LINE__, "fundix: %s para una secuencia", zundra_comprueba::kMemoriaAgotada);
      return false;
    }
    // A count of 0 makes the reader look for the end at once.
    return n != 0 || cierra(donde);
  }

  // The end of the innermost sequence, met at posicion (a byte offset or
  // a line); it must hold at least one field per element.
  bool cierra(size_t posicion) {
    const Abierta a = abiertas.back();
    const bool binaria = c->codificacion == Codificacion::binaria;
    if (a.campos < a.num) {
      falla(c, __LINE__,
            "fundix: %s %zu, campo '%s': la secuencia anuncia %" PRIu32
            " elementos y acaba antes, en %s %zu, tras %" PRIu32 " campos",
            binaria ? "byte" : "linea", a.donde, a.nombre, a.num, binaria ? "el byte" : "la linea",
            posicion, a.campos);
      return false;
    }
    size_t byte = offset(c);
    quibsave_fin_secuencia(c);
    abiertas.pop_back();
    if (c->error) return false;
    quibsave_campo campo{};
    campo.tipo = QUIBSAVE_FIN_SECUENCIA;
    // Where the end is: its byte, or the line of the "}" just read.
    campo.posicion = static_cast<uint32_t>(binaria ? byte : c->linea);
    campo.num = a.num;
    campo.nombre = a.nombre;
    return da(campo);
  }

  // Closes, in the context, the sequences left open by an error.
  void cierra_abiertas() {
    for (; !abiertas.empty(); abiertas.pop_back()) quibsave_fin_secuencia(c);
  }
};

// ---- binary ------------------------------------------------------------

// Reads the field of kind t named nombre with its field function and gives
// it to the visitor.
bool bin_campo_visto(Recorrido &r, uint8_t t, const char *nombre, size_t donde) {
  quibsave *c = r.c;
  quibsave_campo campo{};
  campo.tipo = t;
  campo.posicion = static_cast<uint32_t>(donde);
  campo.nombre = nombre;
  auto entero = [&](auto f, auto v) {
    f(c, nombre, &v);
    campo.bits = static_cast<uint64_t>(v);  // signed kinds sign-extend
  };
  // A counted value (a block, an array) read into malloc'ed memory: given
  // to the visitor, then freed.
  auto contado = [&](auto f, auto *d) {
    f(c, nombre, &d, &campo.num);
    campo.datos = d;
    bool sigue = !c->error && r.da(campo);
    std::free(d);
    return sigue;
  };
  switch (static_cast<Tipo>(t)) {
    case Tipo::int8:
      entero(quibsave_int8, int8_t{});
      break;
    case Tipo::int16:
      entero(quibsave_int16, int16_t{});
      break;
    case Tipo::int32:
      entero(quibsave_int32, int32_t{});
      break;
    case Tipo::int64:
      entero(quibsave_int64, int64_t{});
      break;
    case Tipo::uint8:
      entero(quibsave_uint8, uint8_t{});
      break;
    case Tipo::uint16:
      entero(quibsave_uint16, uint16_t{});
      break;
    case Tipo::uint32:
      entero(quibsave_uint32, uint32_t{});
      break;
    case Tipo::uint64:
      entero(quibsave_uint64, uint64_t{});
      break;
    case Tipo::logico:
      entero(quibsave_logico, qb_logico{});
      break;
    case Tipo::real: {
      // Read as its bits: a double never passes through an x87 register.
      double d;
      quibsave_double(c, nombre, &d);
      std::memcpy(&campo.bits, &d, sizeof d);
      break;
    }
    case Tipo::cadena: {
      char *s = nullptr;
      quibsave_cadena(c, nombre, &s);
      campo.datos = s;
      campo.num = s != nullptr ? static_cast<uint32_t>(std::strlen(s)) : 0;
      bool sigue = !c->error && r.da(campo);
      quibstr_destruye_opcional(&s);
      return sigue;
    }
    case Tipo::cadena_u: {
      qb_wchar *s = nullptr;
      quibsave_cadena_u(c, nombre, &s);
      campo.datos = s;
      uint32_t n = 0;
      while (s != nullptr && s[n] != 0) ++n;
      campo.num = n;
      bool sigue = !c->error && r.da(campo);
      if (s != nullptr) widestr_nousar_destruye(&s, kUbicacion, __LINE__);
      return sigue;
    }
    case Tipo::bytes:
      return contado(quibsave_bytes, static_cast<void *>(nullptr));
    case Tipo::array_double:
      return contado(quibsave_array_double, static_cast<double *>(nullptr));
    case Tipo::array_int32:
      return contado(quibsave_array_int32, static_cast<int32_t *>(nullptr));
    case Tipo::secuencia: {
      uint32_t n = 0;
      quibsave_secuencia(c, nombre, &n);
      if (c->error) {
        quibsave_fin_secuencia(c);
        return false;
      }
      return r.abre(nombre, n, donde);
    }
    case Tipo::fin_secuencia:
      break;  // not a field: the caller deals with it
  }
  return !c->error && r.da(campo);
}

bool bin_recorre(Recorrido &r) {
  quibsave *c = r.c;
  while (!c->error) {
    size_t donde = offset(c);
    const uint8_t *p = c->pos;
    size_t quedan = static_cast<size_t>(c->fin - p);
    if (quedan == 0) {
      if (r.abiertas.empty()) return true;
      const Abierta &a = r.abiertas.back();
      falla(c, __LINE__,
            "fundix: byte %zu, campo '%s': la secuencia no acaba: falta su fin al final de los "
            "campos, en el byte %zu",
            a.donde, a.nombre, donde);
      return false;
    }
    if (p[0] == static_cast<uint8_t>(Tipo::fin_secuencia)) {
      if (!r.abiertas.empty()) {
        if (!r.cierra(donde)) return false;
        continue;
      }
      // The end of a sequence the caller opened ends the walk.
      if (c->profundidad != 0) return true;
      falla(c, __LINE__, "fundix: byte %zu: fin de secuencia sin secuencia abierta", donde);
      return false;
    }
    if (p[0] == 0 || p[0] > static_cast<uint8_t>(Tipo::array_int32)) {
      falla(c, __LINE__, "fundix: byte %zu: tipo de campo desconocido (%u)", donde, p[0]);
      return false;
    }
    if (quedan < 2 || quedan - 2 < p[1]) {
      falla(c, __LINE__, "fundix: byte %zu: campo cortado por el final de los campos", donde);
      return false;
    }
    char nombre[256];
    std::memcpy(nombre, p + 2, p[1]);
    nombre[p[1]] = '\0';
    if (p[1] == 0 || longitud_nombre(nombre) != p[1]) {
      char visto[300];
      describe(visto, p + 2, p[1]);
      falla(c, __LINE__, "fundix: byte %zu: nombre de campo no valido: '%s'", donde, visto);
      return false;
    }
    r.cuenta();
    if (!bin_campo_visto(r, p[0], nombre, donde)) return false;
  }
  return false;
}

// ---- editable text -----------------------------------------------------

bool es(Trozo t, const char *s) {
  size_t n = std::strlen(s);
  return t.longitud() == n && std::memcmp(t.p, s, n) == 0;
}

// Whether v is a value of at least one kind.
bool valor_de_algun_tipo(Trozo v) {
  const char *detalle = nullptr;
  int64_t i;
  uint64_t u, b;
  if (es(v, "cierto") || es(v, "falso") || es(v, "nulo")) return true;
  if (lee_entero(v, &i, &detalle) || lee_entero(v, &u, &detalle)) return true;
  if (lee_double(v, &b, &detalle)) return true;
  if (v.longitud() >= 1 && (v.p[0] == '"' || (v.p[0] == 'u' && v.longitud() >= 2))) {
    const char *error = nullptr;
    if (v.p[0] == '"') {
      char *s = lee_cadena<char>(v, &error);
      bool ok = s != nullptr;
      quibstr_destruye_opcional(&s);
      return ok;
    }
    qb_wchar *s = lee_cadena<qb_wchar>(v, &error);
    bool ok = s != nullptr;
    if (s != nullptr) widestr_nousar_destruye(&s, kUbicacion, __LINE__);
    return ok;
  }
  if (v.longitud() >= 1 && v.p[0] == 'x') {
    void *d = nullptr;
    uint32_t n = 0;
    const char *error = nullptr;
    bool ok = lee_bytes(v, &d, &n, &error);
    std::free(d);
    return ok;
  }
  bool vacia = false;
  const char *error = nullptr;
  if (!es_lista(v, &vacia, &error)) return false;
  if (vacia) return true;
  // A list of doubles, or of 32-bit integers.
  bool reales = true, enteros = true;
  Trozo resto = interior_lista(v), e;
  for (bool mas = true; mas && (reales || enteros);) {
    if (!siguiente_elemento(&resto, &e, &mas)) return false;
    int32_t k;
    reales = reales && lee_double(e, &b, &detalle);
    enteros = enteros && lee_entero(e, &k, &detalle);
  }
  return reales || enteros;
}

bool texto_recorre(Recorrido &r) {
  quibsave *c = r.c;
  while (!c->error) {
    // The next line is looked at, then read again by the call it asks for.
    const uint8_t *pos = c->pos;
    uint32_t linea = c->linea;
    Trozo l;
    if (!texto_linea(c, &l)) {
      if (r.abiertas.empty()) return true;
      const Abierta &a = r.abiertas.back();
      falla(c, __LINE__,
            "fundix: linea %zu, campo '%s': la secuencia no acaba: falta su '}' al final del "
            "texto, tras la linea %" PRIu32,
            a.donde, a.nombre, c->linea);
      return false;
    }
    size_t donde = c->linea;
    c->pos = pos;
    c->linea = linea;
    if (es(l, "}")) {
      if (!r.abiertas.empty()) {
        if (!r.cierra(donde)) return false;
        continue;
      }
      if (c->profundidad != 0) return true;  // the caller's sequence ends here
      falla(c, __LINE__, "fundix: linea %zu: '}' sin secuencia abierta", donde);
      return false;
    }
    char visto[300];
    const void *igual = std::memchr(l.p, '=', l.longitud());
    if (igual == nullptr) {
      describe(visto, l.p, l.longitud());
      falla(c, __LINE__, "fundix: linea %zu: se esperaba un campo (nombre = valor) y hay \"%s\"",
            donde, visto);
      return false;
    }
    Trozo n{l.p, static_cast<const uint8_t *>(igual)};
    while (n.e > n.p && (n.e[-1] == ' ' || n.e[-1] == '\t' || n.e[-1] == '\r')) --n.e;
    char nombre[256];
    size_t nlen = n.longitud();
    if (nlen <= 255) {
      std::memcpy(nombre, n.p, nlen);
      nombre[nlen] = '\0';
    }
    if (nlen == 0 || nlen > 255 || longitud_nombre(nombre) != nlen) {
      describe(visto, n.p, nlen);
      falla(c, __LINE__, "fundix: linea %zu: nombre de campo no valido: '%s'", donde, visto);
      return false;
    }
    r.cuenta();
    if (l.e[-1] == '{') {
      uint32_t num = 0;
      quibsave_secuencia(c, nombre, &num);
      if (c->error) {
        quibsave_fin_secuencia(c);
        return false;
      }
      if (!r.abre(nombre, num, donde)) return false;
      continue;
    }
    Trozo v;
    if (!texto_valor(c, nombre, nlen, "valor", &v)) return false;
    if (!valor_de_algun_tipo(v)) {
      falla_valor(c, __LINE__, nombre, "un valor de algun tipo", v, nullptr);
      return false;
    }
    // The visitor gets the value's text NUL-terminated.
    std::string texto;
    try {
      texto.assign(reinterpret_cast<const char *>(v.p), v.longitud());
    } catch (...) {
      falla(c, __LINE__, "fundix: linea %zu, campo '%s': %s para su valor", donde, nombre,
            zundra_comprueba::kMemoriaAgotada);
      return false;
    }
    quibsave_campo campo{};
    campo.tipo = QUIBSAVE_SIN_TIPO;
    campo.posicion = static_cast<uint32_t>(donde);
    campo.num = static_cast<uint32_t>(texto.size());
    campo.nombre = nombre;
    campo.datos = texto.c_str();
    if (!r.da(campo)) return false;
  }
  return false;
}

}  // namespace

}  // namespace fundix

using namespace fundix;

extern "C" {

qb_logico quibsave_recorre(quibsave *contexto, quibsave_visitante visitante, void *extra) {
  if (!ZUNDRA_NO_NULO(kUbicacion, contexto) || !ZUNDRA_NO_NULO(kUbicacion, visitante)) {
    return FALSO;
  }
  if (!contexto->lectura) {
    zundra_comprueba::informa("fundix: quibsave_recorre sobre un contexto de escritura", kUbicacion,
                              __LINE__);
    contexto->error = true;
    return FALSO;
  }
  if (contexto->error) return FALSO;
  Recorrido r{contexto, visitante, extra, {}};
  bool ok = contexto->codificacion == Codificacion::binaria ? bin_recorre(r) : texto_recorre(r);
  r.cierra_abiertas();
  return ok && !contexto->error ? CIERTO : FALSO;
}

}  // extern "C"
