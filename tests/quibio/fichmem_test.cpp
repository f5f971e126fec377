// fichmem_test.cpp - memory files: growth, copies, comparison, live
// counts, injected allocation failures and NULL arguments.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "quibio.h"
#include "soporte.h"

namespace {

// Checks the fichmem functions by keeping a std::string beside a memory file as the model of what
// it should hold. de_texto turns a string into a memory file, and contenido reads one back by
// pointer and length, so NUL bytes inside the content are compared too. Tests of the live count
// take a reading first and compare with it later, which only works if each memory file they make
// is destroyed. A failure armed with quibio_falla_en waits for later calls, so a test must use it
// up or cancel it.
std::string contenido(const fichmem *fm) {
  return std::string(reinterpret_cast<const char *>(fichmem_datos(fm)), fichmem_longitud(fm));
}

// The caller owns the result and must destroy it. It is NULL when the allocation fails, which the
// injected failure test relies on.
fichmem *de_texto(const std::string &s) {
  return fichmem_crea_de_bytes(s.data(), static_cast<uint32_t>(s.size()));
}

TEST(QuibioFichmem, CreceComoUnaCadena) {
  const uint32_t antes = fichmem_num_vivos();
  fichmem *fm = fichmem_crea();
  ASSERT_NE(fm, nullptr);
  EXPECT_EQ(fichmem_num_vivos(), antes + 1);
  EXPECT_EQ(fichmem_longitud(fm), 0u);
  ASSERT_NE(fichmem_datos(fm), nullptr);  // usable with length 0
  std::string esperado;
  for (uint32_t i = 0; i < 3000; ++i) {
    // Lengths run from 0 to 96 and start over, so i = 0, 97, 194... append nothing from a non-NULL
    // pointer. The 3000 pieces add up to 143685 bytes, which forces the memory file to grow on the
    // way.
    std::string trozo(i % 97, static_cast<char>('a' + i % 26));
    ASSERT_EQ(fichmem_escribe(fm, trozo.data(), static_cast<uint32_t>(trozo.size())), 1);
    esperado += trozo;
  }
  EXPECT_EQ(fichmem_escribe(fm, nullptr, 0), 1);  // nothing to append
  EXPECT_EQ(contenido(fm), esperado);
  fichmem_destruye(&fm);
  EXPECT_EQ(fm, nullptr);
  EXPECT_EQ(fichmem_num_vivos(), antes);
  fichmem_destruye(&fm);  // nothing for NULL
  EXPECT_EQ(fichmem_num_vivos(), antes);
}

TEST(QuibioFichmem, CreaDeBytesCopia) {
  char origen[] = "datos\0con nulo";
  // sizeof counts the inner NUL and the final one: 5 + 1 + 8 + 1 = 15 bytes.
  fichmem *fm = fichmem_crea_de_bytes(origen, sizeof origen);
  // Changing the source afterwards tells a copy from a kept pointer: with the latter the content
  // would now begin with 'X'.
  origen[0] = 'X';
  EXPECT_EQ(contenido(fm), std::string("datos\0con nulo", sizeof origen));
  fichmem *vacio = fichmem_crea_de_bytes(nullptr, 0);
  ASSERT_NE(vacio, nullptr);
  EXPECT_EQ(fichmem_longitud(vacio), 0u);
  EXPECT_NE(fichmem_datos(vacio), nullptr);
  fichmem_destruye(&fm);
  fichmem_destruye(&vacio);
}

TEST(QuibioFichmem, SonIguales) {
  // The last case pairs this with largo.substr(1) + "y": the same 100000 bytes of length,
  // different only in the final byte, so comparing lengths or a prefix is not enough.
  const std::string largo(100000, 'z');
  const struct {
    std::string a, b;
    qb_logico iguales;
  } casos[] = {
      {"", "", 1},       {"abc", "abc", 1},
      {"abc", "abd", 0}, {"abc", "ab", 0},
      {"", "x", 0},      {std::string("a\0b", 3), std::string("a\0c", 3), 0},
      {largo, largo, 1}, {largo, largo.substr(1) + "y", 0},
  };
  for (const auto &c : casos) {
    // Cut to 8 characters so that a failure does not print the 100000 of largo.
    SCOPED_TRACE(c.a.substr(0, 8) + " / " + c.b.substr(0, 8));
    fichmem *a = de_texto(c.a);
    fichmem *b = de_texto(c.b);
    EXPECT_EQ(fichmem_sonIguales(a, b), c.iguales);
    EXPECT_EQ(fichmem_sonIguales(b, a), c.iguales);
    EXPECT_EQ(fichmem_sonIguales(a, a), 1);
    fichmem_destruye(&a);
    fichmem_destruye(&b);
  }
}

// A CRC given with the length is what fichmem_calcula_crc32 gives (a
// made-up one shows that it is not recomputed) until the content may have
// changed through quibio; from then on the content's own.
TEST(QuibioFichmem, ElCrcDadoSeOlvidaAlCambiar) {
  const std::string base = "contenido de un registro";
  const uint32_t n = static_cast<uint32_t>(base.size());
  // XOR with a nonzero constant cannot give back the same value, so dado is certain to differ from
  // the real CRC. Reading dado back therefore means that the stored value was used.
  const uint32_t dado = quibio_crc32(0, base.data(), n) ^ 0x5A5A5A5Au;
  struct Caso {
    const char *que;
    std::function<void(fichmem *)> cambia;
  } casos[] = {
      {"escribe", [](fichmem *fm) { fichmem_escribe(fm, "x", 1); }},
      {"reserva y escribe en su memoria",
       [](fichmem *fm) { fichmem_nousar_reserva(fm, fichmem_longitud(fm))[0] ^= 1; }},
      {"fija la longitud", [n](fichmem *fm) { fichmem_nousar_fija_longitud(fm, n - 1); }},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.que);
    fichmem *fm = fichmem_crea();
    // The bytes go in before the length and CRC are fixed. Asking for the writable memory after
    // that is itself one of the changes below that must drop the given CRC.
    std::memcpy(fichmem_nousar_reserva(fm, n), base.data(), n);
    ASSERT_EQ(1, fichmem_nousar_fija_longitud_crc32(fm, n, dado));
    EXPECT_EQ(dado, fichmem_calcula_crc32(fm));
    // The second change writes through the returned pointer, where quibio sees no call for the
    // write itself. The third leaves 23 of the 24 bytes, so the CRC must be that of the shorter
    // content.
    c.cambia(fm);
    std::string ahora = contenido(fm);
    EXPECT_EQ(quibio_crc32(0, ahora.data(), static_cast<uint32_t>(ahora.size())),
              fichmem_calcula_crc32(fm));
    fichmem_destruye(&fm);
  }
  // Past the room it is refused like fichmem_nousar_fija_longitud, and
  // the memory file stays as it was.
  prueba::CapturaInformes informes;
  fichmem *fm = de_texto(base);
  // 1u << 20 is 1048576 bytes, far past the room made for a 24-byte text. The checks that follow
  // also show that the refused call did not leave dado behind as the known CRC.
  EXPECT_EQ(0, fichmem_nousar_fija_longitud_crc32(fm, 1u << 20, dado));
  EXPECT_EQ(base, contenido(fm));
  EXPECT_EQ(quibio_crc32(0, base.data(), n), fichmem_calcula_crc32(fm));
  EXPECT_EQ(1u, informes.cuantos());
  fichmem_destruye(&fm);
}

