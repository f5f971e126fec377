// fallos_test.cpp - faults injected into every step of a record write, in
// turn, sockets that fail or close in the middle of a frame, and peers that
// go silent on a socket with the caller's time limit.
//
// quibio_falla_en makes the n-th write, flush to disk, rename or memory
// growth fail.  Each loop below fails the first such step, then the
// second, and so on until the operation completes without meeting the
// fault; after every failed attempt it checks that the file on disk is
// the old one byte for byte (or still absent), that no temporary is left
// beside it, that the failure was reported, and that every string, file,
// context and memory file made was released.  The attempt that completes
// must leave the new record whole and report nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fundix.h"
#include "hijos.h"
#include "quibio.h"
#include "quibtxt.h"
#include "red_prueba.h"
#include "registro_prueba.h"
#include "sistema.h"
#include "soporte.h"
#include "zundra.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace prueba {
namespace {

namespace fs = std::filesystem;

// The encoding of a record in memory (binary), to compare records read.
std::string encoding_de(Registro &r) {
  fichmem *fm = escribe(r);
  std::string s = contenido(fm);
  fichmem_destruye(&fm);
  return s;
}

// A record read back by a callback, as its encoding; "" when none.
std::string leido(void *r) {
  if (r == nullptr) return "";
  Registro *l = static_cast<Registro *>(r);
  std::string s = encoding_de(*l);
  delete l;
  return s;
}

// Two records: the old one on disk, and the new one written over it.
struct Registros {
  Ejemplo viejo;
  Ejemplo nuevo;
  std::vector<unsigned char> bloque;
  std::string cadena = "el registro nuevo";
  explicit Registros(size_t bytes_del_bloque) : bloque(bytes_del_bloque) {
    for (size_t i = 0; i < bloque.size(); ++i) bloque[i] = static_cast<unsigned char>(i * 7);
    nuevo.r.i32 = -1;
    nuevo.r.cadena = cadena.data();
    nuevo.r.bloque = bloque.data();
    nuevo.r.num_bloque = static_cast<uint32_t>(bloque.size());
  }
};

// A way of writing a record file, and of reading it back.
struct Forma {
  const char *que;
  const char *extension;
  void (*graba)(void *, const char *, fistruct_func_graba);
  void *(*lee)(const char *, fistruct_func_lee);
};

void *lee_binario(const char *nombre, fistruct_func_lee f) {
  return fistruct_nousar_lee(nombre, CIERTO, f);
}

const Forma kFormas[] = {
    {"binario", "bin", fistruct_nousar_graba, lee_binario},
    {"texto editable", "txt", fistruct_nousar_graba_texto_editable,
     fistruct_nousar_lee_texto_editable},
};

// Whether the reports are the one report of a failed write: naming the
// file, with the step that failed and its reason.
bool un_informe_con_nombre_y_motivo(const CapturaInformes &informes, const std::string &nombre) {
  const std::vector<std::string> vistos = informes.expresiones();
  return vistos.size() == 1 && vistos[0].find("\"" + nombre + "\"") != std::string::npos &&
         vistos[0].find("(fallo provocado)") != std::string::npos;
}

// The bytes of the frame that carries fm over a socket.
std::string trama_de(const fichmem *fm) {
  Conexion k = conecta();
  std::string trama;
  std::thread lector([&] { trama = lee_hasta_el_cierre(k.a); });
  fichsock_graba_a_socket(fm, k.sb());
  cierra_socket(k.b);
  lector.join();
  cierra_socket(k.a);
  return trama;
}

// A small record goes to the system in one write when the file is
// closed; one with a 200 KiB block is handed over in a write of its own,
// which fails while the record is being written: either way the failure
// is reported once, naming the file and the reason.
TEST(Fallos, CadaPasoDeUnaGrabacionFallaEnSuTurno) {
  const char *const kPasos[] = {"write", "flush", "rename"};
  for (size_t bloque : {size_t{16}, size_t{200 * 1024}}) {
    Registros rs(bloque);
    for (const Forma &f : kFormas) {
      for (bool existe : {true, false}) {
        const fs::path dir =
            fs::path("fallos") /
            (std::string(f.extension) + "_" + std::to_string(bloque) + (existe ? "" : "_nuevo"));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string nombre = (dir / (std::string("registro.") + f.extension)).string();
        // What a write without faults leaves, to compare with.
        f.graba(&rs.nuevo.r, nombre.c_str(), graba_registro);
        const std::string nuevo = lee_fichero(nombre);
        f.graba(&rs.viejo.r, nombre.c_str(), graba_registro);
        const std::string viejo = lee_fichero(nombre);
        ASSERT_NE(viejo, nuevo);

        for (const char *paso : kPasos) {
          uint32_t fallados = 0;
          bool termino = false;
          for (uint32_t n = 1; n <= 8 && !termino; ++n) {
            SCOPED_TRACE(std::string(f.que) + ", block " + std::to_string(bloque) + ", " +
                         (existe ? "over the old file" : "new file") + ", " + paso + " " +
                         std::to_string(n));
            if (existe) {
              escribe_fichero(nombre, viejo);
            } else {
              fs::remove(nombre);
            }
            Vivos antes = vivos();
            bool completo;
            {
              CapturaInformes informes;
              quibio_falla_en(paso, n);
              f.graba(&rs.nuevo.r, nombre.c_str(), graba_registro);
              quibio_falla_en(paso, 0);
              completo = fs::exists(nombre) && lee_fichero(nombre) == nuevo;
              if (completo) {
                EXPECT_EQ(0u, informes.cuantos()) << informes.expresiones()[0];
              } else {
                ++fallados;
                if (existe) {
                  EXPECT_EQ(viejo, lee_fichero(nombre)) << "neither the old file nor the new one";
                } else {
                  EXPECT_FALSE(fs::exists(nombre));
                }
                EXPECT_TRUE(un_informe_con_nombre_y_motivo(informes, nombre))
                    << "not one report with the file's name and the reason: "
                    << ::testing::PrintToString(informes.expresiones());
              }
            }
            EXPECT_EQ(existe || completo
                          ? std::vector<std::string>{fs::path(nombre).filename().string()}
                          : std::vector<std::string>{},
                      ficheros_en(dir))
                << "a temporary was left";
            EXPECT_EQ(describe(antes), describe(vivos()));
            if (existe && !completo) {
              // The old record still reads back whole.
              EXPECT_EQ(encoding_de(rs.viejo.r), leido(f.lee(nombre.c_str(), lee_registro)));
            }
            termino = completo;
          }
          EXPECT_LE(1u, fallados) << f.que << ": no " << paso << " met the fault";
          EXPECT_TRUE(termino) << f.que << ": still failing after 8 " << paso << "s";
        }
      }
    }
  }
}

// Memory growth failing at each step of every export that writes a record
// into a memory file: the result is the true one, or the failure is
// reported; nothing is left alive either way.
TEST(Fallos, CadaReservaDeMemoriaFallaEnSuTurno) {
  Registros rs(300 * 1024);
  Registro &r = rs.nuevo.r;
  const std::string esperado = encoding_de(r);
  const uint32_t crc = fistruct_nousar_calcula_crc32(&r, graba_registro);
  fichmem *fm = escribe(r);
  // The frame the receiving case sends (static: the cases are plain
  // functions).
  static std::string trama;
  trama = trama_de(fm);
  fichmem_destruye(&fm);
  struct Caso {
    const char *que;
    // Runs the export; true when its result is the true one.
    bool (*llama)(Registro &r, const std::string &esperado, uint32_t crc);
  };
  const Caso casos[] = {
      {"fistruct_nousar_graba_fichmem",
       [](Registro &r, const std::string &esperado, uint32_t) {
         fichmem *fm = fistruct_nousar_graba_fichmem(&r, graba_registro);
         bool bien = fm != nullptr && contenido(fm) == esperado;
         fichmem_destruye(&fm);
         return bien;
       }},
      {"fistruct_nousar_son_iguales",
       [](Registro &r, const std::string &, uint32_t) {
         return fistruct_nousar_son_iguales(&r, &r, graba_registro) == CIERTO;
       }},
      {"fistruct_nousar_calcula_crc32",
       [](Registro &r, const std::string &, uint32_t crc) {
         return fistruct_nousar_calcula_crc32(&r, graba_registro) == crc;
       }},
      {"fistruct_nousar_graba_en_socket",
       [](Registro &r, const std::string &, uint32_t) {
         // The frame (300 KiB) is taken on another thread as it is sent,
         // raw, so that the receiving side grows no memory file of its own.
         Conexion k = conecta();
         std::string recibido;
         std::thread lector([&] { recibido = lee_hasta_el_cierre(k.a); });
         fistruct_nousar_graba_en_socket(&r, k.sb(), graba_registro);
         cierra_socket(k.b);
         lector.join();
         cierra_socket(k.a);
         return recibido == trama;
       }},
      {"fistruct_nousar_lee_de_socket",
       [](Registro &, const std::string &esperado, uint32_t) {
         Conexion k = conecta();
         std::thread emisor([&] {
           envia_crudo(k.b, trama);
           cierra_socket(k.b);
         });
         std::string recibido = leido(fistruct_nousar_lee_de_socket(k.sa(), lee_registro));
         // A read stopped by a failed growth leaves the rest of the frame
         // unread; closing this end resets the connection, which ends the
         // send however much of it the buffers took.
         cierra_socket(k.a);
         emisor.join();
         return recibido == esperado;
       }},
  };
  for (const Caso &c : casos) {
    uint32_t fallados = 0;
    bool termino = false;
    for (uint32_t n = 1; n <= 64 && !termino; ++n) {
      SCOPED_TRACE(std::string(c.que) + ", growth " + std::to_string(n));
      Vivos antes = vivos();
      CapturaInformes informes;
      quibio_falla_en("alloc", n);
      bool bien = c.llama(r, esperado, crc);
      quibio_falla_en("alloc", 0);
      EXPECT_EQ(describe(antes), describe(vivos()));
      termino = bien && informes.cuantos() == 0;  // no growth met the fault
      if (termino) continue;
      ++fallados;
      EXPECT_LE(1u, informes.cuantos()) << "a failed growth gave a wrong result unreported";
    }
    EXPECT_LE(1u, fallados) << c.que << ": no growth met the fault";
    EXPECT_TRUE(termino) << c.que << ": still failing after 64 growths";
  }
}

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

// A send that fails: the peer is gone, or resets after taking part of a
// frame, or the socket cannot send.  The send gives 0 at once (no hang,
// no signal), and the record's memory file is released.  The connection's
// buffers are small and the frame far larger than they and what the peer
// takes, so the send is still waiting on them when the reset comes, however
// the threads are scheduled.  Each send tells how it ended: failed by the
// reset (or the shutdown), with no report, or, under wine only, by the
// 20 s send limit below, with its one report; natively it is always the
// reset.
TEST(Fallos, UnEnvioQueFalla) {
  Registros rs(8 * 1024 * 1024);
  Registro &r = rs.nuevo.r;
  fichmem *fm = escribe(r);
  struct Caso {
    const char *que;
    size_t lee_antes;   // bytes the peer takes before its reset
    bool cierra_envio;  // our end shut for sending first
  };
  const Caso casos[] = {
      {"peer reset before the frame", 0, false},
      {"peer reset after 1 MiB", 1024 * 1024, false},
      {"our end shut for sending", 0, true},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.que);
    Vivos antes = vivos();
    Conexion k = conecta(kBufferPequenyo);
    // Four times what they report: some systems report the size asked,
    // not the doubled one the kernel keeps, and a send may run one
    // segment over its buffer.
    ASSERT_LT(4 * capacidad(k.b, k.a), fichmem_longitud(fm) - c.lee_antes)
        << "the connection's buffers could take the rest of the frame";
#if defined(_WIN32)
    // Wine's blocking send now and then misses the peer's reset and waits
    // on full buffers for good (Windows fails the send at once); a send
    // timeout turns such a run into the failed send it should have been.
    const DWORD limite_ms = 20000;
    setsockopt(k.b, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char *>(&limite_ms),
               sizeof limite_ms);
#endif
    std::thread otro;
    if (c.cierra_envio) {
#if defined(_WIN32)
      shutdown(k.b, SD_SEND);
#else
      shutdown(k.b, SHUT_WR);
#endif
    } else {
      otro = std::thread([&] {
        std::string basura(64 * 1024, '\0');
        for (size_t hecho = 0; hecho < c.lee_antes;) {
          int n = static_cast<int>(recv(k.a, basura.data(), static_cast<int>(basura.size()), 0));
          if (n <= 0) break;
          hecho += static_cast<size_t>(n);
        }
        cierra_con_reset(k.a);
      });
      if (c.lee_antes == 0) otro.join();
    }
    CapturaInformes informes;
    auto como_acabo = [&](const char *envio) {
      const std::vector<std::string> dichos = informes.expresiones();
      informes.limpia();
      const bool por_plazo = dichos == std::vector<std::string>{kPlazoEnvio};
      std::printf("%s, %s: the send failed by %s\n", c.que, envio,
                  por_plazo         ? "the 20 s send limit"
                  : !dichos.empty() ? "a report"
                  : c.cierra_envio  ? "the shutdown"
                                    : "the reset");
#if defined(_WIN32)
      EXPECT_TRUE(dichos.empty() || por_plazo) << envio << ": " << dichos[0];
#else
      EXPECT_TRUE(dichos.empty()) << envio << ": not failed by the reset: " << dichos[0];
#endif
    };
    EXPECT_EQ(FALSO, fichsock_graba_a_socket(fm, k.sb()));
    como_acabo("fichsock_graba_a_socket");
    // The export reports no outcome; it must return and release all.
    fistruct_nousar_graba_en_socket(&r, k.sb(), graba_registro);
    como_acabo("fistruct_nousar_graba_en_socket");
    if (otro.joinable()) otro.join();
    if (c.cierra_envio) cierra_socket(k.a);
    cierra_socket(k.b);
    EXPECT_EQ(describe(antes), describe(vivos()));
  }
  fichmem_destruye(&fm);
}

