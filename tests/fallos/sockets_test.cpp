// sockets_test.cpp - sockets that fail or close in the middle of a frame,
// and peers that go silent, trickle or stop taking while the caller's time
// limits or the thread's bound on a frame run.  The faults that need a
// peer in a given state are played through fundix's table of system
// methods (fundix_nousar_sistema): no kernel buffer sizes, no real waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "fallos_prueba.h"
#include "fundix.h"
#include "quibio.h"
#include "red_prueba.h"
#include "registro_prueba.h"
#include "sistema.h"
#include "soporte.h"
#include "zundra.h"

namespace prueba {
namespace {

// ---- sockets ------------------------------------------------------------

// What fundix reports when the caller's limit runs out.
const char kPlazoRecepcion[] =
    "fundix: plazo de recepcion agotado (SO_RCVTIMEO): no se recibe el fichero de memoria";
const char kPlazoEnvio[] =
    "fundix: plazo de envio agotado (SO_SNDTIMEO): no se envia el fichero de memoria";

int llamadas_de_lectura = 0;

void *lee_y_cuenta(quibsave *c) {
  ++llamadas_de_lectura;
  return lee_registro(c);
}

// The peer closes after each byte of a frame in turn, orderly or with a
// reset: the read gives NULL, calls no callback, reports nothing and
// leaves nothing alive; only the whole frame gives the record.
TEST(Fallos, ElOtroExtremoCierraEnMitadDeLaTrama) {
  Ejemplo e;
  fichmem *fm = escribe(e.r);
  const std::string trama = trama_de(fm);
  fichmem_destruye(&fm);
  ASSERT_EQ(12 + encoding_de(e.r).size(), trama.size());

  CapturaInformes informes;
  Vivos antes = vivos();
  for (bool reset : {false, true}) {
    for (size_t corte = 0; corte < trama.size(); ++corte) {
      SCOPED_TRACE(std::to_string(corte) +
                   (reset ? " bytes, then a reset" : " bytes, then closed"));
      Conexion k = conecta();
      envia_crudo(k.b, trama.substr(0, corte));
      if (reset) {
        cierra_con_reset(k.b);
      } else {
        cierra_socket(k.b);
      }
      llamadas_de_lectura = 0;
      EXPECT_EQ(nullptr, fistruct_nousar_lee_de_socket(k.sa(), lee_y_cuenta));
      cierra_socket(k.a);
      EXPECT_EQ(0, llamadas_de_lectura);
      if (HasFailure()) return;  // one cut's report is enough
    }
  }
  EXPECT_EQ(0u, informes.cuantos());
  EXPECT_EQ(describe(antes), describe(vivos()));
  // The whole frame still arrives.
  Conexion k = conecta();
  envia_crudo(k.b, trama);
  cierra_socket(k.b);
  EXPECT_EQ(encoding_de(e.r), leido(fistruct_nousar_lee_de_socket(k.sa(), lee_registro)));
  cierra_socket(k.a);
}

// ---- a peer played through fundix's table ---------------------------------

// A connection whose far end, time and limits the test plays through
// fundix's table of system methods (fundix_nousar_sistema): what the peer
// sends and when, what it takes, the caller's limits and the clock.  No
// system socket, buffer size or real wait is involved, so each case
// reaches its fault the same way on every run.
struct Par {
  // What fundix receives.
  std::string llega;                      // the bytes the peer sends, in order
  size_t calla_tras = std::string::npos;  // after this many the peer goes silent for good
  int64_t pausa_ms = 0;                   // a trickle: the peer's pause after each byte
  bool reset_al_final = false;            // after llega a reset, not the end of the stream
  // What fundix sends.
  size_t toma = std::string::npos;  // bytes the peer takes before it takes no more
  bool reset_al_llenar = false;     // then a reset, not silence
  // The caller's socket.
  int rcvtimeo_ms = -1;  // SO_RCVTIMEO (-1: none)
  int sndtimeo_ms = -1;  // SO_SNDTIMEO (-1: none)
  bool no_bloqueante = false;
  // What happened.
  int64_t reloj = 0;     // the played clock, in ms
  size_t dados = 0;      // bytes fundix received
  int64_t proximo = 0;   // when the next trickled byte is there
  size_t tomados = 0;    // bytes fundix sent
  bool colgado = false;  // fundix waited without a limit on a silent peer: it would hang
};

Par par;
constexpr int64_t kNunca = INT64_MAX;
// A socket number that names no socket: every call on it is the table's.
constexpr uint32_t kSocketJugado = 0x7FFF0001u;

bool termino() {
  return par.dados >= par.llega.size() && par.calla_tras > par.dados;
}
// When the next byte is there (kNunca: the peer is silent for good).
int64_t siguiente() {
  if (par.dados >= std::min(par.calla_tras, par.llega.size())) return kNunca;
  return par.pausa_ms > 0 ? par.proximo : par.reloj;
}

namespace sistema = zundra_sistema;

sistema::Estado par_recibe(sistema::Zocalo, void *destino, size_t n, size_t *recibidos) {
  for (;;) {
    if (termino()) return par.reset_al_final ? sistema::Estado::fallo : sistema::Estado::cerrado;
    const int64_t cuando = siguiente();
    if (cuando <= par.reloj) {
      size_t k = std::min(n, std::min(par.calla_tras, par.llega.size()) - par.dados);
      if (par.pausa_ms > 0) k = 1;
      std::memcpy(destino, par.llega.data() + par.dados, k);
      par.dados += k;
      par.proximo = par.reloj + par.pausa_ms;
      *recibidos = k;
      return sistema::Estado::hecho;
    }
    if (par.no_bloqueante) return sistema::Estado::esperar;
    if (par.rcvtimeo_ms >= 0 && cuando - par.reloj > par.rcvtimeo_ms) {
      par.reloj += par.rcvtimeo_ms;
      return sistema::Estado::plazo;
    }
    if (cuando == kNunca) {
      par.colgado = true;
      return sistema::Estado::fallo;
    }
    par.reloj = cuando;
  }
}

sistema::Estado par_envia(sistema::Zocalo, const sistema::Pieza *piezas, int n, size_t *enviados) {
  if (par.tomados >= par.toma) {
    if (par.reset_al_llenar) return sistema::Estado::fallo;
    if (par.no_bloqueante) return sistema::Estado::esperar;
    if (par.sndtimeo_ms >= 0) {
      par.reloj += par.sndtimeo_ms;
      return sistema::Estado::plazo;
    }
    par.colgado = true;
    return sistema::Estado::fallo;
  }
  size_t total = 0;
  for (int i = 0; i < n; ++i) total += piezas[i].largo;
  *enviados = std::min(total, par.toma - par.tomados);
  par.tomados += *enviados;
  return sistema::Estado::hecho;
}

sistema::Estado par_espera(sistema::Zocalo, bool leer, int ms) {
  int64_t cuando = kNunca;
  if (leer) {
    if (termino()) return sistema::Estado::hecho;
    cuando = siguiente();
  } else if (par.tomados < par.toma || par.reset_al_llenar) {
    return sistema::Estado::hecho;
  }
  if (cuando <= par.reloj) return sistema::Estado::hecho;
  if (ms >= 0 && (cuando == kNunca || cuando - par.reloj > ms)) {
    par.reloj += ms;
    return sistema::Estado::plazo;
  }
  if (cuando == kNunca) {
    par.colgado = true;
    return sistema::Estado::fallo;
  }
  par.reloj = cuando;
  return sistema::Estado::hecho;
}

int par_plazo_ms(sistema::Zocalo, bool leer) {
  return leer ? par.rcvtimeo_ms : par.sndtimeo_ms;
}

int64_t par_ahora_ms() {
  return par.reloj;
}

// fundix's table playing the peer p, put back as it was at the end.
class Jugado {
 public:
  explicit Jugado(const Par &p)
      : tabla_(*static_cast<sistema::Metodos *>(fundix_nousar_sistema())), propios_(tabla_) {
    par = p;
    tabla_.recibe = par_recibe;
    tabla_.envia = par_envia;
    tabla_.espera = par_espera;
    tabla_.plazo_ms = par_plazo_ms;
    tabla_.ahora_ms = par_ahora_ms;
  }
  ~Jugado() {
    tabla_ = propios_;
    EXPECT_FALSE(par.colgado) << "fundix waited on a silent peer with no limit: it would hang";
  }
  Jugado(const Jugado &) = delete;
  Jugado &operator=(const Jugado &) = delete;

