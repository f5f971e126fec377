// Report contexts: the per-thread stack, closing rules, descriptions,
// the bounded copy and error marking.
#include "ambix.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "qbassert.h"
#include "quibstr.h"
#include "soporte.h"

using prueba::CapturaInformes;
using prueba::toma;

namespace {

// The description is a new string that the caller must destroy, so it goes through toma instead of
// being compared as a bare pointer.
std::string describe() {
  return toma(ambix_describe_contextos());
}

// The narrow form of "é" as anchox gives it on this platform.
#if defined(_WIN32)
const std::string kEAguda = "\xE9";  // code page 1252
#else
// UTF-8 needs two bytes for this letter where code page 1252 needs one, so the expected texts are
// built around the constant.
const std::string kEAguda = "\xC3\xA9";
#endif

}  // namespace

// Narrow and wide contexts share one stack: index 0 is the outermost, and the wide text in the
// middle comes out in narrow form in both the description and the single text.
TEST(Ambix, PilaDeContextosNarrowYWide) {
  static const char uno[] = "Leyendo datos.txt";
  static const qb_wchar dos[] = QB_W("registro caf\u00e9");
  static const char tres[] = "campo x";
  // The stack outlives a test on the same thread, so each test closes what it opens; this stops at
  // once if something was left open earlier.
  ASSERT_EQ(ambix_num_contextos(), 0u);
  EXPECT_EQ(describe(), "");
  qbassert_dentroDeContexto(uno);
  contexto_dentroDeContexto_u(dos);
  qbassert_dentroDeContexto(tres);
  EXPECT_EQ(ambix_num_contextos(), 3u);
  EXPECT_EQ(describe(), "Leyendo datos.txt > registro caf" + kEAguda + " > campo x");
  EXPECT_EQ(toma(ambix_texto_contexto(0)), "Leyendo datos.txt");
  EXPECT_EQ(toma(ambix_texto_contexto(1)), "registro caf" + kEAguda);
  EXPECT_EQ(toma(ambix_texto_contexto(2)), "campo x");
  // Each context is closed with the pointer that opened it and with the function of its own kind,
  // innermost first, which is the order that gives no report.
  qbassert_fueraDeContexto(tres);
  contexto_fueraDeContexto_u(dos);
  EXPECT_EQ(describe(), "Leyendo datos.txt");
  qbassert_fueraDeContexto(uno);
  EXPECT_EQ(ambix_num_contextos(), 0u);
}

// The caller's pointer is kept, not a copy: a change to the text shows,
// and an equal text at another address is not the open context.
TEST(Ambix, GuardaElPunteroDelLlamador) {
  CapturaInformes captura;
  char texto[] = "antes";
  char igual[] = "antes";
  qbassert_dentroDeContexto(texto);
  texto[0] = 'A';
  EXPECT_EQ(describe(), "Antes");
  // A pointer that is not open costs one report and leaves the stack alone, so the depth stays 1
  // and texto can still be closed without a second report.
  qbassert_fueraDeContexto(igual);
  EXPECT_EQ(captura.cuantos(), 1u);
  EXPECT_EQ(ambix_num_contextos(), 1u);
  qbassert_fueraDeContexto(texto);
  EXPECT_EQ(ambix_num_contextos(), 0u);
  EXPECT_EQ(captura.cuantos(), 1u);
}

// Closing a context that is not the innermost also drops everything opened after it, with one
// report for the whole mismatch.
TEST(Ambix, CerrarUnContextoExterior) {
  static const char a[] = "a", b[] = "b", c[] = "c";
  CapturaInformes captura;
  qbassert_dentroDeContexto(a);
  qbassert_dentroDeContexto(b);
  qbassert_dentroDeContexto(c);
  qbassert_fueraDeContexto(b);  // c was left open: both go, reported once
  auto informes = captura.informes();
  ASSERT_EQ(informes.size(), 1u);
  EXPECT_EQ(informes[0].ubicacion, "ambix");
  EXPECT_EQ(informes[0].contextos, "a > b > c");  // reported before closing
  EXPECT_EQ(describe(), "a");
  // With only a left, this close finds no match: it adds the second report and must not disturb a.
  qbassert_fueraDeContexto(c);  // no longer open
  EXPECT_EQ(captura.cuantos(), 2u);
  EXPECT_EQ(describe(), "a");
  qbassert_fueraDeContexto(a);
  EXPECT_EQ(captura.cuantos(), 2u);
  EXPECT_EQ(ambix_num_contextos(), 0u);
}