// ---- the caller's time limits ------------------------------------------

// The limit the tests set: short, so that they run quickly.
constexpr int kPlazoMs = 300;

// Sets the caller's limit (SO_RCVTIMEO or SO_SNDTIMEO) on s; 0 for none.
void pon_plazo(Socket s, int opcion, int ms) {
#if defined(_WIN32)
  DWORD v = static_cast<DWORD>(ms);
#else
  timeval v{ms / 1000, (ms % 1000) * 1000};
#endif
  ASSERT_EQ(0, setsockopt(s, SOL_SOCKET, opcion, reinterpret_cast<const char *>(&v), sizeof v));
}

void pon_no_bloqueante(Socket s) {
#if defined(_WIN32)
  u_long si = 1;
  ASSERT_EQ(0, ioctlsocket(s, FIONBIO, &si));
#else
  ASSERT_EQ(0, fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK));
#endif
}

// Runs llamada on a thread of its own; true when it returned within a
// minute, a limit no call of these tests comes near unless it hangs.  A
// call that hangs is freed by shutting both ends of k down, and false comes
// back.
bool vuelve(const Conexion &k, const std::function<void()> &llamada) {
  std::mutex m;
  std::condition_variable cv;
  bool hecho = false;
  std::thread hilo([&] {
    llamada();
    std::lock_guard<std::mutex> l(m);
    hecho = true;
    cv.notify_one();
  });
  std::unique_lock<std::mutex> l(m);
  bool vuelto = cv.wait_for(l, std::chrono::minutes(1), [&] { return hecho; });
  l.unlock();
  if (!vuelto) {
#if defined(_WIN32)
    shutdown(k.a, SD_BOTH);
    shutdown(k.b, SD_BOTH);
#else
    shutdown(k.a, SHUT_RDWR);
    shutdown(k.b, SHUT_RDWR);
#endif
  }
  hilo.join();
  return vuelto;
}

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
    Conexion k = conecta();
    pon_plazo(k.a, SO_RCVTIMEO, kPlazoMs);
    if (c.no_bloqueante) pon_no_bloqueante(k.a);
    envia_crudo(k.b, trama.substr(0, c.envia));
    CapturaInformes informes;
    llamadas_de_lectura = 0;
    void *leido = &llamadas_de_lectura;
    EXPECT_TRUE(vuelve(k, [&] {
      leido = c.por_zundra ? fistruct_nousar_lee_de_socket(k.sa(), lee_y_cuenta)
                           : fichsock_lee_fichmem_de_socket(k.sa());
    })) << "the read did not end when the limit ran out";
    EXPECT_EQ(nullptr, leido);
    EXPECT_EQ(0, llamadas_de_lectura);
    EXPECT_EQ(std::vector<std::string>{kPlazoRecepcion}, informes.expresiones());
    cierra_socket(k.a);
    cierra_socket(k.b);
    EXPECT_EQ(describe(antes), describe(vivos()));
  }
}