 private:
  sistema::Metodos &tabla_;
  sistema::Metodos propios_;
};

// A send that fails: the peer resets before the frame or after taking
// 1 MiB of it, or our end was shut for sending (the system fails the send
// as for a reset).  The send gives 0 with no report, and the export
// returns having released the record's memory file.
TEST(Fallos, UnEnvioQueFalla) {
  Registros rs(8 * 1024 * 1024);
  Registro &r = rs.nuevo.r;
  fichmem *fm = escribe(r);
  const struct {
    const char *que;
    size_t toma;  // bytes the peer takes before its reset
  } casos[] = {
      {"peer reset before the frame", 0},
      {"peer reset after 1 MiB", 1024 * 1024},
      {"our end shut for sending", 0},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.que);
    Vivos antes = vivos();
    Par p;
    p.toma = c.toma;
    p.reset_al_llenar = true;
    CapturaInformes informes;
    {
      Jugado jugado(p);
      EXPECT_EQ(FALSO, fichsock_graba_a_socket(fm, kSocketJugado));
      EXPECT_EQ(c.toma, par.tomados);
      // The export reports no outcome; it must return and release all.
      fistruct_nousar_graba_en_socket(&r, kSocketJugado, graba_registro);
    }
    EXPECT_EQ(0u, informes.cuantos());
    EXPECT_EQ(describe(antes), describe(vivos()));
  }
  fichmem_destruye(&fm);
}

// ---- the caller's time limits ------------------------------------------

// The limit the tests set (on the played clock).
constexpr int kPlazoMs = 300;

// A peer that sends nothing, part of the header or half a frame and then
// neither sends more nor closes: once the caller's receive limit runs out
// with no byte moving, the read gives NULL with one report, calls no
// callback and leaves nothing alive.  A non-blocking socket keeps the
// limit set on it as well.
TEST(Fallos, UnPlazoDeRecepcionAgotadoDaNuloConUnInforme) {
  Ejemplo e;
  fichmem *fm = escribe(e.r);
  const std::string trama = trama_de(fm);
  fichmem_destruye(&fm);
  struct Caso {
    const char *que;
    size_t envia;        // bytes of the frame the peer sends
    bool no_bloqueante;  // the receiving socket in non-blocking mode
    bool por_zundra;     // read through fistruct_nousar_lee_de_socket
  };
  const Caso casos[] = {
      {"nothing arrives", 0, false, false},
      {"half the header", 6, false, false},
      {"half the frame", trama.size() / 2, false, false},
      {"half the frame, read by zundra", trama.size() / 2, false, true},
      {"nothing arrives, non-blocking", 0, true, false},
      {"half the frame, non-blocking", trama.size() / 2, true, true},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.que);
    Vivos antes = vivos();
    Par p;
    p.llega = trama;
    p.calla_tras = c.envia;
    p.rcvtimeo_ms = kPlazoMs;
    p.no_bloqueante = c.no_bloqueante;
    CapturaInformes informes;
    llamadas_de_lectura = 0;
    void *leido = &llamadas_de_lectura;
    {
      Jugado jugado(p);
      leido = c.por_zundra ? fistruct_nousar_lee_de_socket(kSocketJugado, lee_y_cuenta)
                           : fichsock_lee_fichmem_de_socket(kSocketJugado);
      EXPECT_EQ(c.envia, par.dados);
      EXPECT_EQ(kPlazoMs, par.reloj) << "the limit ran out late or early";
    }
    EXPECT_EQ(nullptr, leido);
    EXPECT_EQ(0, llamadas_de_lectura);
    EXPECT_EQ(std::vector<std::string>{kPlazoRecepcion}, informes.expresiones());
    EXPECT_EQ(describe(antes), describe(vivos()));
  }
}

