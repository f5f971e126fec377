// ambix.cpp - report contexts: a stack per thread of the caller's texts
// (narrow or wide), read by error_interno through ambix_copia_contextos.
#include "ambix.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "anchox.h"
#include "comprueba.h"
#include "guarda.h"
#include "quibstr.h"

namespace {

constexpr const char *kUbicacion = "ambix";

// One open context: the caller's pointer, kept until it is closed.
struct Contexto {
  const void *texto;  // const char * or const qb_wchar *
  bool ancho;         // texto is wide
  bool en_error;      // ambix_marca_error_contexto was called on it
};

// The stack of one thread.  The first kFijos contexts live in the
// thread's own storage; deeper ones in an array on the heap, released when
// the stack shrinks back.  Trivial type, so the thread_local needs no
// constructor or destructor (safe in a DLL on every runtime).
constexpr uint32_t kFijos = 16;

struct Pila {
  Contexto fijos[kFijos];
  Contexto *extra;  // contexts kFijos.., or nullptr
  uint32_t capacidad_extra;
  uint32_t num;  // contexts open

  Contexto &en(uint32_t i) { return i < kFijos ? fijos[i] : extra[i - kFijos]; }
};

thread_local Pila pila;

bool apila(const void *texto, bool ancho) {
  if (pila.num >= kFijos) {
    uint32_t necesarios = pila.num - kFijos + 1;
    if (necesarios > pila.capacidad_extra) {
      uint32_t nueva = pila.capacidad_extra == 0 ? 16 : pila.capacidad_extra * 2;
      void *p = std::realloc(pila.extra, nueva * sizeof(Contexto));
      if (p == nullptr) {
        ZUNDRA_SIN_MEMORIA(kUbicacion, "el contexto");
        return false;
      }
      pila.extra = static_cast<Contexto *>(p);
      pila.capacidad_extra = nueva;
    }
  }
  pila.en(pila.num) = {texto, ancho, false};
  ++pila.num;
  return true;
}

// Leaves the stack with num contexts.
void reduce_a(uint32_t num) {
  pila.num = num;
  if (num <= kFijos && pila.extra != nullptr) {
    std::free(pila.extra);
    pila.extra = nullptr;
    pila.capacidad_extra = 0;
  }
}

void abre(const void *texto, bool ancho) {
  if (!ZUNDRA_NO_NULO(kUbicacion, texto)) return;
  apila(texto, ancho);
}

// Closes the innermost context opened with texto, with every context
// opened inside it (reported when there are some).
void cierra(const void *texto, bool ancho) {
  if (!ZUNDRA_NO_NULO(kUbicacion, texto)) return;
  for (uint32_t i = pila.num; i-- > 0;) {
    const Contexto &c = pila.en(i);
    if (c.texto == texto && c.ancho == ancho) {
      if (i + 1 != pila.num) {
        // Reported while the contexts left open are still listed.
        ZUNDRA_INFORMA(kUbicacion, "el contexto cerrado es el interior");
      }
      reduce_a(i);
      return;
    }
  }
  ZUNDRA_INFORMA(kUbicacion, "el contexto cerrado esta abierto");
}

// Where a description is copied: the first capacidad - 1 bytes are kept,
// total counts them all.
struct Salida {
  char *destino;
  uint32_t capacidad;
  uint32_t total;

  uint32_t libre() const { return capacidad > 0 && total < capacidad - 1 ? capacidad - total : 0; }

  void pon(const char *texto) {
    size_t n = std::strlen(texto);
    if (uint32_t l = libre(); l > 1) std::memcpy(destino + total, texto, n < l - 1 ? n : l - 1);
    total += static_cast<uint32_t>(n);
  }

  void pon_contexto(const Contexto &c) {
    if (!c.ancho) {
      pon(static_cast<const char *>(c.texto));
      return;
    }
    uint32_t l = libre();
    // anchox writes its own NUL at destino + total; it is overwritten by
    // whatever follows, and termina() puts the last one.
    total += anchox_copia_ansi(static_cast<const qb_wchar *>(c.texto),
                               l > 0 ? destino + total : nullptr, l);
  }

  void termina() {
    if (capacidad > 0) destino[total < capacidad - 1 ? total : capacidad - 1] = '\0';
  }
};

void describe(Salida &salida) {
  for (uint32_t i = 0; i < pila.num; ++i) {
    if (i > 0) salida.pon(" > ");
    salida.pon_contexto(pila.en(i));
  }
  salida.termina();
}

}  // namespace

extern "C" {

void qbassert_dentroDeContexto(const char *texto) {
  abre(texto, false);
}

void qbassert_fueraDeContexto(const char *texto) {
  cierra(texto, false);
}

void contexto_dentroDeContexto_u(const qb_wchar *texto) {
  abre(texto, true);
}

void contexto_fueraDeContexto_u(const qb_wchar *texto) {
  cierra(texto, true);
}

uint32_t ambix_num_contextos(void) {
  return pila.num;
}

char *ambix_texto_contexto(uint32_t indice) {
  if (indice >= pila.num) {
    ZUNDRA_INFORMA(kUbicacion, "indice < ambix_num_contextos()");
    return nullptr;
  }
  const Contexto &c = pila.en(indice);
  if (c.ancho) return unicode_a_salida_ANSI_tratando_error(static_cast<const qb_wchar *>(c.texto));
  return cad_copia_cadena(static_cast<const char *>(c.texto));
}

char *ambix_describe_contextos(void) {
  return zundra_guarda::guarda<char *>(
      nullptr, kUbicacion, __LINE__,
      [] {
        Salida medida{nullptr, 0, 0};
        describe(medida);
        std::string texto(medida.total, '\0');
        Salida salida{texto.data(), medida.total + 1, 0};
        describe(salida);
        // The description holds no NUL: the one copy takes it whole.
        return cad_subcadena_inicial(texto.data(), medida.total);
      },
      "la descripcion");
}

uint32_t ambix_copia_contextos(char *destino, uint32_t capacidad) {
  if (destino == nullptr && capacidad > 0) {
    ZUNDRA_INFORMA(kUbicacion, "destino != NULL || capacidad == 0");
    capacidad = 0;
  }
  Salida salida{destino, capacidad, 0};
  describe(salida);
  return salida.total;
}

void ambix_marca_error_contexto(void) {
  if (pila.num > 0) pila.en(pila.num - 1).en_error = true;
}

qb_logico ambix_contexto_en_error(void) {
  return pila.num > 0 && pila.en(pila.num - 1).en_error ? CIERTO : FALSO;
}

}  // extern "C"