// A peer that takes nothing: once the connection's small buffers are full
// and the caller's send limit runs out with no byte moving, the send gives
// 0 with one report, and the export returns having released its memory
// file.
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
    Conexion k = conecta(kBufferPequenyo);
    ASSERT_LT(4 * capacidad(k.b, k.a), fichmem_longitud(fm))
        << "the connection's buffers could take the whole frame";
    pon_plazo(k.b, SO_SNDTIMEO, kPlazoMs);
    if (c.no_bloqueante) pon_no_bloqueante(k.b);
    CapturaInformes informes;
    qb_logico enviado = FALSO;
    EXPECT_TRUE(vuelve(k, [&] {
      if (c.por_zundra) {
        fistruct_nousar_graba_en_socket(&r, k.sb(), graba_registro);
      } else {
        enviado = fichsock_graba_a_socket(fm, k.sb());
      }
    })) << "the send did not end when the limit ran out";
    EXPECT_EQ(FALSO, enviado);
    EXPECT_EQ(std::vector<std::string>{kPlazoEnvio}, informes.expresiones());
    cierra_socket(k.a);
    cierra_socket(k.b);
    EXPECT_EQ(describe(antes), describe(vivos()));
  }
  fichmem_destruye(&fm);
}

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
      pon_plazo(s, SO_RCVTIMEO, c.plazo_ms);
      pon_plazo(s, SO_SNDTIMEO, c.plazo_ms);
      if (c.no_bloqueante) pon_no_bloqueante(s);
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

