// socket.cpp - a memory file as one frame over a stream socket: magic
// "QBFM", the content's length and CRC-32 (32-bit little-endian each),
// then the content.  Sending and receiving loop over partial transfers
// and interrupted calls, and keep the time limits the caller set on the
// socket; the receiver trusts no length over FICHSOCK_MAX_LONGITUD, grows
// its memory only in step with the bytes that arrive, and keeps the bound
// on a whole frame that the calling thread set.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <winsock2.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#endif

#include "fundix_interno.h"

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

using Reloj = std::chrono::steady_clock;

// The calling thread's bound on a whole frame received, in milliseconds
// (fichsock_fija_plazo_de_trama); 0 for none.
thread_local uint32_t plazo_de_trama_ms = 0;

// The bound on the frame being received: counted from the arrival of its
// first byte, so that waiting for a peer that has not begun is left to
// the caller's SO_RCVTIMEO.
struct Trama {
  uint32_t ms = plazo_de_trama_ms;  // 0: no bound
  bool en_marcha = false;           // the first byte arrived
  Reloj::time_point hasta{};        // when the bound runs out

  // Bytes arrived: the first ones start the clock.
  void llegan() {
    if (ms == 0 || en_marcha) return;
    en_marcha = true;
    hasta = Reloj::now() + std::chrono::milliseconds(ms);
  }
};

const char kPlazoRecepcion[] =
    "fundix: plazo de recepcion agotado (SO_RCVTIMEO): no se recibe el fichero de memoria";
const char kPlazoEnvio[] =
    "fundix: plazo de envio agotado (SO_SNDTIMEO): no se envia el fichero de memoria";

#if defined(_WIN32)
using Socket = SOCKET;

// Winsock is started once per process, on first use, from any thread.
bool winsock_listo() {
  static const bool listo = [] {
    WSADATA d;
    return WSAStartup(MAKEWORD(2, 2), &d) == 0;
  }();
  return listo;
}

// The caller's limit on s for receiving (leer) or sending, in
// milliseconds; 0 for none.
DWORD plazo_ms(Socket s, bool leer) {
  DWORD ms = 0;
  int n = sizeof ms;
  if (getsockopt(s, SOL_SOCKET, leer ? SO_RCVTIMEO : SO_SNDTIMEO, reinterpret_cast<char *>(&ms),
                 &n) != 0) {
    return 0;
  }
  return ms;
}

// Waits until a non-blocking socket can be read (leer) or written, for at
// most the caller's limit on it.
Paso espera(Socket s, bool leer) {
  DWORD ms = plazo_ms(s, leer);
  timeval limite{static_cast<long>(ms / 1000), static_cast<long>(ms % 1000) * 1000};
  fd_set fs;
  FD_ZERO(&fs);
  FD_SET(s, &fs);
  int r =
      select(0, leer ? &fs : nullptr, leer ? nullptr : &fs, nullptr, ms != 0 ? &limite : nullptr);
  if (r > 0) return Paso::otra_vez;
  return r == 0 ? Paso::plazo : Paso::fallo;
}

// After a receive (leer) or send on s that failed.  A blocking socket
// whose limit ran out gives WSAETIMEDOUT (as does a connection that timed
// out by itself, on a socket without a limit); a non-blocking one gives
// WSAEWOULDBLOCK, and is waited on.
Paso tras_error(Socket s, bool leer) {
  int e = WSAGetLastError();
  if (e == WSAEINTR) return Paso::otra_vez;
  if (e == WSAETIMEDOUT) return plazo_ms(s, leer) != 0 ? Paso::plazo : Paso::fallo;
  if (e == WSAEWOULDBLOCK) return espera(s, leer);
  return Paso::fallo;
}

// Sends all of the n pieces.
Fin envia_todo(Socket s, WSABUF *piezas, DWORD n) {
  while (n > 0) {
    DWORD enviados = 0;
    if (WSASend(s, piezas, n, &enviados, 0, nullptr, nullptr) != 0) {
      Paso p = tras_error(s, false);
      if (p == Paso::otra_vez) continue;
      return p == Paso::plazo ? Fin::plazo : Fin::fallo;
    }
    while (n > 0 && enviados >= piezas->len) {
      enviados -= piezas->len;
      ++piezas;
      --n;
    }
    if (n > 0) {
      piezas->buf += enviados;
      piezas->len -= enviados;
    }
  }
  return Fin::hecho;
}

