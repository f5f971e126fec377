// red_prueba.h - loopback TCP connections for the socket tests, on
// Winsock and on POSIX sockets (used by tests/fundix, tests/fallos and
// others).
//
// A test that writes to one end and then reads the other in the same
// thread does so only with less than 1 KiB, which the smallest socket
// buffers (a few KiB) always hold; more leaves from, or arrives on, a
// thread of its own.  A test that needs a peer that stalls, trickles or
// fails plays it through the library's table of system methods, never
// through the kernel's buffer sizes.
#ifndef ZUNDRA_TEST_RED_PRUEBA_H
#define ZUNDRA_TEST_RED_PRUEBA_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace prueba {

// Per system: the socket, its closing, the caller's time limit on it
// (SO_RCVTIMEO or SO_SNDTIMEO, in ms; 0 for none; true when set) and its
// non-blocking mode (true when set).
#if defined(_WIN32)
using Socket = SOCKET;
inline void cierra_socket(Socket s) {
  closesocket(s);
}
inline bool pon_plazo(Socket s, int opcion, int ms) {
  DWORD v = static_cast<DWORD>(ms);
  return setsockopt(s, SOL_SOCKET, opcion, reinterpret_cast<const char *>(&v), sizeof v) == 0;
}
inline bool pon_no_bloqueante(Socket s) {
  u_long si = 1;
  return ioctlsocket(s, FIONBIO, &si) == 0;
}
// Winsock, started once per process.
inline void arranca_sockets() {
  static const bool listo = [] {
    WSADATA d;
    return WSAStartup(MAKEWORD(2, 2), &d) == 0;
  }();
  (void)listo;
}
// Wine's blocking calls now and then miss a peer's reset and wait for
// good; a minute's limit on every call makes such a run fail instead of
// hanging the suite (no call of these tests waits that long otherwise).
inline void limita_llamadas(Socket s) {
  for (int opcion : {SO_RCVTIMEO, SO_SNDTIMEO}) pon_plazo(s, opcion, 60000);
}
// The flags of a send: Winsock raises no signal for a peer gone.
inline constexpr int kEnvioSinSenal = 0;
#else
using Socket = int;
inline void cierra_socket(Socket s) {
  close(s);
}
inline bool pon_plazo(Socket s, int opcion, int ms) {
  timeval v{ms / 1000, (ms % 1000) * 1000};
  return setsockopt(s, SOL_SOCKET, opcion, &v, sizeof v) == 0;
}
inline bool pon_no_bloqueante(Socket s) {
  return fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK) == 0;
}
inline void arranca_sockets() {}
inline void limita_llamadas(Socket) {}
inline constexpr int kEnvioSinSenal = MSG_NOSIGNAL;
#endif

// Two ends of one loopback TCP connection.
struct Conexion {
  Socket a;  // the accepted end
  Socket b;  // the connecting end
  uint32_t sa() const { return static_cast<uint32_t>(a); }
  uint32_t sb() const { return static_cast<uint32_t>(b); }
};

// A loopback connection.
inline Conexion conecta() {
  arranca_sockets();
  auto comprueba = [](bool bien, const char *paso) {
    if (!bien) ADD_FAILURE() << "loopback connection: " << paso << " failed";
  };
  Socket escucha = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in dir{};
  dir.sin_family = AF_INET;
  dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  dir.sin_port = 0;
  comprueba(bind(escucha, reinterpret_cast<sockaddr *>(&dir), sizeof dir) == 0, "bind");
  comprueba(listen(escucha, 1) == 0, "listen");
  socklen_t n = sizeof dir;
  getsockname(escucha, reinterpret_cast<sockaddr *>(&dir), &n);
  Socket b = socket(AF_INET, SOCK_STREAM, 0);
  comprueba(connect(b, reinterpret_cast<sockaddr *>(&dir), sizeof dir) == 0, "connect");
  Socket a = accept(escucha, nullptr, nullptr);
  cierra_socket(escucha);
  limita_llamadas(a);
  limita_llamadas(b);
  return {a, b};
}

// Sends all bytes (the test's own frames, good or bad); stops when the
// connection fails (without a signal where the peer is gone).
inline void envia_crudo(Socket s, const std::string &bytes) {
  const int opciones = kEnvioSinSenal;
  size_t hecho = 0;
  while (hecho < bytes.size()) {
    int r = static_cast<int>(
        send(s, bytes.data() + hecho, static_cast<int>(bytes.size() - hecho), opciones));
    if (r <= 0) return;
    hecho += static_cast<size_t>(r);
  }
}

// Every byte that arrives on s until the peer closes.
inline std::string lee_hasta_el_cierre(Socket s) {
  std::string r;
  char b[65536];
  for (int n; (n = static_cast<int>(recv(s, b, sizeof b, 0))) > 0;) r.append(b, n);
  return r;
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
