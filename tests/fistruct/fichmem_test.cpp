// fichmem_test.cpp - the memory-file, socket, equality and checksum
// exports over the real siblings, sockets being real loopback TCP
// connections with a sender thread.
#include <gtest/gtest.h>

#include <thread>

#if defined(ZUNDRA_CON_ZLIB)
#include <zlib.h>
#endif

#include "red_prueba.h"
#include "registro_prueba.h"
#include "soporte.h"
#include "zundra.h"

namespace prueba {
namespace {

// The location a report must carry when the null-callback test below checks where it came from.
constexpr char kFistruct[] = "fistruct (ZUNDRA.DLL)";

// Writes a record to a memory file, reads it back and checks that reading neither consumes,
// changes nor destroys the file. The counts of live objects are taken before the file exists, so
// the test expects one more after the read and the original counts again after the destroy.
TEST(FistructFichmem, VaYVuelveYElFicheroSigueSiendoDelLlamante) {
  Ejemplo e;
  CapturaInformes informes;
  Vivos antes = vivos();
  fichmem *fm = fistruct_nousar_graba_fichmem(&e.r, graba_registro);
  ASSERT_NE(nullptr, fm);
  const std::string escrito = contenido(fm);
  Registro *r = static_cast<Registro *>(fistruct_nousar_lee_fichmem(fm, lee_registro));
  ASSERT_NE(nullptr, r);
  espera_iguales(e.r, *r);
  delete r;
  EXPECT_EQ(antes.fichmems + 1, fichmem_num_vivos());  // still the caller's
  EXPECT_EQ(escrito, contenido(fm));
  fichmem_destruye(&fm);
  EXPECT_EQ(describe(antes), describe(vivos()));
  EXPECT_EQ(0u, informes.cuantos());
}

// A reader that takes only the first field.
void *lee_solo_i8(quibsave *c) {
  // Static, because its address is returned and outlives the call. That also gives the tests a
  // non-null result that must not be deleted.
  static int8_t i8;
  quibsave_int8(c, "i8", &i8);
  return &i8;
}

// The caller's memory file is read with the closing at the end, which
// reports the fields left; one received from a socket with the plain one.
TEST(FistructFichmem, QueCierreSeUsa) {
  Ejemplo e;
  fichmem *fm = fistruct_nousar_graba_fichmem(&e.r, graba_registro);
  {
    CapturaInformes informes;
    EXPECT_NE(nullptr, fistruct_nousar_lee_fichmem(fm, lee_solo_i8));
    ASSERT_EQ(1u, informes.cuantos());
    EXPECT_NE(std::string::npos, informes.informes()[0].expresion.find("sin leer"));
  }
  // The whole frame is written before anything reads it, on one thread. This order suits a small
  // record; the large one in the next test needs a sender thread.
  Conexion k = conecta();
  EXPECT_TRUE(fichsock_graba_a_socket(fm, k.sb()));
  {
    CapturaInformes informes;
    Vivos antes = vivos();
    EXPECT_NE(nullptr, fistruct_nousar_lee_de_socket(k.sa(), lee_solo_i8));
    EXPECT_EQ(0u, informes.cuantos());
    EXPECT_EQ(describe(antes), describe(vivos()));  // the received file is destroyed
  }
  cierra_socket(k.a);
  cierra_socket(k.b);
  fichmem_destruye(&fm);
}

// Sends 102 records back to back over one connection: the small example, one with 8 MiB of doubles
// (1048576 of 8 bytes) and 100 short ones. Frames carry no index, so the reader walks the same
// list in the same order, and a frame that took too many or too few bytes would spoil the ones
// after it.
TEST(FistructFichmem, PorUnaConexionTCP) {
  Ejemplo pequenyo;
  // Several MiB: a million doubles.
  std::vector<double> muchos(1 << 20);
  for (size_t i = 0; i < muchos.size(); ++i) muchos[i] = static_cast<double>(i) / 3;
  Registro grande;
  grande.reales = muchos.data();
  grande.num_reales = static_cast<uint32_t>(muchos.size());
  std::vector<Registro *> enviados = {&pequenyo.r, &grande};
  // Owns the records while enviados holds plain pointers to them, so it must stay alive until the
  // sender thread is joined.
  std::vector<std::unique_ptr<Registro>> serie(100);
  for (size_t i = 0; i < serie.size(); ++i) {
    serie[i] = std::make_unique<Registro>();
    serie[i]->i32 = static_cast<int32_t>(i);
    serie[i]->cadena = const_cast<char *>("uno de tantos");
    enviados.push_back(serie[i].get());
  }
  CapturaInformes informes;
  Vivos antes = vivos();
  Conexion k = conecta();
  // The sender needs its own thread: a frame of several MiB can fill the socket buffers, and the
  // send would then block until the other end reads.
  std::thread servidor([&] {
    for (Registro *r : enviados) fistruct_nousar_graba_en_socket(r, k.sa(), graba_registro);
  });
  for (Registro *r : enviados) {
    Registro *leido = static_cast<Registro *>(fistruct_nousar_lee_de_socket(k.sb(), lee_registro));
    ASSERT_NE(nullptr, leido);
    espera_iguales(*r, *leido);
    delete leido;
  }
  // Joined before the sockets are closed, since the thread uses k.a, and before the live counts
  // are compared.
  servidor.join();
  cierra_socket(k.a);
  cierra_socket(k.b);
  EXPECT_EQ(0u, informes.cuantos());
  EXPECT_EQ(describe(antes), describe(vivos()));
}

// Builds a 12-byte frame header: the four letters, then the length and the checksum, low byte
// first. A length of 3 becomes the bytes 03 00 00 00.
std::string cabecera_trama(uint32_t longitud, uint32_t crc) {
  std::string t = "QBFM";
  for (uint32_t v : {longitud, crc}) {
    for (int i = 0; i < 4; ++i) t += static_cast<char>(v >> (8 * i));
  }
  return t;
}

int llamadas;
// Returns a non-null address, so a null result from the read cannot have come from this callback.
void *cuenta_llamadas(quibsave *) {
  ++llamadas;
  return &llamadas;
}

// Every stream here ends without a usable memory file, and the read must give null with no call
// and no report. The null callback runs through the same cases: its usual report must not appear
// either, so a failed receive has to be settled before the callback is checked.
TEST(FistructFichmem, SocketSinFicheroDaNuloSinLlamarNiInformar) {
  std::string bueno = cabecera_trama(3, quibio_crc32(0, "abc", 3)) + "abc";
  std::string crc_malo = bueno;
  // Byte 8 is the low byte of the checksum, after four letters and four length bytes; the content
  // stays intact and only the sum disagrees.
  crc_malo[8] ^= 1;
  struct Caso {
    const char *que;
    std::string bytes;
    bool reset;
  } casos[] = {
      {"cerrado", "", false},
      {"reiniciado", "QB", true},
      {"otra magia", "QBXM" + bueno.substr(4), false},
      {"suma de control", crc_malo, false},
      {"longitud sobre el limite", cabecera_trama(FICHSOCK_MAX_LONGITUD + 1, 0) + "abc", false},
      {"longitud enorme, pocos bytes", cabecera_trama(0xFFFFFFF0u, 0) + "abc", false},
      {"trama cortada", bueno.substr(0, bueno.size() - 1), false},
  };
  for (const Caso &c : casos) {
    for (fistruct_func_lee f : {cuenta_llamadas, static_cast<fistruct_func_lee>(nullptr)}) {
      SCOPED_TRACE(c.que);
      Conexion k = conecta();
      envia_crudo(k.b, c.bytes);
      // The peer is closed before the read starts, so a reader that wants more bytes finds the end
      // or a reset instead of waiting.
      c.reset ? cierra_con_reset(k.b) : cierra_socket(k.b);
      CapturaInformes informes;
      Vivos antes = vivos();
      llamadas = 0;
      EXPECT_EQ(nullptr, fistruct_nousar_lee_de_socket(k.sa(), f));
      EXPECT_EQ(0, llamadas);
      EXPECT_EQ(0u, informes.cuantos());
      EXPECT_EQ(describe(antes), describe(vivos()));
      cierra_socket(k.a);
    }
  }
}

// Equality rests on the written form alone.
struct Par {
  // graba_par writes this field and leaves out the next, so {1, 10} and {1, 20} must compare equal
  // while {2, 10} differs from both.
  int32_t escrito;
  int32_t no_escrito;
};
int escrituras;
void graba_par(void *e, quibsave *c) {
  ++escrituras;
  quibsave_int32(c, "escrito", &static_cast<Par *>(e)->escrito);
}
void *extra_visto[2];
int con_extra;
void graba_par_con_extra(void *e, void *extra, quibsave *c) {
  // Alternates between the two slots, so with the counter set to 0 the two writes of one
  // comparison leave their extra pointers in slots 0 and 1.
  extra_visto[con_extra++ % 2] = extra;
  // With an extra of 5, a and b both write 6 and d writes 7, so the extra value takes part in the
  // written form.
  int32_t suma = static_cast<Par *>(e)->escrito + *static_cast<int32_t *>(extra);
  quibsave_int32(c, "suma", &suma);
}

TEST(FistructFichmem, Igualdad) {
  Par a{1, 10}, b{1, 20}, d{2, 10};
  Vivos antes = vivos();
  escrituras = 0;
  EXPECT_EQ(CIERTO, fistruct_nousar_son_iguales(&a, &b, graba_par));
  EXPECT_EQ(FALSO, fistruct_nousar_son_iguales(&a, &d, graba_par));
  // Two comparisons with two writes apiece: both records are written in full whether or not they
  // turn out equal.
  EXPECT_EQ(4, escrituras);
  escrituras = 0;
  EXPECT_EQ(CIERTO, fistruct_nousar_son_iguales(&a, &a, graba_par));
  EXPECT_EQ(2, escrituras);  // the same record, written twice

  int32_t extra = 5;
  con_extra = 0;
  EXPECT_EQ(CIERTO, fistruct_nousar_son_iguales_con_extra(&a, &b, graba_par_con_extra, &extra));
  EXPECT_EQ(2, con_extra);
  EXPECT_EQ(&extra, extra_visto[0]);
  EXPECT_EQ(&extra, extra_visto[1]);
  EXPECT_EQ(FALSO, fistruct_nousar_son_iguales_con_extra(&a, &d, graba_par_con_extra, &extra));
  EXPECT_EQ(describe(antes), describe(vivos()));

  // Records of every kind: one field changed makes them differ.
  Ejemplo x, y;
  EXPECT_EQ(CIERTO, fistruct_nousar_son_iguales(&x.r, &y.r, graba_registro));
  y.reales[2] = -y.reales[2];
  EXPECT_EQ(FALSO, fistruct_nousar_son_iguales(&x.r, &y.r, graba_registro));
  EXPECT_EQ(describe(antes), describe(vivos()));
}

// The standard CRC-32, bit by bit: zlib's definition.
uint32_t crc_de_referencia(const std::string &s) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : s) {
    c ^= b;
    // The subtraction gives a mask of all ones when the low bit is set and zero otherwise, so the
    // polynomial is applied without a branch. With the inversions at both ends, an empty string
    // gives 0.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

TEST(FistructFichmem, SumaDeControl) {
  // Pins the reference itself to the well-known check value before it is used to judge the
  // library.
  EXPECT_EQ(0xCBF43926u, crc_de_referencia("123456789"));
  fichmem *control = fichmem_de("123456789");
  EXPECT_EQ(0xCBF43926u, fichmem_calcula_crc32(control));
  fichmem_destruye(&control);
  Vivos antes = vivos();
  bool alto = false, bajo = false;
  // Tries values until one checksum has its top bit set and another has it clear, so a result
  // mangled by a signed conversion would show. Both flags are checked after the loop in case 64
  // values were not enough.
  for (int32_t v = 0; v < 64 && !(alto && bajo); ++v) {
    // Multiplied as unsigned so that it wraps instead of overflowing a signed integer: v = 1 gives
    // 0x9E3779B9, negative once converted, and v = 2 gives 0x3C6EF372.
    Par p{static_cast<int32_t>(static_cast<uint32_t>(v) * 0x9E3779B9u), 0};
    fichmem *fm = fistruct_nousar_graba_fichmem(&p, graba_par);
    const std::string escrito = contenido(fm);
    fichmem_destruye(&fm);
    uint32_t crc = fistruct_nousar_calcula_crc32(&p, graba_par);
    EXPECT_EQ(crc_de_referencia(escrito), crc);
#if defined(ZUNDRA_CON_ZLIB)
    EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef *>(escrito.data()),
                    static_cast<uInt>(escrito.size())),
              crc);
#endif
    (crc & 0x80000000u ? alto : bajo) = true;
  }
  EXPECT_TRUE(alto);  // values with the top bit set came back whole
  EXPECT_TRUE(bajo);
  EXPECT_EQ(describe(antes), describe(vivos()));
}