// Sends the na bytes at a, then the nb at b (nb may be 0), with as few
// calls as the system takes, so that no small segment waits.
Fin envia(Socket s, const uint8_t *a, uint32_t na, const uint8_t *b, uint32_t nb) {
  WSABUF piezas[2] = {{static_cast<ULONG>(na), reinterpret_cast<char *>(const_cast<uint8_t *>(a))},
                      {static_cast<ULONG>(nb), reinterpret_cast<char *>(const_cast<uint8_t *>(b))}};
  return envia_todo(s, piezas, nb > 0 ? 2 : 1);
}

// One receive call: the bytes taken, 0 when the peer closed, -1 on error.
long recibe_una(Socket s, uint8_t *d, size_t n) {
  int pide = n > 0x40000000 ? 0x40000000 : static_cast<int>(n);
  int r = recv(s, reinterpret_cast<char *>(d), pide, 0);
  return r == SOCKET_ERROR ? -1 : r;
}

// Waits at most ms milliseconds for s to have something to read: 1 when
// it has, 0 when the time ran out, -1 when the wait failed.
int espera_lectura(Socket s, int ms) {
  timeval limite{static_cast<long>(ms / 1000), static_cast<long>(ms % 1000) * 1000};
  fd_set fs;
  FD_ZERO(&fs);
  FD_SET(s, &fs);
  int r = select(0, &fs, nullptr, nullptr, &limite);
  return r > 0 ? 1 : r == 0 ? 0 : -1;
}

// Whether the receive that failed found nothing yet on a non-blocking
// socket.
bool aun_sin_datos() {
  return WSAGetLastError() == WSAEWOULDBLOCK;
}