// Every bad call adds exactly one report and changes nothing, so the expected count is a running
// total: two null opens, two null closes and one unopened text make 5.
TEST(Ambix, EntradasMalasSeInforman) {
  static const char a[] = "a";
  CapturaInformes captura;
  qbassert_dentroDeContexto(nullptr);
  contexto_dentroDeContexto_u(nullptr);
  EXPECT_EQ(ambix_num_contextos(), 0u);
  qbassert_fueraDeContexto(nullptr);
  contexto_fueraDeContexto_u(nullptr);
  qbassert_fueraDeContexto(a);  // never opened
  EXPECT_EQ(captura.cuantos(), 5u);

  // A narrow context is not closed by the wide function.
  qbassert_dentroDeContexto(a);
  // The cast keeps the address the same, so only the kind of context differs, and that alone must
  // prevent the match.
  contexto_fueraDeContexto_u(reinterpret_cast<const qb_wchar *>(a));
  EXPECT_EQ(captura.cuantos(), 6u);
  EXPECT_EQ(ambix_num_contextos(), 1u);
  // Valid indexes run from 0 to the depth minus one: with one context open index 1 is already out,
  // and once it is closed so is index 0.
  EXPECT_EQ(ambix_texto_contexto(1), nullptr);
  EXPECT_EQ(captura.cuantos(), 7u);
  qbassert_fueraDeContexto(a);
  EXPECT_EQ(ambix_texto_contexto(0), nullptr);
  EXPECT_EQ(captura.cuantos(), 8u);
  for (const auto &i : captura.informes()) EXPECT_EQ(i.ubicacion, "ambix");
}

// The result is the full length without the terminator, whatever the capacity, while the capacity
// does count the terminator: 6 leaves room for the five bytes "abc >".
TEST(Ambix, CopiaAcotada) {
  static const char a[] = "abc";
  static const qb_wchar b[] = QB_W("de");
  qbassert_dentroDeContexto(a);
  contexto_dentroDeContexto_u(b);
  // "abc > de": 8 bytes.
  const struct {
    uint32_t capacidad;
    const char *esperado;
  } casos[] = {{1, ""},       {2, "a"},       {4, "abc"},      {6, "abc >"},
               {7, "abc > "}, {8, "abc > d"}, {9, "abc > de"}, {64, "abc > de"}};
  for (const auto &c : casos) {
    // The buffer is larger than the greatest capacity, 64, so the byte just past the limit can be
    // inspected for every case.
    char destino[80];
    std::fill(std::begin(destino), std::end(destino), '#');
    EXPECT_EQ(ambix_copia_contextos(destino, c.capacidad), 8u) << c.capacidad;
    EXPECT_STREQ(destino, c.esperado) << c.capacidad;
    EXPECT_EQ(destino[c.capacidad], '#') << "wrote past capacity " << c.capacidad;
  }
  // A null destination with capacity 0 just measures; with a capacity of 10 it is reported once,
  // yet the length still comes back.
  EXPECT_EQ(ambix_copia_contextos(nullptr, 0), 8u);
  {
    CapturaInformes captura;
    EXPECT_EQ(ambix_copia_contextos(nullptr, 10), 8u);
    EXPECT_EQ(captura.cuantos(), 1u);
  }
  contexto_fueraDeContexto_u(b);
  qbassert_fueraDeContexto(a);
  // The buffer starts with text in it, so the empty result shows that a terminator is written even
  // when no context is open.
  char vacio[4] = "xyz";
  EXPECT_EQ(ambix_copia_contextos(vacio, sizeof vacio), 0u);
  EXPECT_STREQ(vacio, "");
}

// Deeper than the part of the stack that needs no allocation.
TEST(Ambix, PilaProfunda) {
  // All the texts are stored before any c_str() is taken: a later push_back could move the
  // strings, and the stack would keep dangling pointers.
  std::vector<std::string> textos;
  for (int i = 0; i < 40; ++i) textos.push_back("n" + std::to_string(i));
  std::string esperado;
  for (const auto &t : textos) {
    qbassert_dentroDeContexto(t.c_str());
    esperado += (esperado.empty() ? "" : " > ") + t;
  }
  EXPECT_EQ(ambix_num_contextos(), 40u);
  EXPECT_EQ(describe(), esperado);
  EXPECT_EQ(toma(ambix_texto_contexto(33)), "n33");
  // Ten orderly closes leave n0 to n29. Closing n5 next removes 25 contexts, n5 to n29, with a
  // single report.
  for (int i = 39; i >= 30; --i) qbassert_fueraDeContexto(textos[i].c_str());
  {
    CapturaInformes captura;
    qbassert_fueraDeContexto(textos[5].c_str());
    EXPECT_EQ(captura.cuantos(), 1u);
  }
  EXPECT_EQ(describe(), "n0 > n1 > n2 > n3 > n4");
  // The same pointer open twice: closing takes the innermost one.
  for (int i = 0; i < 20; ++i) qbassert_dentroDeContexto(textos[i].c_str());
  // Five contexts were left and twenty are added, so n0 to n4 are now open twice, at the same
  // addresses.
  EXPECT_EQ(ambix_num_contextos(), 25u);
  // These closes undo just the second round. If a search began at the outermost entry, closing n4
  // would take the older n4 and everything inside it.
  for (int i = 19; i >= 1; --i) qbassert_fueraDeContexto(textos[i].c_str());
  qbassert_fueraDeContexto(textos[0].c_str());
  EXPECT_EQ(describe(), "n0 > n1 > n2 > n3 > n4");
  {
    CapturaInformes captura;
    qbassert_fueraDeContexto(textos[0].c_str());  // the outermost, n1..n4 inside
    EXPECT_EQ(captura.cuantos(), 1u);
  }
  EXPECT_EQ(ambix_num_contextos(), 0u);
}

