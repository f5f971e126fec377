// trama_socket.cpp - libFuzzer target for fundix's socket frame reader:
// the input is what a peer sends through a socket pair before it closes
// (at most 64 KiB); every frame received is then read as a record.  Bit 0
// of the first byte puts back a valid frame checksum when the first
// frame's length fits, so that mutations reach the record reader.
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "registro_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::prepara();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *datos, size_t n) {
  if (n < 1 || n > 65536) return 0;
  uint8_t modo = datos[0];
  std::string b(reinterpret_cast<const char *>(datos + 1), n - 1);
  if ((modo & 1) && b.size() >= 12) {
    uint32_t largo = 0;
    for (int i = 0; i < 4; ++i) largo |= uint32_t{static_cast<uint8_t>(b[4 + i])} << (8 * i);
    if (largo <= b.size() - 12) {
      uint32_t crc = quibio_crc32(0, b.data() + 12, largo);
      for (int i = 0; i < 4; ++i) b[8 + i] = static_cast<char>(crc >> (8 * i));
    }
  }
  int par[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, par) != 0) return 0;
  for (size_t hecho = 0; hecho < b.size();) {
    ssize_t r = send(par[1], b.data() + hecho, b.size() - hecho, MSG_NOSIGNAL);
    if (r <= 0) break;
    hecho += static_cast<size_t>(r);
  }
  shutdown(par[1], SHUT_WR);
  while (fichmem *fm = fichsock_lee_fichmem_de_socket(static_cast<uint32_t>(par[0]))) {
    quibsave *c = quibsave_fichmem_para_lectura(fm);
    fuzz::lee_registro(c);
    quibsave_cierra_fichmem_para_lectura(&c);
    fichmem_destruye(&fm);
  }
  close(par[0]);
  close(par[1]);
  fuzz::comprueba_vivos();
  return 0;
}