// A peer that takes part of the frame and then nothing more: once the
// caller's send limit runs out with no byte moving, the send gives 0 with
// one report, and the export returns having released its memory file.
TEST(Fallos, UnPlazoDeEnvioAgotadoDaCeroConUnInforme) {
  Registros rs(8 * 1024 * 1024);
  Registro &r = rs.nuevo.r;
  fichmem *fm = escribe(r);
  struct Caso {
    const char *que;
    bool no_bloqueante;  // the sending socket in non-blocking mode
    bool por_zundra;     // sent through fistruct_nousar_graba_en_socket
  };
  const Caso casos[] = {
      {"blocking", false, false},
      {"blocking, sent by zundra", false, true},
      {"non-blocking", true, false},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.que);
    Vivos antes = vivos();
    Par p;
    p.toma = 256 * 1024;
    p.sndtimeo_ms = kPlazoMs;
    p.no_bloqueante = c.no_bloqueante;
    CapturaInformes informes;
    qb_logico enviado = FALSO;
    {
      Jugado jugado(p);
      if (c.por_zundra) {
        fistruct_nousar_graba_en_socket(&r, kSocketJugado, graba_registro);
      } else {
        enviado = fichsock_graba_a_socket(fm, kSocketJugado);
      }
      EXPECT_EQ(kPlazoMs, par.reloj) << "the limit ran out late or early";
    }
    EXPECT_EQ(FALSO, enviado);
    EXPECT_EQ(std::vector<std::string>{kPlazoEnvio}, informes.expresiones());
    EXPECT_EQ(describe(antes), describe(vivos()));
  }
  fichmem_destruye(&fm);
}

