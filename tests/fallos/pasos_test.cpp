// pasos_test.cpp - faults injected into every step of a record write, in
// turn, and into every growth of a memory file.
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

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fallos_prueba.h"
#include "fundix.h"
#include "quibio.h"
#include "registro_prueba.h"
#include "soporte.h"
#include "zundra.h"

namespace prueba {
namespace {

namespace fs = std::filesystem;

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

}  // namespace
}  // namespace prueba
