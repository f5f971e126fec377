// quibstr.cpp - owned narrow strings: copies, appends, comparisons,
// formatting and splitting (the storage is in almacen.h).
#include "quibstr.h"

#include <cstdarg>
#include <cstdio>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "almacen.h"
#include "lee_en_bloques.h"

namespace quibstr {

namespace {

// The header of the array that quibstr_lista_de_subcadenas hands out; it
// keeps the number of pieces so that a wrong count given back is caught.
struct CabeceraLista {
  uint32_t magia;  // kMagiaLista
  uint32_t num;    // pieces in the array
  uint64_t reservado;
};
static_assert(sizeof(CabeceraLista) == 16, "the pointers stay aligned");

inline CabeceraLista *cabecera_lista(char **lista) {
  return reinterpret_cast<CabeceraLista *>(reinterpret_cast<char *>(lista) - sizeof(CabeceraLista));
}

inline unsigned char minuscula(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// True when *cadena holds an owned narrow string; reports otherwise.
bool variable_valida(char **cadena, int linea) {
  if (!ZUNDRA_NO_NULO_EN(kUbicacion, cadena, linea) ||
      !ZUNDRA_NO_NULO_EN(kUbicacion, *cadena, linea)) {
    return false;
  }
  if (!es_propia(*cadena))
    return zundra_comprueba::informa("cadena propia de quibstr", kUbicacion, linea);
  return true;
}

// Appends for cad_concatena and cad_concatena_n; a NULL *cadena starts a
// new string.
void concatena(char **cadena, const char *texto, uint32_t n, int linea) {
  if (!ZUNDRA_NO_NULO_EN(kUbicacion, cadena, linea)) return;
  if (*cadena == nullptr) {
    *cadena = crea(texto, n, n);
    return;
  }
  if (!es_propia(*cadena)) {
    zundra_comprueba::informa("cadena propia de quibstr", kUbicacion, linea);
    return;
  }
  anyade(cadena, texto, n);
}

// What copia_midiendo gives when the text did not fit.
constexpr size_t kNoCabe = SIZE_MAX;

// Copies the NUL-terminated texto, its NUL included, to destino while it
// measures it, so that an append reads the text once; destino has room
// for hueco bytes.  Gives the text's length, or kNoCabe when it does not
// fit (the room then holds some of it).  Blocks of the text are read whole
// but never across a page boundary past its NUL, so no read can fault;
// the sanitizers are told that those bytes past the NUL are read on
// purpose.  Room past the NUL may be overwritten.
ZUNDRA_LEE_EN_BLOQUES
size_t copia_midiendo(char *destino, const char *texto, size_t hueco) {
  constexpr size_t kPagina = 4096;
  size_t i = 0;
#if defined(__SSE2__)
  constexpr size_t kBloque = 16;
  const __m128i cero = _mm_setzero_si128();
#else
  constexpr size_t kBloque = 8;
  constexpr uint64_t uno = 0x0101010101010101ull, alto = 0x8080808080808080ull;
#endif
  while (hueco - i >= kBloque) {
    const size_t en_pagina = kPagina - (reinterpret_cast<uintptr_t>(texto + i) & (kPagina - 1));
    if (en_pagina < kBloque) {
      // Up to the page boundary one byte at a time.
      for (size_t fin = i + en_pagina; i < fin; ++i) {
        if ((destino[i] = texto[i]) == '\0') return i;
      }
      continue;
    }
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(texto + i));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(destino + i), v);
    const unsigned ceros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cero)));
    if (ceros != 0) return i + static_cast<size_t>(__builtin_ctz(ceros));
#else
    uint64_t x;
    std::memcpy(&x, texto + i, sizeof x);
    std::memcpy(destino + i, &x, sizeof x);
    if (((x - uno) & ~x & alto) != 0) {
      while (texto[i] != '\0') ++i;
      return i;
    }
#endif
    i += kBloque;
  }
  for (; i < hueco; ++i) {
    if ((destino[i] = texto[i]) == '\0') return i;
  }
  return kNoCabe;
}