// A peer that trickles a frame, one byte every 10 ms (a frame of 10,000
// bytes would take 100 s): each wait is short, so no SO_RCVTIMEO runs out,
// but the thread's bound on the whole frame (200 ms) does, counted from
// its first byte: the read gives NULL with the one report of that bound,
// calls no callback and leaves nothing alive, on a blocking or
// non-blocking socket, with or without a longer SO_RCVTIMEO.  A frame
// that arrives within its bound passes, and a bound set on another thread
// does not reach the reader's.
TEST(Fallos, UnaTramaQueGoteaAgotaSuPlazo) {
  Ejemplo e;
  fichmem *fm = escribe(e.r);
  const std::string corta = trama_de(fm);
  fichmem_destruye(&fm);
  // A frame of 10,000 bytes.
  std::string larga = corta.substr(0, 12) + std::string(10000, 'x');
  for (int i = 0; i < 4; ++i) larga[4 + i] = static_cast<char>((10000u >> (8 * i)) & 0xFF);
  const std::string kPlazoTrama =
      "fundix: plazo de la trama agotado (200 ms, fichsock_fija_plazo_de_trama): no se recibe el "
      "fichero de memoria";
  struct Caso {
    const char *que;
    uint32_t plazo_ms;   // the bound set on the reading thread (0: none)
    bool gotea;          // the peer trickles the long frame; else sends the short one at once
    int rcvtimeo_ms;     // the caller's SO_RCVTIMEO (-1: none)
    bool no_bloqueante;  // the receiving socket in non-blocking mode
    bool por_zundra;     // read through fistruct_nousar_lee_de_socket
  };
  const Caso casos[] = {
      {"trickled, blocking", 200, true, -1, false, false},
      {"trickled, SO_RCVTIMEO longer than each pause", 200, true, 5000, false, false},
      {"trickled, non-blocking", 200, true, -1, true, false},
      {"trickled, read by zundra", 200, true, -1, false, true},
      {"a whole frame within its bound", 60000, false, -1, false, true},
      {"a whole frame within its bound, non-blocking", 60000, false, -1, true, false},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.que);
    Vivos antes = vivos();
    Par p;
    p.llega = c.gotea ? larga : corta;
    p.pausa_ms = c.gotea ? 10 : 0;
    p.rcvtimeo_ms = c.rcvtimeo_ms;
    p.no_bloqueante = c.no_bloqueante;
    CapturaInformes informes;
    llamadas_de_lectura = 0;
    void *leido = nullptr;
    std::thread([] { fichsock_fija_plazo_de_trama(5); }).join();
    const uint32_t antes_plazo = fichsock_fija_plazo_de_trama(c.plazo_ms);
    {
      Jugado jugado(p);
      if (c.por_zundra) {
        leido = fistruct_nousar_lee_de_socket(kSocketJugado, lee_y_cuenta);
      } else {
        fichmem *r = fichsock_lee_fichmem_de_socket(kSocketJugado);
        leido = r != nullptr ? &llamadas_de_lectura : nullptr;
        fichmem_destruye(&r);
      }
      if (c.gotea) {
        // The bound ran out at its time from the first byte, not later.
        EXPECT_EQ(200, par.reloj);
      }
    }
    const uint32_t despues_plazo = fichsock_fija_plazo_de_trama(0);
    EXPECT_EQ(0u, antes_plazo) << "another thread's bound reached the reader";
    EXPECT_EQ(c.plazo_ms, despues_plazo);
    if (c.gotea) {
      EXPECT_EQ(nullptr, leido);
      EXPECT_EQ(0, llamadas_de_lectura);
      EXPECT_EQ(std::vector<std::string>{kPlazoTrama}, informes.expresiones());
    } else {
      EXPECT_NE(nullptr, leido);
      if (c.por_zundra) delete static_cast<Registro *>(leido);
      EXPECT_EQ(0u, informes.cuantos());
    }
    EXPECT_EQ(describe(antes), describe(vivos()));
  }
}