// A peer that trickles a frame, one byte every 10 ms (a frame of 10,000
// bytes would take 100 s): each wait is short, so no SO_RCVTIMEO runs out,
// but the thread's bound on the whole frame (200 ms) does: the read gives
// NULL with the one report of that bound, calls no callback and leaves
// nothing alive, on a blocking or non-blocking socket, with or without a
// longer SO_RCVTIMEO.  A frame that arrives within its bound passes, and
// a bound set on another thread does not reach the reader's.  The peer
// gives up and closes after 30 s, so a read that ignored the bound would
// end there, with no report.
TEST(Fallos, UnaTramaQueGoteaAgotaSuPlazo) {
  Ejemplo e;
  fichmem *fm = escribe(e.r);
  const std::string corta = trama_de(fm);
  fichmem_destruye(&fm);
  // A frame of 10,000 bytes: only its header and first bytes are sent.
  std::string larga = corta.substr(0, 12) + std::string(10000, 'x');
  for (int i = 0; i < 4; ++i) larga[4 + i] = static_cast<char>((10000u >> (8 * i)) & 0xFF);
  const std::string kPlazoTrama =
      "fundix: plazo de la trama agotado (200 ms, fichsock_fija_plazo_de_trama): no se recibe el "
      "fichero de memoria";
  struct Caso {
    const char *que;
    uint32_t plazo_ms;   // the bound set on the reading thread (0: none)
    bool gotea;          // the peer trickles the long frame; else sends the short one at once
    int rcvtimeo_ms;     // the caller's SO_RCVTIMEO (0: none)
    bool no_bloqueante;  // the receiving socket in non-blocking mode
    bool por_zundra;     // read through fistruct_nousar_lee_de_socket
  };
  const Caso casos[] = {
      {"trickled, blocking", 200, true, 0, false, false},
      {"trickled, SO_RCVTIMEO longer than each pause", 200, true, 5000, false, false},
      {"trickled, non-blocking", 200, true, 0, true, false},
      {"trickled, read by zundra", 200, true, 0, false, true},
      {"a whole frame within its bound", 60000, false, 0, false, true},
      {"a whole frame within its bound, non-blocking", 60000, false, 0, true, false},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.que);
    Vivos antes = vivos();
    Conexion k = conecta();
    if (c.rcvtimeo_ms != 0) pon_plazo(k.a, SO_RCVTIMEO, c.rcvtimeo_ms);
    if (c.no_bloqueante) pon_no_bloqueante(k.a);
    std::atomic<bool> parar{false};
    std::thread emisor([&] {
      if (!c.gotea) {
        envia_crudo(k.b, corta);
        return;
      }
      const auto hasta = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      for (size_t i = 0; i < larga.size() && !parar && std::chrono::steady_clock::now() < hasta;
           ++i) {
        envia_crudo(k.b, larga.substr(i, 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
#if defined(_WIN32)
      shutdown(k.b, SD_SEND);
#else
      shutdown(k.b, SHUT_WR);
#endif
    });
    CapturaInformes informes;
    llamadas_de_lectura = 0;
    void *leido = nullptr;
    uint32_t antes_plazo = 1, despues_plazo = 1;
    EXPECT_TRUE(vuelve(k, [&] {
      std::thread([] { fichsock_fija_plazo_de_trama(5); }).join();
      antes_plazo = fichsock_fija_plazo_de_trama(c.plazo_ms);
      if (c.por_zundra) {
        leido = fistruct_nousar_lee_de_socket(k.sa(), lee_y_cuenta);
      } else {
        fichmem *r = fichsock_lee_fichmem_de_socket(k.sa());
        leido = r != nullptr ? &llamadas_de_lectura : nullptr;
        fichmem_destruye(&r);
      }
      despues_plazo = fichsock_fija_plazo_de_trama(0);
    })) << "the read did not end";
    parar = true;
    emisor.join();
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
    cierra_socket(k.a);
    cierra_socket(k.b);
    EXPECT_EQ(describe(antes), describe(vivos()));
  }
}

// ---- files that are not regular, and writers killed ---------------------

bool llamado = false;
void *lee_sin_llamar(quibsave *) {
  llamado = true;
  return nullptr;
}

// Number of the reads of nombre, by every record form, that did not give
// NULL at once with one report of the file that cannot be opened.
int lecturas_rechazadas_mal(const std::string &nombre, const char *motivo) {
  int mal = 0;
  for (int forma = 0; forma < 3; ++forma) {
    CapturaInformes informes;
    llamado = false;
    void *r = forma == 0   ? fistruct_nousar_lee(nombre.c_str(), CIERTO, lee_sin_llamar)
              : forma == 1 ? fistruct_nousar_lee(nombre.c_str(), FALSO, lee_sin_llamar)
                           : fistruct_nousar_lee_texto_editable(nombre.c_str(), lee_sin_llamar);
    auto vistos = informes.informes();
    bool bien = r == nullptr && !llamado && vistos.size() == 1 &&
                vistos[0].expresion.find("no se puede abrir \"" + nombre + "\"") == 0 &&
                vistos[0].expresion.find(motivo) != std::string::npos;
    if (!bien) {
      std::fprintf(
          stderr, "%s, form %d: %zu reports%s%s\n", nombre.c_str(), forma, vistos.size(),
          vistos.empty() ? "" : ", first: ", vistos.empty() ? "" : vistos[0].expresion.c_str());
      ++mal;
    }
  }
  return mal;
}

// A record read of something that is not a regular file (an endless
// device, a FIFO without a writer, a folder) is refused at the opening,
// before anything can wait or read without end.  Natively each read runs
// in a child process with a generous alarm, so that a hang fails.
TEST(Fallos, LoQueNoEsUnFicheroNormalSeRechazaSinEsperar) {
  const fs::path dir = fs::path("fallos") / "no_normales";
  fs::remove_all(dir);
  fs::create_directories(dir / "carpeta");
#if defined(_WIN32)
  EXPECT_EQ(lecturas_rechazadas_mal("NUL", "\"NUL\" es un dispositivo de Windows"), 0);
  EXPECT_EQ(lecturas_rechazadas_mal((dir / "carpeta").string(), "directory"), 0);
#else
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string nombre;
    const char *motivo;
  } casos[] = {
      {"/dev/zero", "no es un fichero normal (un dispositivo de caracteres)"},
      {"/dev/urandom", "no es un fichero normal (un dispositivo de caracteres)"},
      {fifo, "no es un fichero normal (una tuberia FIFO)"},
      {(dir / "carpeta").string(), "Is a directory"},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nombre);
    pid_t hijo = bifurca();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
      alarm(60);
      _exit(lecturas_rechazadas_mal(c.nombre, c.motivo));
    }
    int estado = 0;
    ASSERT_EQ(waitpid(hijo, &estado, 0), hijo);
    ASSERT_TRUE(WIFEXITED(estado)) << "the read hung or crashed (status " << estado << ")";
    EXPECT_EQ(WEXITSTATUS(estado), 0) << "reads not refused at once";
  }
