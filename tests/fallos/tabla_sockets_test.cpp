// Socket faults played through fundix's table of system methods
// (fundix_nousar_sistema): partial transfers and interrupted calls on
// both ends, a send that fails, a peer reset in the middle of a frame and
// a receive limit that runs out.  The faults are the table's, not the
// kernel's: no buffer sizes, no timing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "fundix.h"
#include "quibio.h"
#include "red_prueba.h"
#include "sistema.h"
#include "soporte.h"

namespace prueba {
namespace {

namespace sistema = zundra_sistema;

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

sistema::Estado envia(sistema::Zocalo s, const sistema::Pieza *piezas, int n, size_t *enviados) {
  if (falta.envio_falla) return sistema::Estado::fallo;
  if (toca_interrumpir()) return sistema::Estado::interrumpido;
  sistema::Pieza una = piezas[0];
  if (falta.tope != 0 && una.largo > falta.tope) una.largo = falta.tope;
  return previos.envia(s, falta.tope != 0 ? &una : piezas, falta.tope != 0 ? 1 : n, enviados);
}

sistema::Estado recibe(sistema::Zocalo s, void *destino, size_t n, size_t *recibidos) {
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
    tabla_.envia = envia;
    tabla_.recibe = recibe;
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
