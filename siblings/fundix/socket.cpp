// socket.cpp - a memory file as one frame over a stream socket: magic
// "QBFM", the content's length and CRC-32 (32-bit little-endian each),
// then the content.  Sending and receiving loop over partial transfers
// and interrupted calls, and keep the time limits the caller set on the
// socket; the system's calls are the system layer's (sistema.h); the receiver trusts no length over
// FICHSOCK_MAX_LONGITUD, grows its memory only in step with the bytes that arrive, and keeps the
// bound on a whole frame that the calling thread set.
#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fundix_interno.h"
#include "sistema.h"

namespace fundix {

namespace {

constexpr uint8_t kMagiaTrama[4] = {'Q', 'B', 'F', 'M'};
constexpr size_t kCabeceraTrama = 12;
// The receiver's storage grows, when what arrived fills it, by
// max(kTrozo, what it holds / kFraccion): never more than that ahead of
// the bytes received, and in proportion to them, so that a peer that
// sends a header and a few bytes holds a few KiB, and a large frame is
// copied fewer than 3 times over as its storage grows.
constexpr uint32_t kTrozo = uint32_t{4} << 10;
constexpr uint32_t kFraccion = 2;
// The most asked of one receive call.
constexpr size_t kPieza = size_t{256} << 10;

// What became of a transfer.
enum class Fin {
  hecho,  // every byte moved
  fallo,  // the peer closed or reset, the call failed, or memory ran out
  plazo,  // the caller's time limit ran out with no byte moving
  trama,  // the bound on the whole frame ran out
};

// What to do after a call that moved nothing.
enum class Paso { otra_vez, fallo, plazo, trama };

// The calling thread's bound on a whole frame received, in milliseconds
// (fichsock_fija_plazo_de_trama); 0 for none.
thread_local uint32_t plazo_de_trama_ms = 0;

// The bound on the frame being received: counted from the arrival of its
// first byte, so that waiting for a peer that has not begun is left to
// the caller's SO_RCVTIMEO.
struct Trama {
  uint32_t ms = plazo_de_trama_ms;  // 0: no bound
  bool en_marcha = false;           // the first byte arrived
  int64_t hasta = 0;                // when the bound runs out (the layer's clock, ms)