#endif
}

// What a temporary's name looks like (quibio.h).
bool es_temporal(const std::string &n) {
  return n.size() > 23 && n[0] == '.' && n.compare(n.size() - 4, 4, ".tmp") == 0 &&
         n.compare(n.size() - 23, 3, ".zq") == 0;
}

size_t temporales_en(const fs::path &dir) {
  size_t n = 0;
  for (const auto &f : ficheros_en(dir)) n += es_temporal(f) ? 1 : 0;
  return n;
}

// A record of 4 MiB whose content follows from its number.
struct Numerado {
  std::vector<unsigned char> bloque;
  Ejemplo e;
  explicit Numerado(int32_t numero) : bloque(4u << 20) {
    for (size_t i = 0; i < bloque.size(); ++i) {
      bloque[i] = static_cast<unsigned char>(i * 13 + static_cast<size_t>(numero));
    }
    e.r.i32 = numero;
    e.r.bloque = bloque.data();
    e.r.num_bloque = static_cast<uint32_t>(bloque.size());
  }
};

// What a killed writer writes: a record through quibio, or a generated
// source through quibtxt.
enum class Clase { registro, texto };

// The generated source numero: about 4 MiB of lines that follow from it.
std::string texto_numerado(int32_t numero) {
  std::string t;
  for (int i = 0; t.size() < (4u << 20); ++i) {
    t += "static const int generado_" + std::to_string(numero) + "_" + std::to_string(i) + " = " +
         std::to_string(i * 7) + ";\n";
  }
  return t;
}