// Passes a null callback to each kind of call and expects one report per skipped call. The
// captured reports are cleared between steps because each check compares the whole list.
TEST(FistructFichmem, LlamadasNulasSeInformanYTodoSeCierra) {
  Par a{1, 0};
  Vivos antes = vivos();
  CapturaInformes informes;
  fichmem *fm = fistruct_nousar_graba_fichmem(&a, nullptr);
  EXPECT_EQ(std::vector<std::string>{"(func_graba) != NULL"}, informes.expresiones());
  EXPECT_EQ(kFistruct, informes.informes()[0].ubicacion);
  ASSERT_NE(nullptr, fm);  // handed to the caller: a record of no fields
  informes.limpia();
  llamadas = 0;
  EXPECT_EQ(nullptr, fistruct_nousar_lee_fichmem(fm, nullptr));
  EXPECT_EQ(std::vector<std::string>{"(func_lee) != NULL"}, informes.expresiones());
  fichmem_destruye(&fm);
  informes.limpia();
  // A memory file with fields: the closing at the end adds no report of
  // the fields left unread.
  fm = fistruct_nousar_graba_fichmem(&a, graba_par);
  EXPECT_EQ(nullptr, fistruct_nousar_lee_fichmem(fm, nullptr));
  EXPECT_EQ(std::vector<std::string>{"(func_lee) != NULL"}, informes.expresiones());
  fichmem_destruye(&fm);
  informes.limpia();

  Conexion k = conecta();
  // A frame is still sent despite the null writer: the read that follows reports its own null
  // callback, which it does not do when no memory file arrives.
  fistruct_nousar_graba_en_socket(&a, k.sa(), nullptr);
  EXPECT_EQ(std::vector<std::string>{"(func_graba) != NULL"}, informes.expresiones());
  informes.limpia();
  // What arrived is a record; a null reader is reported, never called.
  EXPECT_EQ(nullptr, fistruct_nousar_lee_de_socket(k.sb(), nullptr));
  EXPECT_EQ(std::vector<std::string>{"(func_lee) != NULL"}, informes.expresiones());
  informes.limpia();
  // A stream that yields no memory file: nothing to read, nothing reported.
  cierra_socket(k.a);
  EXPECT_EQ(nullptr, fistruct_nousar_lee_de_socket(k.sb(), nullptr));
  EXPECT_EQ(0u, informes.cuantos());
  cierra_socket(k.b);

  // Two reports, because the callback is checked for each of the two records written.
  fistruct_nousar_son_iguales(&a, &a, nullptr);
  EXPECT_EQ(std::vector<std::string>(2, "(func_graba) != NULL"), informes.expresiones());
  informes.limpia();
  fistruct_nousar_son_iguales_con_extra(&a, &a, nullptr, nullptr);
  EXPECT_EQ(std::vector<std::string>(2, "(func_graba_con_extra) != NULL"), informes.expresiones());
  informes.limpia();
  fistruct_nousar_calcula_crc32(&a, nullptr);
  EXPECT_EQ(std::vector<std::string>{"(func_graba) != NULL"}, informes.expresiones());
  // Covers all the steps above, so a memory file or context left open on any of the null paths
  // would show here.
  EXPECT_EQ(describe(antes), describe(vivos()));
}

}  // namespace
}  // namespace prueba
