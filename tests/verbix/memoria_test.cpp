// memoria_test.cpp - memory that runs out inside the writing primitives,
// which build their lines as C++ strings: the n-th allocation of the call
// fails, for every n in turn, and the primitive must report it once (at
// "verbix") and write nothing at all, never part of its lines; the call
// that meets no fault writes what it writes without one.  The test program
// replaces operator new, which the Linux libraries share with it; a
// Windows DLL has its own C++ runtime, so there the test is skipped.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "falla_memoria.h"
#include "graba.h"
#include "qbassert.h"
#include "verbix.h"

namespace {

using namespace prueba::memoria;

// A name long enough that no string of the primitive fits a short-string
// buffer: every piece of a line is allocated.
constexpr const char *kLargo = "un_nombre_de_fichero_bastante_largo_para_no_caber.h";

struct Caso {
  const char *que;
  void (*llama)(ctxt_escritor *h);
};

const Caso kCasos[] = {
    {"include", [](ctxt_escritor *h) { utilagco_escribe_include(h, kLargo, L); }},
    {"include_con_ext",
     [](ctxt_escritor *h) { utilagco_escribe_include_con_ext(h, kLargo, "ext", L); }},
    {"pragma_version", [](ctxt_escritor *h) { utilagco_escribe_pragma_version(h, kLargo, L, I); }},
    {"pragma_acceso_fichero",
     [](ctxt_escritor *h) { utilagco_escribe_pragma_acceso_fichero(h, kLargo, 7, kLargo, L); }},
    {"pragma_acceso_linea_fichero",
     [](ctxt_escritor *h) {
       utilagco_escribe_pragma_acceso_linea_fichero(h, kLargo, 7, 8, kLargo, L);
     }},
    {"pragma_message", [](ctxt_escritor *h) { utilagco_escribe_pragma_message(h, kLargo, L); }},
    {"error", [](ctxt_escritor *h) { utilagco_escribe_error(h, kLargo, L); }},
    {"macro_dll", [](ctxt_escritor *h) { utilagco_escribe_macro_dll(h, kLargo, I); }},
    {"define_unsigned_long",
     [](ctxt_escritor *h) { utilagco_escribe_define_unsigned_long(h, kLargo, 4000000000u, L, I); }},
    {"define_macro_mayusculas",
     [](ctxt_escritor *h) { utilagco_escribe_define_macro_mayusculas(h, kLargo, L, I); }},
    {"uso_macro_recurso_mayusculas",
     [](ctxt_escritor *h) { utilagco_escribe_uso_macro_recurso_mayusculas(h, kLargo, L); }},
    {"msglocal_original",
     [](ctxt_escritor *h) { utilagco_escribe_msglocal_original(h, 4000000000u, I); }},
    {"msg_original", [](ctxt_escritor *h) { utilagco_escribe_msg_original(h, 4000000000u, 7, I); }},
};

// What the primitive writes with the n-th allocation failing (0: none);
// *fallo: the call allocated n times, so met the fault.
std::string escrito_con_fallo_en(const Caso &c, long n, bool *fallo) {
  // The writers record into room reserved before the fault is armed, so
  // that they never allocate themselves.
  std::string escrito;
  escrito.reserve(4096);
  const bool alcanzado = prueba::memoria::con_fallo_en(
      n, false, [&] { c.llama(reinterpret_cast<ctxt_escritor *>(&escrito)); });
  *fallo = n > 0 && alcanzado;
  return escrito;
}

}  // namespace

TEST_F(MemoriaAgotada, CadaPrimitivaLoInformaUnaVezYNoEscribeNada) {
  for (const Caso &c : kCasos) {
    bool fallo = false;
    const std::string completo = escrito_con_fallo_en(c, 0, &fallo);
    ASSERT_EQ(0, num_informes.load()) << c.que;
    ASSERT_FALSE(completo.empty()) << c.que;
    long fallados = 0;
    for (long n = 1; n <= 64; ++n) {
      SCOPED_TRACE(std::string(c.que) + ", allocation " + std::to_string(n));
      const std::string escrito = escrito_con_fallo_en(c, n, &fallo);
      if (!fallo) {
        EXPECT_EQ(completo, escrito);
        EXPECT_EQ(0, num_informes.load());
        break;
      }
      ++fallados;
      EXPECT_EQ("", escrito);
      EXPECT_EQ(1, num_informes.load());
      EXPECT_NE(nullptr, std::strstr(primer_informe, "memoria")) << primer_informe;
      EXPECT_STREQ("verbix", primera_ubicacion);
    }
    EXPECT_LE(1, fallados) << c.que << ": no allocation met the fault";
  }
}