// An unnamed temporary refused, as by a file system without O_TMPFILE.
zundra_sistema::Mango sin_anonimo(zundra_sistema::Mango, uint32_t) {
  errno = EOPNOTSUPP;
  return zundra_sistema::kSinMango;
}

// Writes record (or source) numero to nombre; with anonimo false the
// temporary is named from the start (Linux: as on a file system without
// O_TMPFILE).
void graba_numerado(Clase clase, const std::string &nombre, int32_t numero, bool anonimo) {
  if (clase == Clase::registro) {
    Numerado n(numero);
    if (!anonimo) quibio_falla_en("tmpfile", 1);
    fistruct_nousar_graba(&n.e.r, nombre.c_str(), graba_registro);
    return;
  }
  if (!anonimo)
    static_cast<zundra_sistema::Metodos *>(ctxt_nousar_sistema())->abre_anonimo = sin_anonimo;
  const std::string t = texto_numerado(numero);
  ctxt_escritor *e = ctxt_crea_en_fichero(nombre.c_str(), FALSO);
  if (e == nullptr) return;
  size_t ini = 0;
  while (ini < t.size()) {
    size_t fin = t.find('\n', ini);
    ctxt_escr_string(t.substr(ini, fin - ini).c_str(), e);
    ini = fin + 1;
  }
  ctxt_cierra(&e);
}

