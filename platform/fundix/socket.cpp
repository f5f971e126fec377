// socket.cpp - a memory file as one frame over a stream socket: magic
// "QBFM", the content's length and CRC-32 (32-bit little-endian each),
// then the content.  Sending and receiving loop over partial transfers
// and interrupted calls; the receiver trusts no length over
// FICHSOCK_MAX_LONGITUD and grows its memory only as bytes arrive.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <winsock2.h>
#else
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#endif

#include "fundix_interno.h"

namespace fundix {

namespace {

constexpr uint8_t kMagiaTrama[4] = {'Q', 'B', 'F', 'M'};
constexpr size_t kCabeceraTrama = 12;
// The receiver's memory grows by at most this much ahead of the bytes
// that arrived.
constexpr size_t kTrozo = size_t{1} << 20;
// The most asked of one receive call.
constexpr size_t kPieza = size_t{256} << 10;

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

// Waits until the socket can be read (leer) or written; false on error.
bool espera(Socket s, bool leer) {
  fd_set fs;
  FD_ZERO(&fs);
  FD_SET(s, &fs);
  int r = select(0, leer ? &fs : nullptr, leer ? nullptr : &fs, nullptr, nullptr);
  return r > 0;
}

// Sends all of the n pieces; false when the connection failed.
bool envia_todo(Socket s, WSABUF *piezas, DWORD n) {
  while (n > 0) {
    DWORD enviados = 0;
    if (WSASend(s, piezas, n, &enviados, 0, nullptr, nullptr) != 0) {
      int e = WSAGetLastError();
      if (e == WSAEINTR) continue;
      if (e == WSAEWOULDBLOCK && espera(s, false)) continue;
      return false;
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
  return true;
}

// Receives exactly n bytes; false when the peer closed or the connection
// failed first.
bool recibe_todo(Socket s, uint8_t *d, size_t n) {
  while (n > 0) {
    int pide = n > 0x40000000 ? 0x40000000 : static_cast<int>(n);
    int r = recv(s, reinterpret_cast<char *>(d), pide, 0);
    if (r > 0) {
      d += r;
      n -= static_cast<size_t>(r);
      continue;
    }
    if (r == 0) return false;
    int e = WSAGetLastError();
    if (e == WSAEINTR) continue;
    if (e == WSAEWOULDBLOCK && espera(s, true)) continue;
    return false;
  }
  return true;
}

// Receives what is there of the next n bytes (at least one, waiting for
// it); 0 when the peer closed or the connection failed first.
size_t recibe_parte(Socket s, uint8_t *d, size_t n) {
  for (;;) {
    int pide = n > 0x40000000 ? 0x40000000 : static_cast<int>(n);
    int r = recv(s, reinterpret_cast<char *>(d), pide, 0);
    if (r > 0) return static_cast<size_t>(r);
    if (r == 0) return 0;
    int e = WSAGetLastError();
    if (e == WSAEINTR) continue;
    if (e == WSAEWOULDBLOCK && espera(s, true)) continue;
    return 0;
  }
}

#else
using Socket = int;

bool winsock_listo() {
  return true;
}

bool espera(Socket s, bool leer) {
  pollfd p{s, static_cast<short>(leer ? POLLIN : POLLOUT), 0};
  for (;;) {
    int r = poll(&p, 1, -1);
    if (r > 0) return true;
    if (r < 0 && errno == EINTR) continue;
    return false;
  }
}

bool envia_todo(Socket s, iovec *piezas, int n) {
  while (n > 0) {
    msghdr m{};
    m.msg_iov = piezas;
    m.msg_iovlen = static_cast<decltype(m.msg_iovlen)>(n);
    ssize_t r = sendmsg(s, &m, MSG_NOSIGNAL);
    if (r < 0) {
      if (errno == EINTR) continue;
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && espera(s, false)) continue;
      return false;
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
  return true;
}

bool recibe_todo(Socket s, uint8_t *d, size_t n) {
  while (n > 0) {
    ssize_t r = recv(s, d, n, 0);
    if (r > 0) {
      d += r;
      n -= static_cast<size_t>(r);
      continue;
    }
    if (r == 0) return false;
    if (errno == EINTR) continue;
    if ((errno == EAGAIN || errno == EWOULDBLOCK) && espera(s, true)) continue;
    return false;
  }
  return true;
}

size_t recibe_parte(Socket s, uint8_t *d, size_t n) {
  for (;;) {
    ssize_t r = recv(s, d, n, 0);
    if (r > 0) return static_cast<size_t>(r);
    if (r == 0) return 0;
    if (errno == EINTR) continue;
    if ((errno == EAGAIN || errno == EWOULDBLOCK) && espera(s, true)) continue;
    return 0;
  }
}
#endif

}  // namespace

}  // namespace fundix

using namespace fundix;

extern "C" {

qb_logico fichsock_graba_a_socket(const fichmem *fm, uint32_t sock) {
  if (fm == nullptr) {
    informa("(fm) != NULL", __LINE__);
    return FALSO;
  }
  // A failed memory file holds no record: it stays off the wire (its
  // failure was reported when it was made).
  if (fichmem_fallido(fm)) return FALSO;
  uint32_t n = fichmem_longitud(fm);
  if (n > FICHSOCK_MAX_LONGITUD) {
    informa("fundix: fichero de memoria mayor que FICHSOCK_MAX_LONGITUD: no se envia", __LINE__);
    return FALSO;
  }
  if (!winsock_listo()) return FALSO;
  const uint8_t *datos = fichmem_datos(fm);
  uint8_t cab[kCabeceraTrama];
  std::memcpy(cab, kMagiaTrama, 4);
  pon_le<uint32_t>(cab + 4, n);
  pon_le<uint32_t>(cab + 8, fichmem_calcula_crc32(fm));
  Socket s = static_cast<Socket>(sock);
  // Header and content leave in one call, so no small segment waits.
#if defined(_WIN32)
  WSABUF piezas[2] = {{static_cast<ULONG>(kCabeceraTrama), reinterpret_cast<char *>(cab)},
                      {n, const_cast<char *>(reinterpret_cast<const char *>(datos))}};
  return envia_todo(s, piezas, n > 0 ? 2 : 1) ? CIERTO : FALSO;
#else
  iovec piezas[2] = {{cab, kCabeceraTrama}, {const_cast<uint8_t *>(datos), n}};
  return envia_todo(s, piezas, n > 0 ? 2 : 1) ? CIERTO : FALSO;
#endif
}

fichmem *fichsock_lee_fichmem_de_socket(uint32_t sock) {
  if (!winsock_listo()) return nullptr;
  Socket s = static_cast<Socket>(sock);
  uint8_t cab[kCabeceraTrama];
  if (!recibe_todo(s, cab, sizeof cab)) return nullptr;
  if (std::memcmp(cab, kMagiaTrama, 4) != 0) return nullptr;
  uint32_t n = toma_le<uint32_t>(cab + 4);
  uint32_t esperado = toma_le<uint32_t>(cab + 8);
  if (n > FICHSOCK_MAX_LONGITUD) return nullptr;
  // The content arrives straight into the memory file's storage, which
  // doubles as it fills (the first step at most kTrozo, never past n); each
  // piece is checksummed as it arrives, while it is still in the cache.
  fichmem *fm = fichmem_crea();
  if (fm == nullptr) return nullptr;
  uint32_t crc = 0;
  uint32_t recibidos = 0;
  uint32_t cap = 0;
  uint8_t *d = nullptr;
  bool ok = true;
  while (ok && recibidos < n) {
    if (recibidos == cap) {
      uint64_t nueva = cap == 0 ? kTrozo : uint64_t{cap} * 2;
      if (nueva > n) nueva = n;
      cap = static_cast<uint32_t>(nueva);
      d = fichmem_nousar_reserva(fm, cap);
      ok = d != nullptr;
      if (!ok) {
        // Not an ordinary end of the stream: reported.
        informa("fundix: sin memoria para recibir el fichero de memoria", __LINE__);
        break;
      }
    }
    // Pieces of at most kPieza, checksummed while they are in the cache.
    size_t pide = cap - recibidos < kPieza ? cap - recibidos : kPieza;
    size_t r = recibe_parte(s, d + recibidos, pide);
    ok = r > 0;
    crc = quibio_crc32(crc, d + recibidos, static_cast<uint32_t>(r));
    recibidos += static_cast<uint32_t>(r);
  }
  if (!ok || crc != esperado || !fichmem_nousar_fija_longitud(fm, n)) {
    fichmem_destruye(&fm);
    return nullptr;
  }
  return fm;
}

}  // extern "C"
