// tablix.cpp - lists of owned narrow strings (ArrCADENA) and arrays of 2D
// points (ArrPunto2D).
//
// A list is a growable array of pointers to owned quibstr strings, each a
// copy made on the way in.  Both kinds of handle begin with a tag, so that
// a released or foreign handle is reported instead of being used.
#include "tablix.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "comprueba.h"
#include "quibstr.h"

namespace {

constexpr const char *kUbicacion = "tablix";

constexpr uint32_t kMagiaCadenas = 0x54424C43u;  // a live ArrCADENA
constexpr uint32_t kMagiaPuntos = 0x54424C50u;   // a live ArrPunto2D
constexpr uint32_t kMagiaLiberada = 0xDEADB10Cu;
constexpr uint32_t kReservaInicial = 8;

std::atomic<uint32_t> listas_vivas{0};

// Grows *elementos (of *capacidad items of size T) to hold at least minimo
// items, doubling.  False, with nothing changed, when memory is short.
template <typename T>
bool asegura(T *&elementos, uint32_t &capacidad, uint64_t minimo) {
  if (minimo <= capacidad) return true;
  if (minimo > UINT32_MAX) return false;
  uint64_t nueva =
      std::max<uint64_t>({minimo, static_cast<uint64_t>(capacidad) * 2, kReservaInicial});
  nueva = std::min<uint64_t>(nueva, UINT32_MAX);
  // The doubled size first; when it cannot be had, just what is needed.
  const uint64_t intentos[] = {nueva, minimo};
  for (size_t i = 0; i < (nueva == minimo ? 1u : 2u); ++i) {
    if (intentos[i] * sizeof(T) > SIZE_MAX) continue;
    T *t = static_cast<T *>(std::realloc(elementos, static_cast<size_t>(intentos[i] * sizeof(T))));
    if (t != nullptr) {
      elementos = t;
      capacidad = static_cast<uint32_t>(intentos[i]);
      return true;
    }
  }
  return false;
}

}  // namespace

struct ArrCADENA {
  uint32_t magia;      // kMagiaCadenas while the list lives
  uint32_t num;        // elements in use
  uint32_t capacidad;  // elements the array holds
  char **elementos;    // owned quibstr strings, num of them
};

struct ArrPunto2D {
  uint32_t magia;      // kMagiaPuntos while the array lives
  uint32_t num;        // points in use
  uint32_t capacidad;  // points the array holds
  double *xy;          // x0, y0, x1, y1, ...: 2 * capacidad doubles
};

namespace {

// A point pair as one item, so that asegura() grows xy by whole points.
struct Par {
  double x, y;
};
static_assert(sizeof(Par) == 2 * sizeof(double), "points are packed");

bool lista_valida(const ArrCADENA *lista, const char *ubicacion, int linea) {
  if (!ZUNDRA_NO_NULO_EN(ubicacion, lista, linea)) return false;
  if (lista->magia != kMagiaCadenas)
    return zundra_comprueba::informa("lista de tablix viva", ubicacion, linea);
  return true;
}

bool puntos_validos(const ArrPunto2D *array, int linea) {
  if (!ZUNDRA_NO_NULO_EN(kUbicacion, array, linea)) return false;
  if (array->magia != kMagiaPuntos)
    return zundra_comprueba::informa("array de tablix vivo", kUbicacion, linea);
  return true;
}

// A new empty list with room for reserva elements (0: kReservaInicial).
// NULL, reported, when memory is short for the list; short for the
// reserva, that is reported too and the list starts empty, or (entera) is
// not made at all.
ArrCADENA *nueva_lista(uint32_t reserva, bool entera) {
  ArrCADENA *l = static_cast<ArrCADENA *>(std::malloc(sizeof(ArrCADENA)));
  if (l == nullptr) {
    ZUNDRA_SIN_MEMORIA(kUbicacion, "la lista");
    return nullptr;
  }
  *l = {kMagiaCadenas, 0, 0, nullptr};
  if (!asegura(l->elementos, l->capacidad, reserva == 0 ? kReservaInicial : reserva)) {
    ZUNDRA_SIN_MEMORIA(kUbicacion, "la reserva");
    if (entera) {
      std::free(l);
      return nullptr;
    }
  }
  listas_vivas.fetch_add(1, std::memory_order_relaxed);
  return l;
}

// Inserts a copy of texto before indice (checked by the caller).  False,
// reported and with the list unchanged, when memory is short.
bool inserta(ArrCADENA *lista, uint32_t indice, const char *texto) {
  if (!asegura(lista->elementos, lista->capacidad, static_cast<uint64_t>(lista->num) + 1)) {
    return ZUNDRA_SIN_MEMORIA(kUbicacion, "la lista");
  }
  char *copia = cad_copia_cadena(texto);
  if (copia == nullptr) return false;  // quibstr reported it
  std::memmove(lista->elementos + indice + 1, lista->elementos + indice,
               (lista->num - indice) * sizeof(char *));
  lista->elementos[indice] = copia;
  ++lista->num;
  return true;
}

// Stable merge of the sorted runs a[0, medio) and a[medio, n) through tmp.
void mezcla(char **a, uint32_t medio, uint32_t n, char **tmp, arr_func_compara_cadenas compara) {
  // Runs already in order need no work (common with sorted input).
  if (compara(a[medio - 1], a[medio]) <= 0) return;
  std::memcpy(tmp, a, medio * sizeof(char *));
  uint32_t i = 0, j = medio, k = 0;
  while (i < medio && j < n) {
    // Take from the right run only when strictly smaller: keeps equal
    // elements in their order.
    if (compara(a[j], tmp[i]) < 0) {
      a[k++] = a[j++];
    } else {
      a[k++] = tmp[i++];
    }
  }
  while (i < medio) a[k++] = tmp[i++];
}

void ordena(char **a, uint32_t n, char **tmp, arr_func_compara_cadenas compara) {
  if (n < 2) return;
  if (n <= 16) {  // insertion sort: stable, and fast on short runs
    for (uint32_t i = 1; i < n; ++i) {
      char *x = a[i];
      uint32_t j = i;
      for (; j > 0 && compara(x, a[j - 1]) < 0; --j) a[j] = a[j - 1];
      a[j] = x;
    }
    return;
  }
  uint32_t medio = n / 2;
  ordena(a, medio, tmp, compara);
  ordena(a + medio, n - medio, tmp, compara);
  mezcla(a, medio, n, tmp, compara);
}

}  // namespace