#if defined(_WIN32)
// The same program started as a writer (Escritor below): it writes the
// record or source that ZUNDRA_ESCRITOR names ("class number name") and
// ends, before any test runs.
const bool kEsEscritor = [] {
  char orden[1024];
  DWORD n = GetEnvironmentVariableA("ZUNDRA_ESCRITOR", orden, sizeof orden);
  if (n == 0 || n >= sizeof orden) return false;
  char *resto = nullptr;
  const Clase clase = orden[0] == 't' ? Clase::texto : Clase::registro;
  long numero = std::strtol(orden + 2, &resto, 10);
  graba_numerado(clase, resto + 1, static_cast<int32_t>(numero), true);
  ExitProcess(0);
}();
#endif

// A child process that writes one record and ends, unless it is killed
// first (SIGKILL; TerminateProcess on Windows).
class Escritor {
 public:
  Escritor(Clase clase, const std::string &nombre, int32_t numero, bool anonimo) {
#if defined(_WIN32)
    (void)anonimo;
    proceso_ =
        arranca_este_programa("ZUNDRA_ESCRITOR", std::string(clase == Clase::texto ? "t " : "r ") +
                                                     std::to_string(numero) + " " + nombre);
#else
    pid_ = bifurca();
    if (pid_ == 0) {
      graba_numerado(clase, nombre, numero, anonimo);
      _exit(0);
    }
#endif
  }
  ~Escritor() {
#if defined(_WIN32)
    if (proceso_ != nullptr) CloseHandle(proceso_);
#endif
  }
  Escritor(const Escritor &) = delete;
  Escritor &operator=(const Escritor &) = delete;