// The caller's receive limit in milliseconds, -1 for none.
int plazo_recepcion_ms(Socket s) {
  DWORD ms = plazo_ms(s, true);
  return ms == 0 ? -1 : ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

#else
using Socket = int;

bool winsock_listo() {
  return true;
}

// The caller's limit on s for receiving (leer) or sending, in
// milliseconds (rounded up); -1 for none.
int plazo_ms(Socket s, bool leer) {
  timeval tv{};
  socklen_t n = sizeof tv;
  if (getsockopt(s, SOL_SOCKET, leer ? SO_RCVTIMEO : SO_SNDTIMEO, &tv, &n) != 0) return -1;
  if (tv.tv_sec <= 0 && tv.tv_usec <= 0) return -1;
  long long ms = static_cast<long long>(tv.tv_sec) * 1000 + (tv.tv_usec + 999) / 1000;
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// Waits until a non-blocking socket can be read (leer) or written, for at
// most the caller's limit on it, however many signals interrupt the wait.
Paso espera(Socket s, bool leer) {
  const int limite = plazo_ms(s, leer);
  const Reloj::time_point hasta = Reloj::now() + std::chrono::milliseconds(limite);
  pollfd p{s, static_cast<short>(leer ? POLLIN : POLLOUT), 0};
  for (int ms = limite;;) {
    int r = poll(&p, 1, ms);
    if (r > 0) return Paso::otra_vez;
    if (r == 0) return Paso::plazo;
    if (errno != EINTR) return Paso::fallo;
    if (limite >= 0) {
      auto queda = std::chrono::ceil<std::chrono::milliseconds>(hasta - Reloj::now()).count();
      ms = static_cast<int>(std::max<decltype(queda)>(queda, 0));
    }
  }
}

// After a receive (leer) or send on s that failed.  EAGAIN from a
// blocking socket means that the caller's limit ran out (SO_RCVTIMEO,
// SO_SNDTIMEO); a socket the caller made non-blocking, or a blocking one
// with no limit (which should never give EAGAIN), is waited on.
Paso tras_error(Socket s, bool leer) {
  if (errno == EINTR) return Paso::otra_vez;
  if (errno != EAGAIN && errno != EWOULDBLOCK) return Paso::fallo;
  int estado = fcntl(s, F_GETFL);
  if (estado == -1) return Paso::fallo;
  if ((estado & O_NONBLOCK) == 0 && plazo_ms(s, leer) >= 0) return Paso::plazo;
  return espera(s, leer);
}

Fin envia_todo(Socket s, iovec *piezas, int n) {
  while (n > 0) {
    msghdr m{};
    m.msg_iov = piezas;
    m.msg_iovlen = static_cast<decltype(m.msg_iovlen)>(n);
    ssize_t r = sendmsg(s, &m, MSG_NOSIGNAL);
    if (r < 0) {
      Paso p = tras_error(s, false);
      if (p == Paso::otra_vez) continue;
      return p == Paso::plazo ? Fin::plazo : Fin::fallo;
    }
    size_t enviados = static_cast<size_t>(r);
    while (n > 0 && enviados >= piezas->iov_len) {
      enviados -= piezas->iov_len;
      ++piezas;
      --n;
    }
    if (n > 0) {
      piezas->iov_base = static_cast<uint8_t *>(piezas->iov_base) + enviados;
      piezas->iov_len -= enviados;
    }
  }
  return Fin::hecho;
}

Fin envia(Socket s, const uint8_t *a, uint32_t na, const uint8_t *b, uint32_t nb) {
  iovec piezas[2] = {{const_cast<uint8_t *>(a), na}, {const_cast<uint8_t *>(b), nb}};
  return envia_todo(s, piezas, nb > 0 ? 2 : 1);
}

long recibe_una(Socket s, uint8_t *d, size_t n) {
  return static_cast<long>(recv(s, d, n, 0));
}

// Waits at most ms milliseconds for s to have something to read: 1 when
// it has, 0 when the time ran out or a signal came, -1 when the wait
// failed.
int espera_lectura(Socket s, int ms) {
  pollfd p{s, POLLIN, 0};
  int r = poll(&p, 1, ms);
  if (r > 0) return 1;
  return r == 0 || errno == EINTR ? 0 : -1;
}

bool aun_sin_datos() {
  return errno == EAGAIN || errno == EWOULDBLOCK;
}

int plazo_recepcion_ms(Socket s) {
  return plazo_ms(s, true);
}
#endif

// Waits for s to have something to read while a frame's bound runs: for
// at most the caller's receive limit (the wait for one byte, as the option
// means) and never past the frame's bound.
Paso espera_en_trama(Socket s, const Trama &t) {
  const int limite = plazo_recepcion_ms(s);
  const Reloj::time_point desde = Reloj::now();
  auto ms_hasta = [](Reloj::time_point fin) {
    return std::chrono::ceil<std::chrono::milliseconds>(fin - Reloj::now()).count();
  };
  for (;;) {
    long long queda = ms_hasta(t.hasta);
    if (queda <= 0) return Paso::trama;
    if (limite >= 0) {
      long long queda_limite = ms_hasta(desde + std::chrono::milliseconds(limite));
      if (queda_limite <= 0) return Paso::plazo;
      queda = std::min(queda, queda_limite);
    }
    int r = espera_lectura(s, static_cast<int>(std::min<long long>(queda, INT_MAX)));
    if (r > 0) return Paso::otra_vez;
    if (r < 0) return Paso::fallo;
  }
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
      Paso p = espera_en_trama(s, t);
      if (p != Paso::otra_vez) {
        *fin = fin_de(p);
        return 0;
      }
    }
    long r = recibe_una(s, d, n);
    if (r > 0) {
      t.llegan();
      return static_cast<size_t>(r);
    }
    // With the bound running, a non-blocking socket that has nothing yet
    // is waited on as above.
    if (r < 0 && t.en_marcha && aun_sin_datos()) continue;
    Paso p = r == 0 ? Paso::fallo : tras_error(s, true);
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
  if (!winsock_listo()) return FALSO;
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
  if (!winsock_listo()) return nullptr;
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