// Memory files whose CRCs are known compare as ever: equal contents equal,
// different ones different.
TEST(QuibioFichmem, SonIgualesConCrcConocido) {
  auto con_crc = [](const std::string &s) {
    fichmem *fm = de_texto(s);
    // The length is set to the value it already has, so the call adds only the CRC, here the true
    // one.
    fichmem_nousar_fija_longitud_crc32(fm, fichmem_longitud(fm),
                                       quibio_crc32(0, s.data(), static_cast<uint32_t>(s.size())));
    return fm;
  };
  fichmem *a = con_crc("abcdef"), *b = con_crc("abcdef"), *c = con_crc("abcdeg");
  // d gets no CRC, so the comparisons with c and a mix a given CRC with none, once in each order.
  fichmem *d = de_texto("abcdeg");
  EXPECT_EQ(1, fichmem_sonIguales(a, b));
  EXPECT_EQ(0, fichmem_sonIguales(a, c));
  EXPECT_EQ(1, fichmem_sonIguales(c, d));
  EXPECT_EQ(0, fichmem_sonIguales(d, a));
  // fm is a copy of each pointer, so destroying through it sets only the copy to NULL; a, b, c and
  // d must not be used afterwards.
  for (fichmem *fm : {a, b, c, d}) fichmem_destruye(&fm);
}