  bool empezado() const {
#if defined(_WIN32)
    return proceso_ != nullptr;
#else
    return pid_ > 0;
#endif
  }
  void mata() {
#if defined(_WIN32)
    TerminateProcess(proceso_, 9);
#else
    kill(pid_, SIGKILL);
#endif
  }
  // Waits for the end; true when the child ended by itself, with success.
  bool espera() {
#if defined(_WIN32)
    DWORD codigo = 1;
    WaitForSingleObject(proceso_, INFINITE);
    GetExitCodeProcess(proceso_, &codigo);
    return codigo == 0;
#else
    int estado = 0;
    waitpid(pid_, &estado, 0);
    return WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
#endif
  }

 private:
#if defined(_WIN32)
  HANDLE proceso_ = nullptr;
#else
  pid_t pid_ = -1;
#endif
};

// A writer killed at random points of a 4 MiB write, 40 rounds (on Linux
// half with an unnamed temporary and half with a named one): the target
// always reads back whole as the old record or the new one, and after the
// next complete write (another process) no temporary is left.  Where the
// kill lands changes only how many temporaries the rounds leave, which is
// counted and printed, never checked.
// The number that a whole target of clase holds (its record's, or its
// source's), with no report; -1000 when it is not a whole one.
int32_t numero_en(Clase clase, const std::string &nombre) {
  CapturaInformes informes;
  int32_t numero = -1000;
  if (clase == Clase::registro) {
    void *r = fistruct_nousar_lee(nombre.c_str(), CIERTO, lee_registro);
    if (r == nullptr) return -1000;
    numero = static_cast<Registro *>(r)->i32;
    Numerado esperado(numero);
    if (leido(r) != encoding_de(esperado.e.r)) return -1000;
  } else {
    std::ifstream f(nombre, std::ios::binary);
    std::string t((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const std::string prefijo = "static const int generado_";
    if (t.compare(0, prefijo.size(), prefijo) != 0) return -1000;
    numero = std::atoi(t.c_str() + prefijo.size());
    if (t != texto_numerado(numero)) return -1000;
  }
  return informes.cuantos() == 0 ? numero : -1000;
}

// Kills a writer of clase at random points of its 4 MiB write, 40 rounds
// (on Linux half with an unnamed temporary and half with a named one):
// the target always reads back whole as the old content or the new one,
// and after the next write no temporary is left.
void matados(Clase clase, const char *carpeta, const char *fichero) {
  const fs::path dir = fs::path("fallos") / carpeta;
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string nombre = (dir / fichero).string();
  // The first content, and how long a whole write takes, to aim the kills.
  auto inicio = std::chrono::steady_clock::now();
  {
    Escritor primero(clase, nombre, 0, true);
    ASSERT_TRUE(primero.empezado());
    ASSERT_TRUE(primero.espera());
  }
  auto dura = std::chrono::steady_clock::now() - inicio;
  std::mt19937 azar(1234);
  int32_t en_disco = 0;
  size_t dejados = 0;
  for (int32_t ronda = 1; ronda <= 40; ++ronda) {
    SCOPED_TRACE("round " + std::to_string(ronda));
    {
      Escritor matado(clase, nombre, ronda, ronda % 2 == 0);
      ASSERT_TRUE(matado.empezado());
      std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(dura) *
                                  (azar() % 1200) / 1000);
      matado.mata();
      matado.espera();
    }
    dejados += temporales_en(dir);
    const int32_t leido_num = numero_en(clase, nombre);
    EXPECT_TRUE(leido_num == en_disco || leido_num == ronda)
        << leido_num << ": not the old content nor the new one, whole";
    en_disco = leido_num;
    // The next write, by another process, leaves no temporary.
    {
      Escritor siguiente(clase, nombre, -ronda, true);
      ASSERT_TRUE(siguiente.empezado());
      ASSERT_TRUE(siguiente.espera());
    }
    en_disco = -ronda;
    EXPECT_EQ(temporales_en(dir), 0u);
    EXPECT_EQ(ficheros_en(dir), std::vector<std::string>{fichero});
  }
  std::printf("temporaries left by the 40 killed writers, each removed by the next write: %zu\n",
              dejados);
}

// A killed writer of records leaves the old record or the new one.
TEST(Fallos, UnEscritorMatadoDejaElViejoOElNuevo) {
  matados(Clase::registro, "matados", "registro.bin");
}

// A killed generator writing through quibtxt leaves the old source or the
// new one, never part of one.
TEST(Fallos, UnGeneradorMatadoDejaElViejoOElNuevo) {
  matados(Clase::texto, "generadores_matados", "generado.h");
}

}  // namespace
}  // namespace prueba
