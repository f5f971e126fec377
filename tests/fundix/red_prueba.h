// red_prueba.h - loopback TCP connections for the socket tests, on
// Winsock and on POSIX sockets.
#ifndef ZUNDRA_TEST_RED_PRUEBA_H
#define ZUNDRA_TEST_RED_PRUEBA_H

#include <cstddef>
#include <cstdint>
#include <string>

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace prueba {

#if defined(_WIN32)
using Socket = SOCKET;
inline void cierra_socket(Socket s) {
  closesocket(s);
}
#else
using Socket = int;
inline void cierra_socket(Socket s) {
  close(s);
}
#endif

// Two ends of one loopback TCP connection.
struct Conexion {
  Socket a;  // the accepted end
  Socket b;  // the connecting end
  uint32_t sa() const { return static_cast<uint32_t>(a); }
  uint32_t sb() const { return static_cast<uint32_t>(b); }
};

inline Conexion conecta() {
#if defined(_WIN32)
  static const bool listo = [] {
    WSADATA d;
    return WSAStartup(MAKEWORD(2, 2), &d) == 0;
  }();
  (void)listo;
#endif
  Socket escucha = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in dir{};
  dir.sin_family = AF_INET;
  dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  dir.sin_port = 0;
  bind(escucha, reinterpret_cast<sockaddr *>(&dir), sizeof dir);
  listen(escucha, 1);
  socklen_t n = sizeof dir;
  getsockname(escucha, reinterpret_cast<sockaddr *>(&dir), &n);
  Socket b = socket(AF_INET, SOCK_STREAM, 0);
  connect(b, reinterpret_cast<sockaddr *>(&dir), sizeof dir);
  Socket a = accept(escucha, nullptr, nullptr);
  cierra_socket(escucha);
#if defined(_WIN32)
  // Wine's blocking calls now and then miss a peer's reset and wait for
  // good; a minute's limit on every call makes such a run fail instead of
  // hanging the suite (no call of these tests waits that long otherwise).
  const DWORD limite_ms = 60000;
  for (Socket s : {a, b}) {
    for (int opcion : {SO_RCVTIMEO, SO_SNDTIMEO}) {
      setsockopt(s, SOL_SOCKET, opcion, reinterpret_cast<const char *>(&limite_ms),
                 sizeof limite_ms);
    }
  }
#endif
  return {a, b};
}

// Sends all bytes (the test's own frames, good or bad).
inline void envia_crudo(Socket s, const std::string &bytes) {
  size_t hecho = 0;
  while (hecho < bytes.size()) {
    int r =
        static_cast<int>(send(s, bytes.data() + hecho, static_cast<int>(bytes.size() - hecho), 0));
    if (r <= 0) return;
    hecho += static_cast<size_t>(r);
  }
}

// Closes so that the peer sees a reset rather than an orderly end.
inline void cierra_con_reset(Socket s) {
  linger l{};
  l.l_onoff = 1;
  l.l_linger = 0;
  setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&l), sizeof l);
  cierra_socket(s);
}

}  // namespace prueba

#endif