  // Bytes arrived: the first ones start the clock.
  void llegan() {
    if (ms == 0 || en_marcha) return;
    en_marcha = true;
    hasta = zundra_sistema::metodos().ahora_ms() + ms;
  }
};

const char kPlazoRecepcion[] =
    "fundix: plazo de recepcion agotado (SO_RCVTIMEO): no se recibe el fichero de memoria";
const char kPlazoEnvio[] =
    "fundix: plazo de envio agotado (SO_SNDTIMEO): no se envia el fichero de memoria";

namespace sistema = zundra_sistema;
using Socket = sistema::Zocalo;

// Milliseconds from now until fin, on the layer's clock.
int64_t ms_hasta(int64_t fin) {
  return fin - sistema::metodos().ahora_ms();
}

// Waits until s can be read (leer) or written, for at most the caller's
// limit on it and, when a frame's bound runs (t), never past that bound,
// however many signals interrupt the wait.
Paso espera(Socket s, bool leer, const Trama *t) {
  const sistema::Metodos &m = sistema::metodos();
  const int limite = m.plazo_ms(s, leer);
  const int64_t desde = m.ahora_ms();
  for (;;) {
    int64_t queda = -1;
    if (t != nullptr) {
      queda = ms_hasta(t->hasta);
      if (queda <= 0) return Paso::trama;
    }
    if (limite >= 0) {
      int64_t queda_limite = ms_hasta(desde + limite);
      if (queda_limite <= 0) return Paso::plazo;
      queda = queda < 0 ? queda_limite : std::min(queda, queda_limite);
    }
    sistema::Estado e = m.espera(s, leer, static_cast<int>(std::min<int64_t>(queda, INT_MAX)));
    if (e == sistema::Estado::hecho) return Paso::otra_vez;
    if (e == sistema::Estado::fallo) return Paso::fallo;
  }
}

// What to do after a send (leer false) or receive that moved nothing.
Paso tras(sistema::Estado e, Socket s, bool leer) {
  switch (e) {
    case sistema::Estado::interrumpido:
      return Paso::otra_vez;
    case sistema::Estado::esperar:
      return espera(s, leer, nullptr);
    case sistema::Estado::plazo:
      return Paso::plazo;
    default:
      return Paso::fallo;
  }
}

// Sends the na bytes at a, then the nb at b (nb may be 0), with as few
// calls as the system takes, so that no small segment waits.
Fin envia(Socket s, const uint8_t *a, uint32_t na, const uint8_t *b, uint32_t nb) {
  sistema::Pieza piezas[2] = {{a, na}, {b, nb}};
  sistema::Pieza *p = piezas;
  int n = nb > 0 ? 2 : 1;
  while (n > 0) {
    size_t enviados = 0;
    sistema::Estado e = sistema::metodos().envia(s, p, n, &enviados);
    if (e != sistema::Estado::hecho) {
      Paso paso = tras(e, s, false);
      if (paso == Paso::otra_vez) continue;
      return paso == Paso::plazo ? Fin::plazo : Fin::fallo;
    }
    while (n > 0 && enviados >= p->largo) {
      enviados -= p->largo;
      ++p;
      --n;
    }
    if (n > 0) {
      p->datos = static_cast<const uint8_t *>(p->datos) + enviados;
      p->largo -= enviados;
    }
  }
  return Fin::hecho;
}

Fin fin_de(Paso p) {
  return p == Paso::plazo ? Fin::plazo : p == Paso::trama ? Fin::trama : Fin::fallo;
}

// Receives what is there of the next n bytes of the frame t, at least
// one, waiting for it: the count, or 0 with *fin saying why none came.
// Once the frame's bound runs, each receive waits first for a byte within
// it, so that the receive itself does not wait.
size_t recibe_parte(Socket s, uint8_t *d, size_t n, Trama &t, Fin *fin) {
  for (;;) {
    if (t.en_marcha) {
      Paso p = espera(s, true, &t);
      if (p != Paso::otra_vez) {
        *fin = fin_de(p);
        return 0;
      }
    }
    size_t r = 0;
    sistema::Estado e = sistema::metodos().recibe(s, d, n, &r);
    if (e == sistema::Estado::hecho) {
      t.llegan();
      return r;
    }
    // With the bound running, a non-blocking socket that has nothing yet
    // is waited on as above.
    if (t.en_marcha && e == sistema::Estado::esperar) continue;
    Paso p = e == sistema::Estado::cerrado ? Paso::fallo : tras(e, s, true);
    if (p == Paso::otra_vez) continue;
    *fin = fin_de(p);
    return 0;
  }
}

// Receives exactly n bytes of the frame t.
Fin recibe_todo(Socket s, uint8_t *d, size_t n, Trama &t) {
  Fin fin = Fin::hecho;
  while (n > 0) {
    size_t r = recibe_parte(s, d, n, t, &fin);
    if (r == 0) return fin;
    d += r;
    n -= r;
  }
  return Fin::hecho;
}

// The storage to reserve once the recibidos bytes held fill it, for a
// frame of n bytes.
uint32_t crece_hasta(uint32_t recibidos, uint32_t n) {
  uint64_t paso = std::max(kTrozo, recibidos / kFraccion);
  return static_cast<uint32_t>(std::min<uint64_t>(n, recibidos + paso));
}

// Reports a receive that ended on a time limit.
void informa_plazo(Fin fin, const Trama &t) {
  if (fin == Fin::plazo) {
    zundra_comprueba::informa(kPlazoRecepcion, kUbicacion, __LINE__);
  } else if (fin == Fin::trama) {
    char texto[160];
    std::snprintf(texto, sizeof texto,
                  "fundix: plazo de la trama agotado (%" PRIu32
                  " ms, fichsock_fija_plazo_de_trama): no se recibe el fichero de memoria",
                  t.ms);
    zundra_comprueba::informa(texto, kUbicacion, __LINE__);
  }
}

}  // namespace

}  // namespace fundix

using namespace fundix;