// ---- real sockets whose limits do not run out ----------------------------

// A limit that does not run out changes nothing, and a non-blocking socket
// without a limit still waits for its peer as long as it takes: the frames
// cross whole with no report.  The peer's pause only makes the wait likely;
// the verdict does not rest on it.
TEST(Fallos, SinPlazoAgotadoLasTramasPasan) {
  Registros rs(2 * 1024 * 1024);
  fichmem *fm = escribe(rs.nuevo.r);
  struct Caso {
    const char *que;
    int plazo_ms;        // the limit on both ends (0: none)
    bool no_bloqueante;  // both ends in non-blocking mode
  };
  const Caso casos[] = {
      {"a limit on blocking sockets", 60000, false},
      {"non-blocking, no limit", 0, true},
      {"non-blocking, a limit", 60000, true},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.que);
    Conexion k = conecta();
    for (Socket s : {k.a, k.b}) {
      ASSERT_TRUE(pon_plazo(s, SO_RCVTIMEO, c.plazo_ms));
      ASSERT_TRUE(pon_plazo(s, SO_SNDTIMEO, c.plazo_ms));
      if (c.no_bloqueante) {
        ASSERT_TRUE(pon_no_bloqueante(s));
      }
    }
    CapturaInformes informes;
    // The reader starts before the peer sends.
    std::thread emisor([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      EXPECT_TRUE(fichsock_graba_a_socket(fm, k.sb()));
    });
    fichmem *recibido = fichsock_lee_fichmem_de_socket(k.sa());
    emisor.join();
    EXPECT_TRUE(recibido != nullptr && fichmem_sonIguales(fm, recibido) == CIERTO);
    fichmem_destruye(&recibido);
    EXPECT_EQ(0u, informes.cuantos());
    cierra_socket(k.a);
    cierra_socket(k.b);
  }
  fichmem_destruye(&fm);
}

// ---- faults wrapped around the system's own socket calls -----------------

// The fault each case plays, read by the table's wrappers below.
struct Falta {
  size_t tope = 0;             // each transfer moves at most this many bytes (0: no cap)
  bool interrumpe = false;     // every other call is interrupted first
  bool envio_falla = false;    // every send fails
  size_t reset_tras = 0;       // a receive after this many bytes finds a reset (0: never)
  bool plazo_agotado = false;  // every receive finds the caller's limit run out
  size_t recibidos = 0;        // bytes received so far
  unsigned llamadas = 0;       // calls made so far
};
Falta falta;
// The entries the wrappers call on: fundix's own, as they were.
sistema::Metodos previos;

bool toca_interrumpir() {
  return falta.interrumpe && (falta.llamadas++ % 2 == 0);
}

sistema::Estado falta_envia(sistema::Zocalo s, const sistema::Pieza *piezas, int n,
                            size_t *enviados) {
  if (falta.envio_falla) return sistema::Estado::fallo;
  if (toca_interrumpir()) return sistema::Estado::interrumpido;
  sistema::Pieza una = piezas[0];
  if (falta.tope != 0 && una.largo > falta.tope) una.largo = falta.tope;
  return previos.envia(s, falta.tope != 0 ? &una : piezas, falta.tope != 0 ? 1 : n, enviados);
}

