// tramas_test.cpp - memory files over real loopback TCP connections: one
// frame each, whole whatever its size and however many follow; a bad or
// cut stream gives NULL without a report.
#include <gtest/gtest.h>

#include <thread>

#include "fundix.h"
#include "quibio.h"
#include "red_prueba.h"
#include "registro_prueba.h"
#include "soporte.h"

namespace prueba {
namespace {

// Takes the length and checksum as given, without checking them against contenido, so a test can
// build a header that lies about what follows it.
std::string trama(const std::string &contenido, uint32_t longitud, uint32_t crc) {
  std::string t = "QBFM";
  for (uint32_t v : {longitud, crc}) {
    // Low byte first, by shifts, so the result doesn't depend on the host's byte order: a length
    // of 9 becomes 09 00 00 00.
    for (int i = 0; i < 4; ++i) t += static_cast<char>(v >> (8 * i));
  }
  return t + contenido;
}

// The consistent frame: its header agrees with its content, so it serves both as the expected
// bytes and as the base for damaged ones.
std::string trama(const std::string &contenido) {
  return trama(contenido, static_cast<uint32_t>(contenido.size()),
               quibio_crc32(0, contenido.data(), static_cast<uint32_t>(contenido.size())));
}

TEST(Tramas, ViajanEnterasDeCualquierTamanyo) {
  Conexion k = conecta();
  std::vector<std::string> contenidos = {"", "x", std::string(100000, 'a')};
  std::string grande(5u << 20, '\0');
  // i * 7 alone repeats every 256 bytes; the added i >> 13 changes the pattern every 8192, so a
  // block that is moved or received twice shows up. Byte 0 is 0, byte 8192 is 1.
  for (size_t i = 0; i < grande.size(); ++i) grande[i] = static_cast<char>(i * 7 + (i >> 13));
  contenidos.push_back(grande);
  for (int i = 0; i < 50; ++i) contenidos.push_back("registro " + std::to_string(i));
  CapturaInformes informes;
  // A sender thread, so that a large frame does not wait on a full buffer.
  std::thread emisor([&] {
    for (const std::string &c : contenidos) {
      fichmem *fm = fichmem_de(c);
      EXPECT_TRUE(fichsock_graba_a_socket(fm, k.sb()));
      fichmem_destruye(&fm);
    }
  });
  for (const std::string &c : contenidos) {
    fichmem *fm = fichsock_lee_fichmem_de_socket(k.sa());
    ASSERT_NE(nullptr, fm);
    EXPECT_TRUE(contenido(fm) == c) << c.size();
    fichmem_destruye(&fm);
  }
  emisor.join();
  // Closed only after the join, since the sender thread still writes through this end until then.
  cierra_socket(k.b);
  EXPECT_EQ(nullptr, fichsock_lee_fichmem_de_socket(k.sa()));  // the peer closed
  cierra_socket(k.a);
  EXPECT_EQ(0u, informes.cuantos());
  EXPECT_EQ(0u, fichmem_num_vivos());
}

TEST(Tramas, UnaTramaEsLaDocumentada) {
  Conexion k = conecta();
  fichmem *fm = fichmem_de("123456789");
  EXPECT_TRUE(fichsock_graba_a_socket(fm, k.sb()));
  fichmem_destruye(&fm);
  cierra_socket(k.b);
  std::string recibido = lee_hasta_el_cierre(k.a);
  cierra_socket(k.a);
  // The explicit 12 keeps the zero bytes that would otherwise end the literal. The last four are
  // 0xCBF43926, the well-known CRC-32 of "123456789", low byte first.
  EXPECT_EQ(std::string("QBFM\x09\0\0\0\x26\x39\xf4\xcb", 12) + "123456789", recibido);
}

// A record written here travels with the CRC of its bytes (known from its
// writing, not read again), and one damaged before it was framed arrives
// whole but is refused by its reader.
TEST(Tramas, UnRegistroViajaConLaSumaDeSusBytes) {
  Ejemplo e;
  fichmem *fm = escribe(e.r);
  const std::string registro = contenido(fm);
  {
    Conexion k = conecta();
    EXPECT_TRUE(fichsock_graba_a_socket(fm, k.sb()));
    cierra_socket(k.b);
    EXPECT_EQ(trama(registro), lee_hasta_el_cierre(k.a));
    cierra_socket(k.a);
  }
  fichmem_destruye(&fm);
  std::string danyado = registro;
  // One flipped bit. trama() then computes its CRC over the damaged bytes, so the frame itself is
  // consistent and only the record's own checksum can reveal the change.
  danyado[registro.size() / 2] ^= 0x10;
  CapturaInformes informes;
  Conexion k = conecta();
  envia_crudo(k.b, trama(danyado));
  cierra_socket(k.b);
  fm = fichsock_lee_fichmem_de_socket(k.sa());
  cierra_socket(k.a);
  ASSERT_NE(nullptr, fm);
  EXPECT_EQ(danyado, contenido(fm));
  Registro r;
  r.leido = true;
  quibsave *c = quibsave_fichmem_para_lectura(fm);
  registra(c, r);
  // The refusal shows on closing: the result is false and the string field is left null.
  EXPECT_FALSE(quibsave_cierra_fichmem_para_lectura(&c));
  EXPECT_EQ(nullptr, r.cadena);
  fichmem_destruye(&fm);
  ASSERT_EQ(1u, informes.cuantos());
  EXPECT_NE(std::string::npos, informes.expresiones()[0].find("suma de control erronea"));
}

TEST(Tramas, UnaCorrienteMalaDaNuloSinInforme) {
  const std::string bueno = trama("contenido");
  std::string crc_malo = bueno;
  // Alters the last content byte, not the header, so the announced CRC no longer matches.
  crc_malo.back() ^= 1;
  struct Caso {
    const char *que;
    std::string bytes;
    bool reset;
  } casos[] = {
      {"cerrada sin nada", "", false},
      {"cabecera cortada", bueno.substr(0, 7), false},
      {"otra magia", "QBFX" + bueno.substr(4), false},
      {"suma de control", crc_malo, false},
      {"contenido cortado", bueno.substr(0, bueno.size() - 1), false},
      {"longitud sobre el limite", trama("", FICHSOCK_MAX_LONGITUD + 1, 0), false},
      {"longitud enorme anunciada", trama("pocos bytes", 0xFFFFFFFFu, 0), false},
      {"al limite con pocos bytes", trama("pocos bytes", FICHSOCK_MAX_LONGITUD, 0), false},
      {"reiniciada", bueno.substr(0, 5), true},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.que);
    // A new capture for each case, so one case's reports can't count towards the next.
    CapturaInformes informes;
    Conexion k = conecta();
    envia_crudo(k.b, c.bytes);
    if (c.reset) {
      cierra_con_reset(k.b);
    } else {
      cierra_socket(k.b);
    }
    // Each stream is at most 23 bytes, so it can be sent and closed before reading without a
    // second thread.
    EXPECT_EQ(nullptr, fichsock_lee_fichmem_de_socket(k.sa()));
    cierra_socket(k.a);
    EXPECT_EQ(0u, informes.cuantos());
    // A frame that fails halfway must not leave a partly filled memory file behind.
    EXPECT_EQ(0u, fichmem_num_vivos());
  }
}

TEST(Tramas, SinFicheroDeMemoriaSeInforma) {
  CapturaInformes informes;
  EXPECT_FALSE(fichsock_graba_a_socket(nullptr, 0));
  // Unlike a bad stream, a null memory file is reported: once, with the failed condition as its
  // text.
  EXPECT_EQ(std::vector<std::string>{"(fm) != NULL"}, informes.expresiones());
}

}  // namespace
}  // namespace prueba