extern "C" {

qb_logico fichsock_graba_a_socket(const fichmem *fm, uint32_t sock) {
  if (!ZUNDRA_NO_NULO(kUbicacion, fm)) return FALSO;
  // A failed memory file holds no record: it stays off the wire (its
  // failure was reported when it was made).
  if (fichmem_fallido(fm)) return FALSO;
  uint32_t n = fichmem_longitud(fm);
  if (n > FICHSOCK_MAX_LONGITUD) {
    zundra_comprueba::informa(
        "fundix: fichero de memoria mayor que FICHSOCK_MAX_LONGITUD: no se envia", kUbicacion,
        __LINE__);
    return FALSO;
  }
  if (!sistema::metodos().sockets_listos()) return FALSO;
  const uint8_t *datos = fichmem_datos(fm);
  uint8_t cab[kCabeceraTrama];
  std::memcpy(cab, kMagiaTrama, 4);
  pon_le<uint32_t>(cab + 4, n);
  // Known without a pass when fundix wrote or received the memory file.
  pon_le<uint32_t>(cab + 8, fichmem_calcula_crc32(fm));
  Socket s = static_cast<Socket>(sock);
  // Header and content leave in one call, so no small segment waits.
  Fin fin = envia(s, cab, kCabeceraTrama, datos, n);
  // A peer gone is ordinary; a limit that ran out is the caller's to hear.
  if (fin == Fin::plazo) zundra_comprueba::informa(kPlazoEnvio, kUbicacion, __LINE__);
  return fin == Fin::hecho ? CIERTO : FALSO;
}

uint32_t fichsock_fija_plazo_de_trama(uint32_t ms) {
  uint32_t antes = plazo_de_trama_ms;
  plazo_de_trama_ms = ms;
  return antes;
}

fichmem *fichsock_lee_fichmem_de_socket(uint32_t sock) {
  if (!sistema::metodos().sockets_listos()) return nullptr;
  Socket s = static_cast<Socket>(sock);
  Trama trama;
  uint8_t cab[kCabeceraTrama];
  Fin fin = recibe_todo(s, cab, sizeof cab, trama);
  if (fin != Fin::hecho) {
    informa_plazo(fin, trama);
    return nullptr;
  }
  if (std::memcmp(cab, kMagiaTrama, 4) != 0) return nullptr;
  uint32_t n = toma_le<uint32_t>(cab + 4);
  uint32_t esperado = toma_le<uint32_t>(cab + 8);
  if (n > FICHSOCK_MAX_LONGITUD) return nullptr;
  // The content arrives straight into the memory file's storage, which
  // grows when it is full (crece_hasta, never past n); each piece is
  // checksummed as it arrives, while it is still in the cache.
  fichmem *fm = fichmem_crea();
  if (fm == nullptr) {
    ZUNDRA_SIN_MEMORIA(kUbicacion, "recibir el fichero de memoria");
    return nullptr;
  }
  uint32_t crc = 0;
  uint32_t recibidos = 0;
  uint32_t cap = 0;
  uint8_t *d = nullptr;
  while (fin == Fin::hecho && recibidos < n) {
    if (recibidos == cap) {
      cap = crece_hasta(recibidos, n);
      d = fichmem_nousar_reserva(fm, cap);
      if (d == nullptr) {
        // Not an ordinary end of the stream: reported.
        ZUNDRA_SIN_MEMORIA(kUbicacion, "recibir el fichero de memoria");
        fin = Fin::fallo;
        break;
      }
    }
    // Pieces of at most kPieza, checksummed while they are in the cache.
    size_t pide = cap - recibidos < kPieza ? cap - recibidos : kPieza;
    size_t r = recibe_parte(s, d + recibidos, pide, trama, &fin);
    crc = zundra_crc32::calcula(crc, d + recibidos, r);
    recibidos += static_cast<uint32_t>(r);
  }
  informa_plazo(fin, trama);
  // The memory file keeps the CRC found, so that its reader need not fold
  // the bytes again.
  if (fin != Fin::hecho || crc != esperado || !fichmem_nousar_fija_longitud_crc32(fm, n, crc)) {
    fichmem_destruye(&fm);
    return nullptr;
  }
  return fm;
}

}  // extern "C"

extern "C" void *fundix_nousar_sistema(void) {
  return &zundra_sistema::metodos();
}
