// escribe_dorado.cpp - writes the golden set (the record of dorado.h) into
// the current folder, in both encodings: as files through fundix's file
// contexts, as memory files, and as the socket frames that carry those
// memory files.  It was built against the release at commit e5c84bf and
// run natively and under wine; the two runs gave the same bytes, which are
// kept in fixtures/ (README.md there says how to make them again).  It uses
// only the sibling API of that release; exit status 0 when every write
// succeeded with no report.
#include <cstdio>
#include <string>
#include <thread>

#include "dorado.h"
#include "fundix.h"
#include "qbassert.h"
#include "quibio.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
using Socket = SOCKET;
static void cierra(Socket s) {
  closesocket(s);
}
static bool inicia_sockets() {
  WSADATA wsa;
  return WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
}
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
using Socket = int;
static void cierra(Socket s) {
  close(s);
}
static bool inicia_sockets() {
  return true;
}
#endif

namespace {

int informes = 0;

void cuenta_informe(const char *expresion, const char *ubicacion, int linea) {
  ++informes;
  std::fprintf(stderr, "informe: %s (%s:%d)\n", expresion, ubicacion, linea);
}

bool guarda(const char *nombre, const std::string &bytes) {
  FILE *f = std::fopen(nombre, "wb");
  if (f == nullptr) return false;
  bool bien = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && bien;
}

std::basic_string<qb_wchar> ancho(const char *s) {
  return std::basic_string<qb_wchar>(s, s + std::strlen(s));
}

// The record through a file context (binary or editable text).
bool escribe_fichero(const char *nombre, bool texto, dorado::Dorado &d) {
  lc_fichero *f = f_lc_fopen_u(ancho(nombre).c_str(), ancho(texto ? "w+t" : "w+b").c_str(),
                               "escribe_dorado", __LINE__);
  if (f == nullptr) return false;
  quibsave *c = texto ? quibsave_registra_texto_editable(f) : quibsave_registra_bin(f);
  dorado::registra(c, d);
  bool bien = quibsave_libera(&c) != 0;
  return lc_fclose_al_final(f) != 0 && bien;
}

// The record into a new memory file, and its bytes.
std::string escribe_fichmem(bool texto, dorado::Dorado &d) {
  quibsave *c = texto ? quibsave_fichmem_texto_para_escritura() : quibsave_fichmem_para_escritura();
  dorado::registra(c, d);
  fichmem *fm = quibsave_cierra_fichmem_para_escritura(&c);
  std::string r(reinterpret_cast<const char *>(fichmem_datos(fm)), fichmem_longitud(fm));
  fichmem_destruye(&fm);
  return r;
}

// The bytes fundix puts on a loopback TCP connection to send the memory
// file holding bytes: a sender thread sends and closes its end, this one
// reads until the close.
std::string trama(const std::string &bytes) {
  Socket escucha = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in dir{};
  dir.sin_family = AF_INET;
  dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof dir;
  if (bind(escucha, reinterpret_cast<sockaddr *>(&dir), sizeof dir) != 0 ||
      listen(escucha, 1) != 0 ||
      getsockname(escucha, reinterpret_cast<sockaddr *>(&dir), &n) != 0) {
    return "";
  }
  Socket emisor = socket(AF_INET, SOCK_STREAM, 0);
  if (connect(emisor, reinterpret_cast<sockaddr *>(&dir), sizeof dir) != 0) return "";
  Socket receptor = accept(escucha, nullptr, nullptr);
  cierra(escucha);
  bool enviada = false;
  std::thread hilo([&] {
    fichmem *fm = fichmem_crea_de_bytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    enviada = fichsock_graba_a_socket(fm, static_cast<uint32_t>(emisor)) != 0;
    fichmem_destruye(&fm);
    cierra(emisor);
  });
  std::string r;
  char b[65536];
  for (int k; (k = static_cast<int>(recv(receptor, b, sizeof b, 0))) > 0;) r.append(b, k);
  hilo.join();
  cierra(receptor);
  return enviada ? r : "";
}

}  // namespace

int main() {
  if (!inicia_sockets()) return 1;
  qbassert_instala_manejador(cuenta_informe);
  dorado::Dorado d = dorado::esperado();
  bool bien = escribe_fichero("registro.bin", false, d) && escribe_fichero("registro.txt", true, d);
  for (bool texto : {false, true}) {  // a record of no fields
    lc_fichero *f = f_lc_fopen_u(ancho(texto ? "vacio.txt" : "vacio.bin").c_str(),
                                 ancho(texto ? "w+t" : "w+b").c_str(), "escribe_dorado", __LINE__);
    if (f == nullptr) return 1;
    quibsave *c = texto ? quibsave_registra_texto_editable(f) : quibsave_registra_bin(f);
    bien = quibsave_libera(&c) != 0 && bien;
    bien = lc_fclose_al_final(f) != 0 && bien;
  }
  const std::string bin = escribe_fichmem(false, d), txt = escribe_fichmem(true, d);
  const std::string trama_bin = trama(bin), trama_txt = trama(txt);
  bien = bien && !trama_bin.empty() && !trama_txt.empty();
  bien = guarda("fichmem.bin", bin) && guarda("fichmem.txt", txt) && bien;
  bien = guarda("trama.bin", trama_bin) && guarda("trama_texto.bin", trama_txt) && bien;
  if (!bien || informes != 0) {
    std::fprintf(stderr, "escribe_dorado: fallo (%d informes)\n", informes);
    return 1;
  }
  return 0;
}
