// Benchmark of a memory file of 16 MiB sent over a loopback TCP connection
// (127.0.0.1 only): fichsock_graba_a_socket on one thread and
// fichsock_lee_fichmem_de_socket on the other, beside plain send and recv
// of the same bytes.  Both sockets time out after 10 s, so a side that
// stops early cannot hang the run.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include "fundix.h"
#include "quibio.h"

namespace {

// 16 × 1,048,576 = 16,777,216 bytes. Both benchmarks send this many, and pasa_fichmem compares
// this many.
constexpr uint32_t kLongitud = 16u << 20;

// A connected pair of loopback TCP sockets, closed when it goes.
class Conexion {
 public:
  Conexion() {
    // Process-wide: a write to a socket whose peer has closed then fails with an error instead of
    // killing the program.
    std::signal(SIGPIPE, SIG_IGN);
    const int escucha = ::socket(AF_INET, SOCK_STREAM, 0);
    if (escucha < 0) return;
    sockaddr_in dir{};
    dir.sin_family = AF_INET;
    dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t largo = sizeof dir;
    // Port 0 lets the kernel pick a free port. getsockname writes it back into dir, so it must run
    // before the connect below, which reads the port from there.
    if (::bind(escucha, reinterpret_cast<sockaddr *>(&dir), sizeof dir) == 0 &&
        ::listen(escucha, 1) == 0 &&
        ::getsockname(escucha, reinterpret_cast<sockaddr *>(&dir), &largo) == 0) {
      envia_ = ::socket(AF_INET, SOCK_STREAM, 0);
      // The listen backlog completes the connection before accept is called, so a single thread
      // can do both.
      if (envia_ >= 0 && ::connect(envia_, reinterpret_cast<sockaddr *>(&dir), sizeof dir) == 0) {
        recibe_ = ::accept(escucha, nullptr, nullptr);
      }
    }
    ::close(escucha);
    const timeval limite{10, 0};
    for (int s : {envia_, recibe_}) {
      if (s < 0) continue;
      ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &limite, sizeof limite);
      ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limite, sizeof limite);
    }
  }
  ~Conexion() {
    if (envia_ >= 0) ::close(envia_);
    if (recibe_ >= 0) ::close(recibe_);
  }
  // A copy would close the same two descriptors a second time.
  Conexion(const Conexion &) = delete;
  Conexion &operator=(const Conexion &) = delete;

  bool conectada() const { return envia_ >= 0 && recibe_ >= 0; }
  int envia() const { return envia_; }
  int recibe() const { return recibe_; }

 private:
  int envia_ = -1;
  int recibe_ = -1;
};

// Xorshift from a fixed non-zero seed, keeping the low byte of each state: every call yields the
// same bytes, and the state never falls to zero.
std::vector<uint8_t> contenido() {
  std::vector<uint8_t> v(kLongitud);
  uint32_t x = 2463534242u;
  for (uint8_t &b : v) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  return v;
}

// One memory file across: true when it arrived whole (and, when
// compara, byte for byte equal).
bool pasa_fichmem(const Conexion &c, const fichmem *fm, bool compara) {
  // Sending needs its own thread: one thread doing both could block once the socket buffers fill,
  // with nobody reading. The lambda holds references to this call's parameters, so the join must
  // come before returning.
  std::thread emisor([&] { fichsock_graba_a_socket(fm, static_cast<uint32_t>(c.envia())); });
  fichmem *recibido = fichsock_lee_fichmem_de_socket(static_cast<uint32_t>(c.recibe()));
  emisor.join();
  // The length test guards the memcmp, which reads kLongitud bytes whatever the real length; fm
  // must therefore hold that many.
  bool bien = recibido != nullptr && fichmem_longitud(recibido) == fichmem_longitud(fm);
  if (bien && compara)
    bien = std::memcmp(fichmem_datos(recibido), fichmem_datos(fm), kLongitud) == 0;
  fichmem_destruye(&recibido);
  return bien;
}

void BM_socket_nuestro(benchmark::State &estado) {
  const std::vector<uint8_t> datos = contenido();
  fichmem *fm = fichmem_crea_de_bytes(datos.data(), kLongitud);
  Conexion c;
  // One untimed pass checks the contents, so the timed loop can compare lengths only. conectada is
  // tested first, which keeps a descriptor of -1 out of the casts to uint32_t.
  if (!c.conectada() || fm == nullptr || !pasa_fichmem(c, fm, true)) {
    fichmem_destruye(&fm);
    estado.SkipWithError("the memory file did not come across whole");
    return;
  }
  for (auto _ : estado) {
    if (!pasa_fichmem(c, fm, false)) {
      estado.SkipWithError("the memory file did not come across whole");
      break;
    }
  }
  fichmem_destruye(&fm);
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations()) * kLongitud);
}

void BM_socket_send_recv(benchmark::State &estado) {
  const std::vector<uint8_t> datos = contenido();
  std::vector<uint8_t> destino(kLongitud);
  Conexion c;
  if (!c.conectada()) {
    estado.SkipWithError("no loopback connection");
    return;
  }
  for (auto _ : estado) {
    std::thread emisor([&] {
      size_t hecho = 0;
      while (hecho < kLongitud) {
        // send may take only part: after 1,000,000 bytes the next call starts at that offset and
        // asks for 15,777,216.
        const ssize_t n = ::send(c.envia(), datos.data() + hecho, kLongitud - hecho, MSG_NOSIGNAL);
        if (n <= 0) return;
        hecho += static_cast<size_t>(n);
      }
    });
    size_t hecho = 0;
    while (hecho < kLongitud) {
      const ssize_t n = ::recv(c.recibe(), destino.data() + hecho, kLongitud - hecho, 0);
      // 0 means the peer closed, negative an error or the timeout; hecho then stays short and the
      // check after the join reports it.
      if (n <= 0) break;
      hecho += static_cast<size_t>(n);
    }
    emisor.join();
    if (hecho != kLongitud) {
      estado.SkipWithError("the bytes did not come across whole");
      break;
    }
    benchmark::DoNotOptimize(destino.data());
  }
  estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations()) * kLongitud);
}

}  // namespace

// Wall-clock time, because the work is split between two threads and the main thread's CPU time
// would miss the sender's share.
BENCHMARK(BM_socket_nuestro)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_socket_send_recv)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