sistema::Estado falta_recibe(sistema::Zocalo s, void *destino, size_t n, size_t *recibidos) {
  if (falta.plazo_agotado) return sistema::Estado::plazo;
  if (falta.reset_tras != 0 && falta.recibidos >= falta.reset_tras) return sistema::Estado::fallo;
  if (toca_interrumpir()) return sistema::Estado::interrumpido;
  if (falta.tope != 0 && n > falta.tope) n = falta.tope;
  sistema::Estado e = previos.recibe(s, destino, n, recibidos);
  if (e == sistema::Estado::hecho) falta.recibidos += *recibidos;
  return e;
}

// fundix's table with the wrappers in, put back as it was at the end.
class TablaConFaltas {
 public:
  explicit TablaConFaltas(const Falta &f)
      : tabla_(*static_cast<sistema::Metodos *>(fundix_nousar_sistema())) {
    propios_ = tabla_;
    previos = tabla_;
    falta = f;
    tabla_.envia = falta_envia;
    tabla_.recibe = falta_recibe;
  }
  ~TablaConFaltas() { tabla_ = propios_; }
  TablaConFaltas(const TablaConFaltas &) = delete;
  TablaConFaltas &operator=(const TablaConFaltas &) = delete;

 private:
  sistema::Metodos &tabla_;
  sistema::Metodos propios_;
};

// Content of a memory file of n bytes.
std::string contenido(size_t n) {
  std::string c(n, '\0');
  for (size_t i = 0; i < n; ++i) c[i] = static_cast<char>(i * 31 + 7);
  return c;
}

std::string de(const fichmem *fm) {
  return std::string(reinterpret_cast<const char *>(fichmem_datos(fm)), fichmem_longitud(fm));
}

// Each fault in turn, on one thread: the sender's frame (under 1 KiB)
// is written first, whole, then read.  What arrives, what each side says,
// and the reports.
TEST(FallosTabla, CadaFaltaDeSocketDaSuResultado) {
  const struct {
    const char *que;
    Falta f;
    bool enviado;         // the send says 1
    bool recibido;        // the receive gives the memory file, whole
    const char *informe;  // in the one report, or nullptr for none
  } casos[] = {
      {"partial transfers of 3 bytes, every other call interrupted",
       {3, true},
       true,
       true,
       nullptr},
      {"a send that fails", {0, false, true}, false, false, nullptr},
      {"a reset after the header and 5 bytes", {5, false, false, 17}, true, false, nullptr},
      {"the receive limit runs out", {0, false, false, 0, true}, true, false, "SO_RCVTIMEO"},
  };
  const std::string datos = contenido(500);
  for (const auto &c : casos) {
    SCOPED_TRACE(c.que);
    Conexion k = conecta();
    fichmem *fm = fichmem_crea_de_bytes(datos.data(), static_cast<uint32_t>(datos.size()));
    ASSERT_NE(fm, nullptr);
    CapturaInformes informes;
    {
      TablaConFaltas tabla(c.f);
      EXPECT_EQ(fichsock_graba_a_socket(fm, k.sb()), c.enviado ? CIERTO : FALSO);
      // What was sent waits in the connection; a receive that wants more
      // sees the end, never waits.
      cierra_socket(k.b);
      fichmem *llegado = fichsock_lee_fichmem_de_socket(k.sa());
      EXPECT_EQ(llegado != nullptr, c.recibido);
      if (llegado != nullptr) {
        EXPECT_EQ(de(llegado), datos);
      }
      fichmem_destruye(&llegado);
    }
    if (c.informe == nullptr) {
      EXPECT_EQ(informes.cuantos(), 0u);
    } else {
      auto vistos = informes.informes();
      ASSERT_EQ(vistos.size(), 1u);
      EXPECT_NE(vistos[0].expresion.find(c.informe), std::string::npos) << vistos[0].expresion;
    }
    fichmem_destruye(&fm);
    cierra_socket(k.a);
  }
}

}  // namespace
}  // namespace prueba