// cad_concatena, every case but the short text of concatena_corto: a
// text that fits the room of an owned string and lies outside it is copied
// as it is measured; every other case goes through concatena.
#if defined(__clang__) || defined(__GNUC__)
__attribute__((noinline))
#endif
void concatena_texto(char **variable, const char *texto) {
  char *s = variable != nullptr ? *variable : nullptr;
  if (s != nullptr && es_propia(s)) {
    const uint32_t lon = longitud_propia(s);
    Cabecera *h = cabecera(s);
    const uintptr_t t = reinterpret_cast<uintptr_t>(texto);
    const uintptr_t inicio = reinterpret_cast<uintptr_t>(s);
    if (t < inicio || t > inicio + h->capacidad) {
      // The room, the NUL's place included.
      const size_t hueco = static_cast<size_t>(h->capacidad - lon) + 1;
      const size_t n = copia_midiendo(s + lon, texto, hueco);
      if (n != kNoCabe) {
        h->longitud = lon + static_cast<uint32_t>(n);
        return;
      }
      // Too long for the room: measured from where the copy stopped.
      s[lon] = '\0';
      const size_t total = hueco + std::strlen(texto + hueco);
      anyade(variable, texto,
             total > kMaxUnidades ? kMaxUnidades + 1u : static_cast<uint32_t>(total));
      return;
    }
  }
  concatena(variable, texto, longitud(texto), __LINE__);
}

// cad_concatena's common case, kept free of calls: a text of fewer than
// 16 bytes, read as one block that stays within its page, into an owned
// string with 16 bytes of room, the text lying outside it.  False, with
// nothing changed, in every other case.
#if defined(__SSE2__)
ZUNDRA_LEE_EN_BLOQUES
inline bool concatena_corto(char *s, const char *texto) {
  if (!es_propia(s)) return false;
  Cabecera *h = cabecera(s);
  const uint32_t lon = h->longitud;
  const uintptr_t t = reinterpret_cast<uintptr_t>(texto);
  const uintptr_t inicio = reinterpret_cast<uintptr_t>(s);
  if (s[lon] != '\0' || h->capacidad - lon < 16 || (t & 4095) > 4096 - 16 ||
      (t >= inicio && t <= inicio + h->capacidad)) {
    return false;
  }
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(texto));
  const unsigned ceros =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
  if (ceros == 0) return false;
  _mm_storeu_si128(reinterpret_cast<__m128i *>(s + lon), v);
  const uint32_t total = lon + static_cast<uint32_t>(__builtin_ctz(ceros));
  // The NUL once more on its own: the next append's look at it is then
  // served by a store of its own size, which the processor forwards at
  // once, rather than from inside the block.
  s[total] = '\0';
  h->longitud = total;
  return true;
}
#else
inline bool concatena_corto(char *, const char *) {
  return false;
}
#endif

// The first occurrence of the ls bytes of sep in [p, fin), or NULL.  The
// text's end is known, so each search stops at the next match: a split
// stays linear in the text for short separators.
const char *busca(const char *p, const char *fin, const char *sep, size_t ls) {
  while (static_cast<size_t>(fin - p) >= ls) {
    const char *q =
        static_cast<const char *>(std::memchr(p, sep[0], static_cast<size_t>(fin - p) - ls + 1));
    if (q == nullptr) return nullptr;
    if (ls == 1 || std::memcmp(q + 1, sep + 1, ls - 1) == 0) return q;
    p = q + 1;
  }
  return nullptr;
}

// The number of bytes c in [p, fin): sixteen at a time where the
// processor can, each match taking one from a byte counter that is summed
// before it can wrap.
uint64_t cuenta_byte(const char *p, const char *fin, char c) {
  uint64_t num = 0;
#if defined(__SSE2__)
  const __m128i buscado = _mm_set1_epi8(c), cero = _mm_setzero_si128();
  while (fin - p >= 16) {
    __m128i cuenta = cero;
    for (int k = 0; k < 255 && fin - p >= 16; ++k, p += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
      cuenta = _mm_sub_epi8(cuenta, _mm_cmpeq_epi8(v, buscado));
    }
    const __m128i sumas = _mm_sad_epu8(cuenta, cero);
    num += static_cast<uint64_t>(_mm_cvtsi128_si32(sumas)) +
           static_cast<uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(sumas, 8)));
  }