extern "C" {

ArrCADENA *arr_CreaCADENA(uint32_t reserva) {
  return nueva_lista(reserva, false);
}

void arr_AppendCADENA(ArrCADENA *lista, const char *texto) {
  if (!lista_valida(lista, kUbicacion, __LINE__)) return;
  arr_InsertarCADENA(lista, lista->num, texto);
}

void arr_InsertarCADENA(ArrCADENA *lista, uint32_t indice, const char *texto) {
  if (!lista_valida(lista, kUbicacion, __LINE__) || !ZUNDRA_NO_NULO(kUbicacion, texto) ||
      !ZUNDRA_COMPRUEBA_TEXTO(kUbicacion, indice <= lista->num,
                              "indice <= arr_NumElemsCADENA(lista)")) {
    return;
  }
  inserta(lista, indice, texto);
}

const char *arr_GetCADENA(const ArrCADENA *lista, uint32_t indice) {
  if (!lista_valida(lista, kUbicacion, __LINE__) ||
      !ZUNDRA_COMPRUEBA_TEXTO(kUbicacion, indice < lista->num,
                              "indice < arr_NumElemsCADENA(lista)")) {
    return nullptr;
  }
  return lista->elementos[indice];
}

uint32_t arr_NumElemsCADENA(const ArrCADENA *lista) {
  if (!lista_valida(lista, kUbicacion, __LINE__)) return 0;
  return lista->num;
}

ArrCADENA *arr_CopiaCADENA(const ArrCADENA *lista) {
  if (!lista_valida(lista, kUbicacion, __LINE__)) return nueva_lista(0, false);
  // A copy that memory cut short is no copy: it goes, and the call fails.
  ArrCADENA *copia = nueva_lista(lista->num, true);
  if (copia == nullptr) return nullptr;
  for (uint32_t i = 0; i < lista->num; ++i) {
    if (!inserta(copia, i, lista->elementos[i])) {
      arr_DestruyeCADENA(&copia);
      return nullptr;
    }
  }
  return copia;
}

void arr_QSortCADENA(ArrCADENA *lista, arr_func_compara_cadenas compara) {
  if (!lista_valida(lista, kUbicacion, __LINE__) || !ZUNDRA_NO_NULO(kUbicacion, compara)) return;
  if (lista->num < 2) return;
  uint32_t medio = lista->num / 2 + 1;
  char **tmp = static_cast<char **>(std::malloc(medio * sizeof(char *)));
  if (tmp == nullptr) {
    ZUNDRA_SIN_MEMORIA(kUbicacion, "ordenar");
    return;
  }
  ordena(lista->elementos, lista->num, tmp, compara);
  std::free(tmp);
}

void nousar_RecorreCADENA(ArrCADENA *lista, arr_func_recorre_cadenas funcion, void *datos,
                          const char *ubicacion, int linea) {
  if (!lista_valida(lista, ubicacion, linea)) return;
  if (!ZUNDRA_NO_NULO_EN(ubicacion, funcion, linea)) return;
  // Each call gets the address of a copy of the element's pointer: what
  // the function stores there does not change the list.  The count is read
  // again at every step, so a function that shortens the list ends the walk
  // early instead of reading past it.
  for (uint32_t i = 0; i < lista->num; ++i) {
    const char *elemento = lista->elementos[i];
    funcion(&elemento, datos);
  }
}

void arr_BorraCADENA(ArrCADENA *lista, uint32_t indice) {
  if (!lista_valida(lista, kUbicacion, __LINE__) ||
      !ZUNDRA_COMPRUEBA_TEXTO(kUbicacion, indice < lista->num,
                              "indice < arr_NumElemsCADENA(lista)")) {
    return;
  }
  quibstr_destruye(&lista->elementos[indice]);
  std::memmove(lista->elementos + indice, lista->elementos + indice + 1,
               (lista->num - indice - 1) * sizeof(char *));
  --lista->num;
}

void arr_DestruyeCADENA(ArrCADENA **lista) {
  if (!ZUNDRA_NO_NULO(kUbicacion, lista) || *lista == nullptr) return;
  ArrCADENA *l = *lista;
  if (!lista_valida(l, kUbicacion, __LINE__)) return;
  for (uint32_t i = 0; i < l->num; ++i) quibstr_destruye(&l->elementos[i]);
  std::free(l->elementos);
  l->magia = kMagiaLiberada;
  std::free(l);
  listas_vivas.fetch_sub(1, std::memory_order_relaxed);
  *lista = nullptr;
}

ArrPunto2D *arr_CreaPunto2D(uint32_t reserva) {
  ArrPunto2D *a = static_cast<ArrPunto2D *>(std::malloc(sizeof(ArrPunto2D)));
  if (a == nullptr) {
    ZUNDRA_SIN_MEMORIA(kUbicacion, "el array");
    return nullptr;
  }
  *a = {kMagiaPuntos, 0, 0, nullptr};
  Par *pares = nullptr;
  if (!asegura(pares, a->capacidad, reserva == 0 ? kReservaInicial : reserva)) {
    ZUNDRA_SIN_MEMORIA(kUbicacion, "la reserva");
  }
  a->xy = reinterpret_cast<double *>(pares);
  listas_vivas.fetch_add(1, std::memory_order_relaxed);
  return a;
}

void arr_AppendPunto2D(ArrPunto2D *array, double x, double y) {
  if (!puntos_validos(array, __LINE__)) return;
  Par *pares = reinterpret_cast<Par *>(array->xy);
  if (!asegura(pares, array->capacidad, static_cast<uint64_t>(array->num) + 1)) {
    ZUNDRA_SIN_MEMORIA(kUbicacion, "el array");
    return;
  }
  array->xy = reinterpret_cast<double *>(pares);
  array->xy[2 * array->num] = x;
  array->xy[2 * array->num + 1] = y;
  ++array->num;
}

uint32_t arr_NumElemsPunto2D(const ArrPunto2D *array) {
  if (!puntos_validos(array, __LINE__)) return 0;
  return array->num;
}

void arr_GetPunto2D(const ArrPunto2D *array, uint32_t indice, double *x, double *y) {
  bool ok = puntos_validos(array, __LINE__) &&
            ZUNDRA_COMPRUEBA_TEXTO(kUbicacion, indice < array->num,
                                   "indice < arr_NumElemsPunto2D(array)");
  bool hay_x = ZUNDRA_NO_NULO(kUbicacion, x);
  bool hay_y = ZUNDRA_NO_NULO(kUbicacion, y);
  if (hay_x) *x = ok ? array->xy[2 * indice] : 0.0;
  if (hay_y) *y = ok ? array->xy[2 * indice + 1] : 0.0;
}

void arr_DestruyePunto2D(ArrPunto2D **array) {
  if (!ZUNDRA_NO_NULO(kUbicacion, array) || *array == nullptr) return;
  ArrPunto2D *a = *array;
  if (!puntos_validos(a, __LINE__)) return;
  std::free(a->xy);
  a->magia = kMagiaLiberada;
  std::free(a);
  listas_vivas.fetch_sub(1, std::memory_order_relaxed);
  *array = nullptr;
}

uint32_t arr_num_listas_vivas(void) {
  return listas_vivas.load(std::memory_order_relaxed);
}

}  // extern "C"