TEST(QuibioFichmem, ReservaFallidaDejaElContenido) {
  const uint32_t antes = fichmem_num_vivos();
  fichmem *fm = de_texto("0123456789");  // growth 1 (capacity 256)
  const std::string mas(300, 'm');
  // The count starts at this call, so it has to come after de_texto; armed earlier, it would hit
  // the creation instead of the growth.
  quibio_falla_en("alloc", 1);
  EXPECT_EQ(fichmem_escribe(fm, mas.data(), 300), 0);  // growth to 512 fails
  EXPECT_EQ(contenido(fm), "0123456789");
  EXPECT_EQ(fichmem_escribe(fm, mas.data(), 300), 1);  // only that one failed
  EXPECT_EQ(contenido(fm), "0123456789" + mas);
  fichmem_destruye(&fm);

  // Counts on each of these short texts taking a single counted allocation: the first goes to uno,
  // the second to dos, and tres is past the failure.
  quibio_falla_en("alloc", 2);
  fichmem *uno = de_texto("uno");  // 1: fine
  fichmem *dos = de_texto("dos");  // 2: fails
  fichmem *tres = de_texto("tres");
  ASSERT_NE(uno, nullptr);
  EXPECT_EQ(dos, nullptr);
  ASSERT_NE(tres, nullptr);
  // The failed creation must not be counted: of three attempts, two are alive.
  EXPECT_EQ(fichmem_num_vivos(), antes + 2);
  fichmem_destruye(&uno);
  fichmem_destruye(&tres);

  quibio_falla_en("alloc", 1);
  // Without this the failure armed just above would still be pending, and cuatro would come back
  // NULL.
  quibio_falla_en("alloc", 0);  // turned off again
  fichmem *cuatro = de_texto("cuatro");
  EXPECT_NE(cuatro, nullptr);
  fichmem_destruye(&cuatro);
  EXPECT_EQ(fichmem_num_vivos(), antes);
}

TEST(QuibioFichmem, ArgumentosNulosInformados) {
  fichmem *fm = de_texto("abc");
  // Pairs the exact text a report must carry with the call that causes it. NULL data is an error
  // only with a nonzero length, hence the 2 here, while other tests pass NULL with 0 and expect
  // success.
  const struct {
    const char *expresion;
    std::function<void()> llamada;
  } casos[] = {
      {"(fm) != NULL", [] { EXPECT_EQ(fichmem_escribe(nullptr, "x", 1), 0); }},
      {"(datos) != NULL", [&] { EXPECT_EQ(fichmem_escribe(fm, nullptr, 2), 0); }},
      {"(datos) != NULL", [] { EXPECT_EQ(fichmem_crea_de_bytes(nullptr, 2), nullptr); }},
      {"(fm) != NULL", [] { EXPECT_EQ(fichmem_datos(nullptr), nullptr); }},
      {"(fm) != NULL", [] { EXPECT_EQ(fichmem_longitud(nullptr), 0u); }},
      {"(fm) != NULL", [] { fichmem_destruye(nullptr); }},
      {"(a) != NULL", [&] { EXPECT_EQ(fichmem_sonIguales(nullptr, fm), 0); }},
      {"(b) != NULL", [&] { EXPECT_EQ(fichmem_sonIguales(fm, nullptr), 0); }},
      {"(operacion) != NULL", [] { quibio_falla_en(nullptr, 1); }},
      {"(operacion) es \"write\", \"flush\", \"rename\", \"alloc\" o \"tmpfile\"",
       [] { quibio_falla_en("read", 1); }},
  };
  // Taken with fm alive, so equality at the end shows that the refused calls neither left a memory
  // file behind nor released fm.
  const uint32_t vivos = fichmem_num_vivos();
  for (const auto &c : casos) {
    SCOPED_TRACE(c.expresion);
    prueba::CapturaInformes informes;
    c.llamada();
    // Has to be an ASSERT, because the lines below index the first report.
    ASSERT_EQ(informes.cuantos(), 1u);
    EXPECT_EQ(informes.informes()[0].expresion, c.expresion);
    EXPECT_EQ(informes.informes()[0].ubicacion, "quibio");
    // The reports come from inside quibio, so the line is one of its own; only its being positive
    // is checked, not a fixed number.
    EXPECT_GT(informes.informes()[0].linea, 0);
  }
  EXPECT_EQ(fichmem_num_vivos(), vivos);
  EXPECT_EQ(contenido(fm), "abc");
  fichmem_destruye(&fm);
}

}  // namespace