#endif
  for (; p < fin; ++p) num += *p == c;
  return num;
}

void libera_piezas(char **piezas, uint32_t num) {
  for (uint32_t i = 0; i < num; ++i) {
    if (piezas[i] != nullptr) destruye(&piezas[i], kUbicacion, __LINE__);
  }
  CabeceraLista *h = cabecera_lista(piezas);
  h->magia = kMagiaLiberada;
  std::free(h);
}

}  // namespace
}  // namespace quibstr

using namespace quibstr;

extern "C" {

char *cad_copia_cadena(const char *texto) {
  if (!ZUNDRA_NO_NULO(kUbicacion, texto)) return crea("", 0, 0);
  uint32_t n = longitud(texto);
  return crea(texto, n, n);
}

void cad_concatena(char **cadena, const char *texto) {
  if (texto != nullptr && cadena != nullptr && *cadena != nullptr &&
      concatena_corto(*cadena, texto)) {
    return;
  }
  if (!ZUNDRA_NO_NULO(kUbicacion, texto)) return;
  concatena_texto(cadena, texto);
}

char *cad_crea_vacia(uint32_t capacidad) {
  return crea("", 0, capacidad);
}

char *cad_reserva_hueco(char **cadena, uint32_t hueco) {
  if (!ZUNDRA_NO_NULO(kUbicacion, cadena)) return nullptr;
  if (*cadena != nullptr && !es_propia(*cadena)) {
    zundra_comprueba::informa("cadena propia de quibstr", kUbicacion, __LINE__);
    return nullptr;
  }
  const uint32_t lon = *cadena != nullptr ? longitud_propia(*cadena) : 0;
  if (hueco > kMaxUnidades - lon) {
    ZUNDRA_INFORMA(kUbicacion, "longitud de la cadena <= maxima");
    return nullptr;
  }
  if (*cadena == nullptr) return *cadena = crea("", 0, hueco);
  const char *ninguno = nullptr;  // no text of the caller's to follow
  if (lon + hueco > cabecera(*cadena)->capacidad && !crece(cadena, lon + hueco, &ninguno)) {
    ZUNDRA_SIN_MEMORIA(kUbicacion, "la cadena");
    return nullptr;
  }
  return *cadena + lon;
}

qb_logico cad_fija_longitud_tras_escribir(char *cadena, uint32_t longitud) {
  if (!ZUNDRA_NO_NULO(kUbicacion, cadena)) return FALSO;
  if (!es_propia(cadena)) {
    ZUNDRA_INFORMA(kUbicacion, "cadena propia de quibstr");
    return FALSO;
  }
  // Past the capacity the bytes were not the caller's to write: reported,
  // and the string keeps its length.
  Cabecera *h = cabecera(cadena);
  if (!ZUNDRA_COMPRUEBA_TEXTO(kUbicacion, longitud <= h->capacidad,
                              "longitud <= capacidad de la cadena")) {
    return FALSO;
  }
  cadena[longitud] = '\0';
  h->longitud = longitud;
  return CIERTO;
}

void cad_concatena_n(char **cadena, const char *texto, uint32_t num) {
  if (num > 0 && !ZUNDRA_NO_NULO(kUbicacion, texto)) return;
  concatena(cadena, texto, num > 0 ? longitud_hasta(texto, num) : 0, __LINE__);
}

char *cad_subcadena_inicial(const char *texto, uint32_t num) {
  if (!ZUNDRA_NO_NULO(kUbicacion, texto)) return crea("", 0, 0);
  uint32_t n = longitud_hasta(texto, num);
  return crea(texto, n, n);
}

qb_logico cad_es_subcadena_inicial(const char *texto, const char *inicio) {
  bool ok = ZUNDRA_NO_NULO(kUbicacion, texto);
  ok = ZUNDRA_NO_NULO(kUbicacion, inicio) && ok;
  if (!ok) return (inicio == nullptr || *inicio == '\0') ? CIERTO : FALSO;
  for (; *inicio != '\0'; ++texto, ++inicio) {
    if (*texto != *inicio) return FALSO;
  }
  return CIERTO;
}

qb_logico cad_es_subcadena_final(const char *texto, const char *final) {
  bool ok = ZUNDRA_NO_NULO(kUbicacion, texto);
  ok = ZUNDRA_NO_NULO(kUbicacion, final) && ok;
  if (!ok) return (final == nullptr || *final == '\0') ? CIERTO : FALSO;
  size_t lt = std::strlen(texto), lf = std::strlen(final);
  return (lf <= lt && std::memcmp(texto + lt - lf, final, lf) == 0) ? CIERTO : FALSO;
}

void cad_suprime_subcadena_final(char **cadena, const char *final) {
  if (!variable_valida(cadena, __LINE__) || !ZUNDRA_NO_NULO(kUbicacion, final)) return;
  char *s = *cadena;
  size_t lt = std::strlen(s), lf = std::strlen(final);
  if (lf <= lt && std::memcmp(s + lt - lf, final, lf) == 0) {
    s[lt - lf] = '\0';
    cabecera(s)->longitud = static_cast<uint32_t>(lt - lf);
  }
}

// The two texts a comparison takes: a NULL one is reported and compares
// as "".
static void dos_textos(const char *&a, const char *&b) {
  bool ok = ZUNDRA_NO_NULO(kUbicacion, a);
  ok = ZUNDRA_NO_NULO(kUbicacion, b) && ok;
  if (!ok) {
    a = a ? a : "";
    b = b ? b : "";
  }
}

qb_logico cad_cadenas_iguales(const char *a, const char *b) {
  dos_textos(a, b);
  return std::strcmp(a, b) == 0 ? CIERTO : FALSO;
}

qb_logico cad_cadenas_iguales_may_o_min(const char *a, const char *b) {
  dos_textos(a, b);
  const unsigned char *x = reinterpret_cast<const unsigned char *>(a);
  const unsigned char *y = reinterpret_cast<const unsigned char *>(b);
  for (; minuscula(*x) == minuscula(*y); ++x, ++y) {
    if (*x == '\0') return CIERTO;
  }
  return FALSO;
}

int cad_cadenas_compara(const char *a, const char *b) {
  dos_textos(a, b);
  const unsigned char *x = reinterpret_cast<const unsigned char *>(a);
  const unsigned char *y = reinterpret_cast<const unsigned char *>(b);
  int desempate = 0;  // the first plain byte difference, for a tie
  for (;; ++x, ++y) {
    unsigned char cx = minuscula(*x), cy = minuscula(*y);
    if (cx != cy) return cx < cy ? -1 : 1;
    if (desempate == 0 && *x != *y) desempate = *x < *y ? -1 : 1;
    if (*x == '\0') return desempate;
  }
}

void cad_convertir_a_mayusculas(char *texto) {
  if (!ZUNDRA_NO_NULO(kUbicacion, texto)) return;
  for (; *texto != '\0'; ++texto) {
    if (*texto >= 'a' && *texto <= 'z') *texto = static_cast<char>(*texto - 'a' + 'A');
  }
}

uint32_t cad_longitud_cadena(const char *texto) {
  if (!ZUNDRA_NO_NULO(kUbicacion, texto)) return 0;
  return longitud(texto);
}

char *nousar_formatea(const char *formato, ...) {
  if (!ZUNDRA_NO_NULO(kUbicacion, formato)) return crea("", 0, 0);
  va_list args, copia;
  va_start(args, formato);
  va_copy(copia, args);
  char local[256];
  int n = std::vsnprintf(local, sizeof local, formato, args);
  va_end(args);
  char *s = nullptr;
  if (n < 0 || static_cast<unsigned>(n) > kMaxUnidades) {
    ZUNDRA_INFORMA(kUbicacion, "formato aceptado por vsnprintf");
    s = crea("", 0, 0);
  } else if (static_cast<size_t>(n) < sizeof local) {
    // A %c of 0 puts a NUL in the text: the string ends there.
    s = crea(local, longitud_hasta(local, static_cast<uint32_t>(n)), 0);
  } else {
    s = crea("", 0, static_cast<uint32_t>(n));
    if (s != nullptr) {
      std::vsnprintf(s, static_cast<size_t>(n) + 1, formato, copia);
      cabecera(s)->longitud = longitud_hasta(s, static_cast<uint32_t>(n));
    }
  }
  va_end(copia);
  return s;
}

uint32_t quibstr_lista_de_subcadenas(const char *texto, const char *separador, char ***lista) {
  if (!ZUNDRA_NO_NULO(kUbicacion, lista)) return 0;
  *lista = nullptr;
  bool ok = ZUNDRA_NO_NULO(kUbicacion, texto);
  ok = ZUNDRA_NO_NULO(kUbicacion, separador) && ok;
  if (!ok) return 0;
  size_t ls = std::strlen(separador);
  if (ls == 0) {
    ZUNDRA_INFORMA(kUbicacion, "separador no vacio");
    return 0;
  }
  uint64_t num = 1;
  const char *final = texto + std::strlen(texto);
  if (ls == 1) {
    num += cuenta_byte(texto, final, separador[0]);
  } else {
    for (const char *p = busca(texto, final, separador, ls); p;
         p = busca(p + ls, final, separador, ls)) {
      ++num;
    }
  }
  uint64_t bytes = sizeof(CabeceraLista) + num * sizeof(char *);
  CabeceraLista *h = nullptr;
  if (num <= UINT32_MAX && bytes <= SIZE_MAX) {
    h = static_cast<CabeceraLista *>(std::malloc(static_cast<size_t>(bytes)));
  }
  if (h == nullptr) {
    ZUNDRA_SIN_MEMORIA(kUbicacion, "la lista");
    return 0;
  }
  h->magia = kMagiaLista;
  h->num = static_cast<uint32_t>(num);
  h->reservado = 0;
  char **piezas = reinterpret_cast<char **>(h + 1);
  const char *inicio = texto;
  for (uint32_t i = 0; i < h->num; ++i) {
    const char *fin = (i + 1 < h->num) ? busca(inicio, final, separador, ls) : final;
    uint32_t n = static_cast<uint32_t>(fin - inicio);
    piezas[i] = crea(inicio, n, n);
    if (piezas[i] == nullptr) {
      libera_piezas(piezas, i);
      return 0;
    }
    inicio = fin + ls;
  }
  *lista = piezas;
  return h->num;
}

void quibstr_destruyeListaCadenas(uint32_t num, char ***lista) {
  if (!ZUNDRA_NO_NULO(kUbicacion, lista)) return;
  char **piezas = *lista;
  if (piezas == nullptr) {
    if (num != 0) ZUNDRA_NO_NULO(kUbicacion, *lista);
    return;
  }
  CabeceraLista *h = cabecera_lista(piezas);
  if (h->magia != kMagiaLista) {
    ZUNDRA_INFORMA(kUbicacion, "lista propia de quibstr");
    return;
  }
  if (num != h->num) ZUNDRA_INFORMA(kUbicacion, "num == numero de subcadenas de la lista");
  libera_piezas(piezas, h->num);
  *lista = nullptr;
}

void quibstr_destruye(char **cadena) {
  if (!ZUNDRA_NO_NULO(kUbicacion, cadena) || !ZUNDRA_NO_NULO(kUbicacion, *cadena)) return;
  destruye(cadena, kUbicacion, __LINE__);
}

void quibstr_destruye_opcional(char **cadena) {
  if (!ZUNDRA_NO_NULO(kUbicacion, cadena) || *cadena == nullptr) return;
  destruye(cadena, kUbicacion, __LINE__);
}

uint32_t quibstr_num_cadenas_vivas(void) {
  return Clase<char>::vivas.total();
}

}  // extern "C"
