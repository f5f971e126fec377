// cruce.cpp - one record moved between builds: each build (Linux,
// 32-bit and 64-bit Windows) runs this program, and tests/cruce/cruce.cmake
// has every build read what every other build wrote, and has processes of
// two builds exchange the record over a loopback socket.
//
//   cruce escribe DIR   writes DIR/registro.bin (binary file),
//                       DIR/registro.txt (editable text file) and
//                       DIR/registro.fm (the bytes of the memory file)
//   cruce lee DIR       reads the three and checks every value
//   cruce servidor      listens on 127.0.0.1, prints the port on a line of
//                       its own, takes one connection, reads a record
//                       from it, checks it and sends its own back
//   cruce cliente       reads the port from standard input, connects,
//                       sends the record, reads one back and checks it
// Exit status 0 when everything held; each fault is named on stderr.
//
// The record and the extra argument live in memory at the top of the
// address space (above 4 GiB in a 64-bit process), and every callback
// checks that it was handed the very pointer given, so a pointer cut to
// 32 bits on the way through zundra is caught.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "fundix.h"
#include "quibio.h"
#include "quibstr.h"
#include "zundra.h"

namespace {

int fallos = 0;

void falla(const std::string &que) {
  std::fprintf(stderr, "cruce: %s\n", que.c_str());
  ++fallos;
}

// Memory for records and the extra argument, taken from the top of the
// address space, so that in a 64-bit process its addresses need more
// than 32 bits.
// The system's reservation: nullptr when there is no room.
#if defined(_WIN32)
void *reserva_alta(size_t n) {
  return VirtualAlloc(nullptr, n, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE);
}
#else
void *reserva_alta(size_t n) {
  void *p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}
#endif

void *memoria_alta(size_t n) {
  void *p = reserva_alta(n);
  if (p == nullptr) {
    std::fprintf(stderr, "cruce: no memory\n");
    std::exit(2);
  }
  if (sizeof(void *) == 8 && reinterpret_cast<uintptr_t>(p) >> 32 == 0) {
    std::fprintf(stderr, "cruce: the record's memory lies below 4 GiB; the test proves nothing\n");
    std::exit(2);
  }
  return p;
}

struct Punto {
  int32_t x;
  double y;
};

// A record of every field kind, with pointers (of the build's width)
// among its fields.  Read records own their strings, block and arrays.
struct Registro {
  int8_t i8;
  int16_t i16;
  int32_t i32;
  int64_t i64;
  uint64_t u64;
  qb_logico logico;
  double real;
  double nan;
  char *cadena;
  qb_wchar *ancha;
  void *bloque;
  uint32_t num_bloque;
  uint32_t num_puntos;
  Punto puntos[3];
  double *reales;
  uint32_t num_reales;
  int32_t *enteros;
  uint32_t num_enteros;
};

// The values every build writes: extremes of each width, doubles that
// a decimal spelling could get wrong, text outside ASCII (narrow bytes
// as they stand; wide with a surrogate pair), a block with every kind of
// byte.
char cadena_esperada[] = "comillas \" barra \\ fin\n\t\x01\xe9\xff";
const qb_wchar ancha_esperada[] = {'a', 0x00F1, 0x20AC, 0xD83D, 0xDE00, '"', 0};
unsigned char bloque_esperado[] = {0x00, 0xFF, 0x0D, 0x0A, 0x1A, 0x80, 'Q', 'B'};
double reales_esperados[] = {0.1, -0.0, 1e-310, 1.7976931348623157e308, -2.5};
int32_t enteros_esperados[] = {INT32_MIN, -1, 0, 1, INT32_MAX};

// Doubles handled by their bits: on 32-bit x86 a double passed or
// returned by value goes through the x87 stack, which quiets a
// signalling NaN.
uint64_t bits(const double &d) {
  uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

Registro *esperado() {
  static Registro *r = nullptr;
  if (r != nullptr) return r;
  r = new (memoria_alta(sizeof(Registro))) Registro{};
  r->i8 = INT8_MIN;
  r->i16 = INT16_MAX;
  r->i32 = INT32_MIN;
  r->i64 = INT64_MIN + 1;
  r->u64 = UINT64_MAX - 1;
  r->logico = CIERTO;
  r->real = 1.0 / 3.0;
  const uint64_t nan_senalizadora = 0x7FF4000000000001ull;  // with a payload
  std::memcpy(&r->nan, &nan_senalizadora, sizeof r->nan);
  r->cadena = cadena_esperada;
  r->ancha = const_cast<qb_wchar *>(ancha_esperada);
  r->bloque = bloque_esperado;
  r->num_bloque = sizeof bloque_esperado;
  r->num_puntos = 3;
  r->puntos[0] = {-7, 0.5};
  r->puntos[1] = {0, -1e300};
  r->puntos[2] = {123456789, 6.02214076e23};
  r->reales = reales_esperados;
  r->num_reales = sizeof reales_esperados / sizeof reales_esperados[0];
  r->enteros = enteros_esperados;
  r->num_enteros = sizeof enteros_esperados / sizeof enteros_esperados[0];
  return r;
}

// The last record handed to a callback, which must be the one given.
const void *esperado_en_callback = nullptr;

void registra(quibsave *c, Registro &r) {
  quibsave_int8(c, "i8", &r.i8);
  quibsave_int16(c, "i16", &r.i16);
  quibsave_int32(c, "i32", &r.i32);
  quibsave_int64(c, "i64", &r.i64);
  quibsave_uint64(c, "u64", &r.u64);
  quibsave_logico(c, "logico", &r.logico);
  quibsave_double(c, "real", &r.real);
  quibsave_double(c, "nan", &r.nan);
  quibsave_cadena(c, "cadena", &r.cadena);
  quibsave_cadena_u(c, "ancha", &r.ancha);
  quibsave_bytes(c, "bloque", &r.bloque, &r.num_bloque);
  quibsave_secuencia(c, "puntos", &r.num_puntos);
  if (r.num_puntos > 3) {
    quibsave_marca_error(c, "more than 3 points");
    r.num_puntos = 0;
  }
  for (uint32_t i = 0; i < r.num_puntos; ++i) {
    quibsave_int32(c, "x", &r.puntos[i].x);
    quibsave_double(c, "y", &r.puntos[i].y);
  }
  quibsave_fin_secuencia(c);
  quibsave_array_double(c, "reales", &r.reales, &r.num_reales);
  quibsave_array_int32(c, "enteros", &r.enteros, &r.num_enteros);
}

void graba(void *estructura, quibsave *c) {
  if (estructura != esperado_en_callback) falla("the write callback got another record pointer");
  registra(c, *static_cast<Registro *>(estructura));
}

void *lee(quibsave *c) {
  Registro *r = new (memoria_alta(sizeof(Registro))) Registro{};
  registra(c, *r);
  return r;
}

// The write callback of the equality with an extra argument: the extra
// is the record's own address, so it must arrive whole.
void graba_con_extra(void *estructura, void *extra, quibsave *c) {
  if (extra != estructura) falla("the extra argument arrived changed");
  registra(c, *static_cast<Registro *>(estructura));
}

template <class T>
bool mismos(const T *a, const T *b, size_t n) {
  return (a == nullptr) == (b == nullptr) && (n == 0 || std::memcmp(a, b, n * sizeof(T)) == 0);
}

size_t longitud_ancha(const qb_wchar *w) {
  size_t n = 0;
  while (w != nullptr && w[n] != 0) ++n;
  return n;
}

// Checks r against the expected record, field by field (doubles by their
// bits), then through zundra's equality and checksum.
void comprueba(const Registro *r, const std::string &de) {
  if (r == nullptr) {
    falla(de + ": no record read");
    return;
  }
  const Registro &e = *esperado();
  auto campo = [&](bool bien, const char *nombre) {
    if (!bien) falla(de + ": field " + nombre + " differs");
  };
  campo(r->i8 == e.i8, "i8");
  campo(r->i16 == e.i16, "i16");
  campo(r->i32 == e.i32, "i32");
  campo(r->i64 == e.i64, "i64");
  campo(r->u64 == e.u64, "u64");
  campo(r->logico == e.logico, "logico");
  campo(bits(r->real) == bits(e.real), "real");
  campo(bits(r->nan) == bits(e.nan), "nan");
  campo(r->cadena != nullptr && std::strcmp(r->cadena, e.cadena) == 0, "cadena");
  campo(longitud_ancha(r->ancha) == longitud_ancha(e.ancha) &&
            mismos(r->ancha, e.ancha, longitud_ancha(e.ancha) + 1),
        "ancha");
  campo(
      r->num_bloque == e.num_bloque && mismos(static_cast<unsigned char *>(r->bloque),
                                              static_cast<unsigned char *>(e.bloque), e.num_bloque),
      "bloque");
  bool puntos = r->num_puntos == e.num_puntos;
  for (uint32_t i = 0; puntos && i < e.num_puntos; ++i) {
    puntos = r->puntos[i].x == e.puntos[i].x && bits(r->puntos[i].y) == bits(e.puntos[i].y);
  }
  campo(puntos, "puntos");
  campo(r->num_reales == e.num_reales && mismos(r->reales, e.reales, e.num_reales), "reales");
  campo(r->num_enteros == e.num_enteros && mismos(r->enteros, e.enteros, e.num_enteros), "enteros");

  void *leido = const_cast<Registro *>(r);
  esperado_en_callback = leido;
  uint32_t crc_leido = fistruct_nousar_calcula_crc32(leido, graba);
  if (fistruct_nousar_son_iguales_con_extra(leido, leido, graba_con_extra, leido) != CIERTO) {
    falla(de + ": the record is not equal to itself");
  }
  esperado_en_callback = esperado();
  uint32_t crc_esperado = fistruct_nousar_calcula_crc32(esperado(), graba);
  if (crc_leido != crc_esperado) {
    falla(de + ": checksum " + std::to_string(crc_leido) + ", expected " +
          std::to_string(crc_esperado));
  }
}

std::string en(const std::string &dir, const char *nombre) {
  return dir + "/" + nombre;
}

int escribe(const std::string &dir) {
  esperado_en_callback = esperado();
  fistruct_nousar_graba(esperado(), en(dir, "registro.bin").c_str(), graba);
  fistruct_nousar_graba_texto_editable(esperado(), en(dir, "registro.txt").c_str(), graba);
  fichmem *fm = fistruct_nousar_graba_fichmem(esperado(), graba);
  if (fm == nullptr) {
    falla("no memory file written");
    return 1;
  }
  FILE *f = std::fopen(en(dir, "registro.fm").c_str(), "wb");
  if (f == nullptr ||
      std::fwrite(fichmem_datos(fm), 1, fichmem_longitud(fm), f) != fichmem_longitud(fm) ||
      std::fclose(f) != 0) {
    falla("registro.fm could not be written");
  }
  fichmem_destruye(&fm);
  return fallos == 0 ? 0 : 1;
}

int lee_de(const std::string &dir) {
  comprueba(
      static_cast<Registro *>(fistruct_nousar_lee(en(dir, "registro.bin").c_str(), CIERTO, lee)),
      dir + "/registro.bin");
  comprueba(static_cast<Registro *>(
                fistruct_nousar_lee_texto_editable(en(dir, "registro.txt").c_str(), lee)),
            dir + "/registro.txt");
  std::vector<unsigned char> bytes;
  if (FILE *f = std::fopen(en(dir, "registro.fm").c_str(), "rb")) {
    unsigned char b[4096];
    for (size_t n; (n = std::fread(b, 1, sizeof b, f)) > 0;) bytes.insert(bytes.end(), b, b + n);
    std::fclose(f);
  }
  fichmem *fm = fichmem_crea_de_bytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
  comprueba(static_cast<Registro *>(fistruct_nousar_lee_fichmem(fm, lee)), dir + "/registro.fm");
  fichmem_destruye(&fm);
  return fallos == 0 ? 0 : 1;
}

// ---- sockets --------------------------------------------------------------

#if defined(_WIN32)
using Socket = SOCKET;
using socklen_t = int;
const Socket kSinSocket = INVALID_SOCKET;
void cierra(Socket s) {
  closesocket(s);
}
bool inicia_sockets() {
  WSADATA d;
  return WSAStartup(MAKEWORD(2, 2), &d) == 0;
}
#else
using Socket = int;
const Socket kSinSocket = -1;
void cierra(Socket s) {
  close(s);
}
bool inicia_sockets() {
  return true;
}
#endif

// The 32-bit value zundra takes for a socket (fundix.h tells why a
// Windows socket handle fits).
uint32_t como_export(Socket s) {
  return static_cast<uint32_t>(s);
}

void intercambia(Socket s, bool primero_envia) {
  esperado_en_callback = esperado();
  if (primero_envia) fistruct_nousar_graba_en_socket(esperado(), como_export(s), graba);
  comprueba(static_cast<Registro *>(fistruct_nousar_lee_de_socket(como_export(s), lee)),
            "the socket");
  esperado_en_callback = esperado();
  if (!primero_envia) fistruct_nousar_graba_en_socket(esperado(), como_export(s), graba);
}

sockaddr_in loopback(uint16_t puerto) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(puerto);
  return a;
}

int servidor() {
  Socket escucha = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback(0);
  socklen_t n = sizeof a;
  if (escucha == kSinSocket || bind(escucha, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
      listen(escucha, 1) != 0 || getsockname(escucha, reinterpret_cast<sockaddr *>(&a), &n) != 0) {
    falla("the server could not listen");
    return 1;
  }
  std::printf("%u\n", static_cast<unsigned>(ntohs(a.sin_port)));
  std::fflush(stdout);
  Socket s = accept(escucha, nullptr, nullptr);
  if (s == kSinSocket) {
    falla("the server took no connection");
    return 1;
  }
  intercambia(s, false);
  cierra(s);
  cierra(escucha);
  return fallos == 0 ? 0 : 1;
}

int cliente() {
  unsigned puerto = 0;
  if (std::scanf("%u", &puerto) != 1 || puerto == 0 || puerto > 65535) {
    falla("no port on standard input");
    return 1;
  }
  Socket s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback(static_cast<uint16_t>(puerto));
  if (s == kSinSocket || connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    falla("the client could not connect");
    return 1;
  }
  intercambia(s, true);
  cierra(s);
  return fallos == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (!inicia_sockets()) return 2;
  std::string modo = argc > 1 ? argv[1] : "";
  if (modo == "escribe" && argc == 3) return escribe(argv[2]);
  if (modo == "lee" && argc == 3) return lee_de(argv[2]);
  if (modo == "servidor" && argc == 2) return servidor();
  if (modo == "cliente" && argc == 2) return cliente();
  std::fprintf(stderr, "use: cruce escribe DIR | lee DIR | servidor | cliente\n");
  return 2;
}