TEST(Ambix, CadaHiloTieneSuPila) {
  static const char principal[] = "principal", otro[] = "otro";
  CapturaInformes captura;
  qbassert_dentroDeContexto(principal);
  // A depth the thread could not find by chance, so reading 0 afterwards proves that the lambda
  // stored its own count.
  uint32_t vistos = 99;
  std::string descripcion;
  std::thread h([&] {
    vistos = ambix_num_contextos();
    qbassert_dentroDeContexto(otro);
    // This marks otro on the new thread; the main thread's open context must still read as
    // unmarked after the join.
    ambix_marca_error_contexto();
    char texto[64];
    ambix_copia_contextos(texto, sizeof texto);
    descripcion = texto;
    // The handler installed by the main thread also receives this report, which carries the
    // contexts of the thread that made it: "otro", not "principal".
    error_interno("en el otro hilo", "prueba", 1);
    qbassert_fueraDeContexto(principal);  // not open on this thread
    qbassert_fueraDeContexto(otro);
  });
  // The join must come before the captured variables are read, since the thread writes them
  // without a lock.
  h.join();
  EXPECT_EQ(vistos, 0u);
  EXPECT_EQ(descripcion, "otro");
  EXPECT_EQ(describe(), "principal");
  EXPECT_EQ(ambix_contexto_en_error(), FALSO);
  auto informes = captura.informes();
  ASSERT_EQ(informes.size(), 2u);
  EXPECT_EQ(informes[0].contextos, "otro");
  qbassert_fueraDeContexto(principal);
  EXPECT_EQ(captura.cuantos(), 2u);
}

// The mark belongs to one entry of the stack, not to its text: it goes when that entry closes, and
// reopening the same pointer gives an unmarked one.
TEST(Ambix, MarcaDeError) {
  static const char a[] = "a", b[] = "b";
  ambix_marca_error_contexto();  // none open: nothing
  EXPECT_EQ(ambix_contexto_en_error(), FALSO);
  qbassert_dentroDeContexto(a);
  EXPECT_EQ(ambix_contexto_en_error(), FALSO);
  qbassert_dentroDeContexto(b);
  ambix_marca_error_contexto();
  EXPECT_EQ(ambix_contexto_en_error(), CIERTO);
  qbassert_fueraDeContexto(b);
  EXPECT_EQ(ambix_contexto_en_error(), FALSO);  // the mark went with b
  ambix_marca_error_contexto();
  EXPECT_EQ(ambix_contexto_en_error(), CIERTO);
  qbassert_fueraDeContexto(a);
  qbassert_dentroDeContexto(a);  // a new context starts clean
  EXPECT_EQ(ambix_contexto_en_error(), FALSO);
  qbassert_fueraDeContexto(a);
}

TEST(Ambix, DescripcionesSeLiberan) {
  static const char a[] = "a";
  static const qb_wchar b[] = QB_W("b");
  qbassert_dentroDeContexto(a);
  contexto_dentroDeContexto_u(b);
  // The count is taken with both contexts already open, so the difference of two comes from the
  // description and the single text alone.
  uint32_t antes = quibstr_num_cadenas_vivas();
  char *d = ambix_describe_contextos();
  char *t = ambix_texto_contexto(1);
  EXPECT_EQ(quibstr_num_cadenas_vivas(), antes + 2);
  quibstr_destruye(&d);
  quibstr_destruye(&t);
  EXPECT_EQ(quibstr_num_cadenas_vivas(), antes);
  contexto_fueraDeContexto_u(b);
  qbassert_fueraDeContexto(a);
}
