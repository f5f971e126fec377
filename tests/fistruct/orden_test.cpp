// orden_test.cpp - the order of sibling calls inside every export of the
// unit fistruct, seen through the recording fake (tests/fakes): which
// handle goes to which call, which closing is used, and what a null
// callback, a null registration function or a file that cannot be opened
// leaves out.  The unit's sources are linked with the fake alone.
#include <gtest/gtest.h>

#include <functional>

#include "fistruct_internos.h"
#include "hermanos_grabados.h"
#include "zundra.h"

namespace {

using Llamadas = std::vector<std::string>;

// Only the addresses of these ints matter. They stand in for opaque handles that the fake prints
// by label, and their values are never read here.
int registro;                        // the record a read callback returns: "R"
int estructura, estructura2, extra;  // "E", "E2", "X"

// Writes to the same log as the fake's own calls, so its place between registering and releasing
// the context is checked too. The address it returns must come back unchanged from the export
// under test.
void *func_lee(quibsave *c) {
  fake::anota("func_lee(" + fake::etiqueta(c) + ") -> R");
  return &registro;
}
// Logs both handles as received, so a wrong or swapped argument shows up as a different line: the
// first structure gives "func_graba(E, C1)", the second of a comparison "func_graba(E2, C2)".
void func_graba(void *e, quibsave *c) {
  fake::anota("func_graba(" + fake::etiqueta(e) + ", " + fake::etiqueta(c) + ")");
}
// The extra argument travels between the structure and the context, as in "func_graba_con_extra(E,
// X, C1)".
void func_graba_con_extra(void *e, void *x, quibsave *c) {
  fake::anota("func_graba_con_extra(" + fake::etiqueta(e) + ", " + fake::etiqueta(x) + ", " +
              fake::etiqueta(c) + ")");
}

// Lives at namespace scope so that its buffer keeps one address for the whole run. The label
// NOMBRE is tied to that address, while messages such as "Leyendo fichero datos.txt" come from the
// characters themselves.
const std::u16string kNombreAncho = u"datos.txt";
// The cast relies on qb_wchar being a 16-bit unit like char16_t; with another width the unit would
// read the text wrongly.
const qb_wchar *nombre_ancho() {
  return reinterpret_cast<const qb_wchar *>(kNombreAncho.c_str());
}

// One row of a test table. The call is kept as a function and not made while the table is built,
// because comprueba must reset the fake first; otherwise its lines would be missing from the log
// that is compared.
struct Caso {
  const char *que;
  // A lambda ending in "return nullptr" converts to this type, which lets calls whose result is
  // ignored or is a number share the table with those that return a record.
  std::function<void *()> llama;  // its result, or NULL for those that give none
  void *resultado;
  // The whole log in order: one extra, missing or swapped call fails the case. Labels such as C1
  // and C2 number the handles of each kind in order of creation, starting again at 1 in every
  // case.
  Llamadas esperadas;
};

// Runs one case from a clean fake: reset, name the shared handles, make the call, then compare
// result, log and live count. A case that needs a further label must give it inside its own
// lambda, after the reset done here.
void comprueba(const Caso &k) {
  // All cases fail on the same few lines below, so the trace adds the case's name to the message.
  SCOPED_TRACE(k.que);
  fake::reinicia();
  fake::nombra(&registro, "R");
  fake::nombra(&estructura, "E");
  fake::nombra(&estructura2, "E2");
  fake::nombra(&extra, "X");
  fake::nombra(nombre_ancho(), "NOMBRE");
  // This makes the call that fills the log, so it has to come before the two checks below. EXPECT
  // rather than ASSERT lets one run report a wrong result, a wrong order and a leak together.
  EXPECT_EQ(k.resultado, k.llama());
  EXPECT_EQ(k.esperadas, fake::llamadas());
  // Holds for the failing cases as well, so each early exit must release what it had already made.
  // A handle that the test itself supplies is not counted.
  EXPECT_EQ(0, fake::vivos());  // every text, context, file and memory file released
}

// The unit's name as it appears as last argument of the logged opens, wide text releases and
// internal errors.
constexpr char F[] = "fistruct (ZUNDRA.DLL)";

// Closing value 1 alone selects lc_fclose_al_final; 0, 2 and -1 all give lc_fclose, so the flag is
// compared with 1 and not merely tested for nonzero. The text reads and all writes take no flag
// and close at the end. In every case the context is released before its file is closed.
TEST(FistructOrden, FicherosDeRegistros) {
  // A std::string is needed because the expected lines are joined with +, which two character
  // arrays do not support.
  const std::string u = F;
  Caso casos[] = {
      {"lee, cerrar al final 1",
       [] { return fistruct_nousar_lee("datos.bin", 1, func_lee); },
       &registro,
       {"utunicode_ANSI_a_UNICODE(datos.bin) -> W1", "f_lc_fopen_u(W1, rb, " + u + ") -> F1",
        "quibsave_registra_bin(F1) -> C1", "func_lee(C1) -> R", "quibsave_libera(C1)",
        "lc_fclose_al_final(F1)", "widestr_nousar_destruye_opcional(W1, " + u + ")"}},
      {"lee, cerrar al final 0",
       [] { return fistruct_nousar_lee("datos.bin", 0, func_lee); },
       &registro,
       {"utunicode_ANSI_a_UNICODE(datos.bin) -> W1", "f_lc_fopen_u(W1, rb, " + u + ") -> F1",
        "quibsave_registra_bin(F1) -> C1", "func_lee(C1) -> R", "quibsave_libera(C1)",
        "lc_fclose(F1)", "widestr_nousar_destruye_opcional(W1, " + u + ")"}},
      {"lee_u, cerrar al final 2",
       [] { return fistruct_nousar_lee_u(nombre_ancho(), 2, func_lee); },
       &registro,
       {"f_lc_fopen_u(NOMBRE, rb, " + u + ") -> F1", "quibsave_registra_bin(F1) -> C1",
        "func_lee(C1) -> R", "quibsave_libera(C1)", "lc_fclose(F1)"}},
      {"lee_u, cerrar al final -1",
       [] { return fistruct_nousar_lee_u(nombre_ancho(), -1, func_lee); },
       &registro,
       {"f_lc_fopen_u(NOMBRE, rb, " + u + ") -> F1", "quibsave_registra_bin(F1) -> C1",
        "func_lee(C1) -> R", "quibsave_libera(C1)", "lc_fclose(F1)"}},
      {"lee_u, cerrar al final 1",
       [] { return fistruct_nousar_lee_u(nombre_ancho(), 1, func_lee); },
       &registro,
       {"f_lc_fopen_u(NOMBRE, rb, " + u + ") -> F1", "quibsave_registra_bin(F1) -> C1",
        "func_lee(C1) -> R", "quibsave_libera(C1)", "lc_fclose_al_final(F1)"}},
      {"lee_texto_editable",
       [] { return fistruct_nousar_lee_texto_editable("datos.txt", func_lee); },
       &registro,
       {"nousar_formatea(Leyendo fichero %s) -> T1 \"Leyendo fichero datos.txt\"",
        "qbassert_dentroDeContexto(T1)", "utunicode_ANSI_a_UNICODE(datos.txt) -> W1",
        "f_lc_fopen_u(W1, rt, " + u + ") -> F1", "quibsave_registra_texto_editable(F1) -> C1",
        "func_lee(C1) -> R", "quibsave_libera(C1)", "lc_fclose_al_final(F1)",
        "widestr_nousar_destruye_opcional(W1, " + u + ")", "qbassert_fueraDeContexto(T1)",
        "quibstr_destruye(T1)"}},
      {"u_lee_texto_editable",
       [] { return fistruct_u_nousar_lee_texto_editable(nombre_ancho(), func_lee); },
       &registro,
       {"copiaforu_nousar_formatea(Leyendo fichero %s, NOMBRE) -> W1 \"Leyendo fichero datos.txt\"",
        "contexto_dentroDeContexto_u(W1)", "f_lc_fopen_u(NOMBRE, rt, " + u + ") -> F1",
        "quibsave_registra_texto_editable(F1) -> C1", "func_lee(C1) -> R", "quibsave_libera(C1)",
        "lc_fclose_al_final(F1)", "contexto_fueraDeContexto_u(W1)",
        "widestr_nousar_destruye(W1, " + u + ")"}},
      {"graba",
       [] {
         fistruct_nousar_graba(&estructura, "datos.bin", func_graba);
         return nullptr;
       },
       nullptr,
       {"utunicode_ANSI_a_UNICODE(datos.bin) -> W1", "f_lc_fopen_u(W1, w+b, " + u + ") -> F1",
        "quibsave_registra_bin(F1) -> C1", "func_graba(E, C1)", "quibsave_libera(C1)",
        "lc_fclose_al_final(F1)", "widestr_nousar_destruye_opcional(W1, " + u + ")"}},
      {"graba_u",
       [] {
         // The caller's wide name goes straight to the open, so no W1 is made and NOMBRE is never
         // released. The narrow variant converts its name first and releases the copy after
         // closing the file.
         fistruct_nousar_graba_u(&estructura, nombre_ancho(), func_graba);
         return nullptr;
       },
       nullptr,
       {"f_lc_fopen_u(NOMBRE, w+b, " + u + ") -> F1", "quibsave_registra_bin(F1) -> C1",
        "func_graba(E, C1)", "quibsave_libera(C1)", "lc_fclose_al_final(F1)"}},
      {"graba_texto_editable",
       [] {
         // The steps nest: message T1 is made and entered as context before the name is converted,
         // and everything is undone in reverse, with T1 destroyed last, after its context has been
         // left.
         fistruct_nousar_graba_texto_editable(&estructura, "datos.txt", func_graba);
         return nullptr;
       },
       nullptr,
       {"nousar_formatea(Grabando fichero %s) -> T1 \"Grabando fichero datos.txt\"",
        "qbassert_dentroDeContexto(T1)", "utunicode_ANSI_a_UNICODE(datos.txt) -> W1",
        "f_lc_fopen_u(W1, w+t, " + u + ") -> F1", "quibsave_registra_texto_editable(F1) -> C1",
        "func_graba(E, C1)", "quibsave_libera(C1)", "lc_fclose_al_final(F1)",
        "widestr_nousar_destruye_opcional(W1, " + u + ")", "qbassert_fueraDeContexto(T1)",
        "quibstr_destruye(T1)"}},
      {"u_graba_texto_editable",
       [] {
         // Here W1 is the formatted message, not the file name as in the narrow variants. It must
         // outlive the context that uses it, and it goes through widestr_nousar_destruye rather
         // than the "opcional" form.
         fistruct_u_nousar_graba_texto_editable(&estructura, nombre_ancho(), func_graba);
         return nullptr;
       },
       nullptr,
       {"copiaforu_nousar_formatea(Grabando fichero %s, NOMBRE) -> W1 \"Grabando fichero "
        "datos.txt\"",
        "contexto_dentroDeContexto_u(W1)", "f_lc_fopen_u(NOMBRE, w+t, " + u + ") -> F1",
        "quibsave_registra_texto_editable(F1) -> C1", "func_graba(E, C1)", "quibsave_libera(C1)",
        "lc_fclose_al_final(F1)", "contexto_fueraDeContexto_u(W1)",
        "widestr_nousar_destruye(W1, " + u + ")"}},
  };
  for (const Caso &k : casos) comprueba(k);
}

// A read tests its callback only once the file is open and registered, so a null func_lee still
// leaves a context and a file to release. The context is marked as already reported between the
// internal error and its release.
TEST(FistructOrden, FicherosLlamadasNulasYFicheroQueFalta) {
  const std::string u = F;
  Caso casos[] = {
      {"lee sin func_lee",
       [] { return fistruct_nousar_lee("datos.bin", 1, nullptr); },
       nullptr,
       {"utunicode_ANSI_a_UNICODE(datos.bin) -> W1", "f_lc_fopen_u(W1, rb, " + u + ") -> F1",
        "quibsave_registra_bin(F1) -> C1", "error_interno((func_lee) != NULL, " + u + ")",
        "quibsave_marca_error_informado(C1)", "quibsave_libera(C1)", "lc_fclose_al_final(F1)",
        "widestr_nousar_destruye_opcional(W1, " + u + ")"}},
      {"texto sin func_lee",
       [] { return fistruct_u_nousar_lee_texto_editable(nombre_ancho(), nullptr); },
       nullptr,
       {"copiaforu_nousar_formatea(Leyendo fichero %s, NOMBRE) -> W1 \"Leyendo fichero datos.txt\"",
        "contexto_dentroDeContexto_u(W1)", "f_lc_fopen_u(NOMBRE, rt, " + u + ") -> F1",
        "quibsave_registra_texto_editable(F1) -> C1",
        "error_interno((func_lee) != NULL, " + u + ")", "quibsave_marca_error_informado(C1)",
        "quibsave_libera(C1)", "lc_fclose_al_final(F1)", "contexto_fueraDeContexto_u(W1)",
        "widestr_nousar_destruye(W1, " + u + ")"}},
      // A write tests its callback before it opens: the file is not touched.
      {"graba sin func_graba",
       [] {
         // The name is converted before the callback is tested, so W1 must be released even though
         // no file was opened.
         fistruct_nousar_graba(&estructura, "datos.bin", nullptr);
         return nullptr;
       },
       nullptr,
       {"utunicode_ANSI_a_UNICODE(datos.bin) -> W1",
        "error_interno((func_graba) != NULL, " + u + ")",
        "widestr_nousar_destruye_opcional(W1, " + u + ")"}},
      {"texto sin func_graba",
       [] {
         // By the time the null callback is found the message context has been entered, so this
         // path must still leave it and destroy T1, besides releasing W1.
         fistruct_nousar_graba_texto_editable(&estructura, "datos.txt", nullptr);
         return nullptr;
       },
       nullptr,
       {"nousar_formatea(Grabando fichero %s) -> T1 \"Grabando fichero datos.txt\"",
        "qbassert_dentroDeContexto(T1)", "utunicode_ANSI_a_UNICODE(datos.txt) -> W1",
        "error_interno((func_graba) != NULL, " + u + ")",
        "widestr_nousar_destruye_opcional(W1, " + u + ")", "qbassert_fueraDeContexto(T1)",
        "quibstr_destruye(T1)"}},
      // A file that cannot be opened: nothing registered, called or closed.
      {"lee un fichero que falta",
       [] { return fistruct_nousar_lee("falta.bin", 1, func_lee); },
       nullptr,
       {"utunicode_ANSI_a_UNICODE(falta.bin) -> W1", "f_lc_fopen_u(W1, rb, " + u + ") -> NULL",
        "widestr_nousar_destruye_opcional(W1, " + u + ")"}},
      {"texto de un fichero que falta",
       [] { return fistruct_nousar_lee_texto_editable("falta.txt", func_lee); },
       nullptr,
       {"nousar_formatea(Leyendo fichero %s) -> T1 \"Leyendo fichero falta.txt\"",
        "qbassert_dentroDeContexto(T1)", "utunicode_ANSI_a_UNICODE(falta.txt) -> W1",
        "f_lc_fopen_u(W1, rt, " + u + ") -> NULL",
        "widestr_nousar_destruye_opcional(W1, " + u + ")", "qbassert_fueraDeContexto(T1)",
        "quibstr_destruye(T1)"}},
      {"graba en un fichero que no se abre",
       [] {
         // Structure and callback are both valid, so the failed open is the sole cause of the
         // early exit. The log shows no internal error for it, only the release of the converted
         // name.
         fistruct_nousar_graba(&estructura, "falta.bin", func_graba);
         return nullptr;
       },
       nullptr,
       {"utunicode_ANSI_a_UNICODE(falta.bin) -> W1", "f_lc_fopen_u(W1, w+b, " + u + ") -> NULL",
        "widestr_nousar_destruye_opcional(W1, " + u + ")"}},
      // A null registration function is reported before anything is opened.
      {"lee sin funcion de registro",
       [] {
         // Calls the internal function directly, because the exports have no parameter for the
         // registration function. The other arguments are valid, so the single error line can come
         // only from the null pointer.
         return zundra::fistruct::lee_de_fichero(
             nombre_ancho(), 1, reinterpret_cast<const qb_wchar *>(u"rb"), func_lee, nullptr);
       },
       nullptr,
       {"error_interno((fncptr_registra) != NULL, " + u + ")"}},
      {"graba sin funcion de registro",
       [] {
         // The writing counterpart takes a wide name and mode too, so nothing has been allocated
         // when the error is found and nothing needs releasing.
         zundra::fistruct::graba_en_fichero(&estructura, nombre_ancho(),
                                            reinterpret_cast<const qb_wchar *>(u"w+b"), func_graba,
                                            nullptr);
         return nullptr;
       },
       nullptr,
       {"error_interno((fncptr_registra) != NULL, " + u + ")"}},
  };
  for (const Caso &k : casos) {
    comprueba(k);
    // rfind with position 0 is a prefix test, and the size check protects the access to element 0.
    // It selects the last two cases only: "lee sin func_lee", for instance, logs its error fourth
    // and is skipped.
    if (k.esperadas.size() > 0 && k.esperadas[0].rfind("error_interno", 0) == 0) {
      // Must be read before the next comprueba resets the fake. Asking only for a value above zero
      // avoids tying the test to an exact number.
      EXPECT_GT(fake::ultima_linea(), 0);
    }
  }
}

// Ownership decides the ending. A memory file handed in by the caller is closed for reading but
// not destroyed, while one read from a socket or written here is destroyed before returning. If
// the socket yields no file, a null func_lee is not even reported. When writing, closing the
// context is what produces the memory file, so sending, comparing or checksumming must follow it.
TEST(FistructOrden, FicherosDeMemoriaYSockets) {
  // Being static, it can be used by the lambdas below without a capture, and its address stays
  // valid whenever they run.
  static int caller_fm;
  const std::string u = F;
  Caso casos[] = {
      {"lee_fichmem",
       [] {
         // The label is given here because comprueba resets the fake just before calling this
         // lambda and names only the shared handles.
         fake::nombra(&caller_fm, "MLLAMANTE");
         return fistruct_nousar_lee_fichmem(reinterpret_cast<const fichmem *>(&caller_fm),
                                            func_lee);
       },
       &registro,
       {"quibsave_fichmem_para_lectura(MLLAMANTE) -> C1", "func_lee(C1) -> R",
        "quibsave_cierra_fichmem_para_lectura_al_final(C1)"}},
      // The closing at the end still closes the context it reports nothing on.
      {"lee_fichmem sin func_lee",
       [] {
         fake::nombra(&caller_fm, "MLLAMANTE");
         return fistruct_nousar_lee_fichmem(reinterpret_cast<const fichmem *>(&caller_fm), nullptr);
       },
       nullptr,
       {"quibsave_fichmem_para_lectura(MLLAMANTE) -> C1",
        "error_interno((func_lee) != NULL, " + u + ")", "quibsave_marca_error_informado(C1)",
        "quibsave_cierra_fichmem_para_lectura_al_final(C1)"}},
      {"lee_de_socket",
       [] { return fistruct_nousar_lee_de_socket(7, func_lee); },
       &registro,
       {"fichsock_lee_fichmem_de_socket(7) -> M1", "quibsave_fichmem_para_lectura(M1) -> C1",
        "func_lee(C1) -> R", "quibsave_cierra_fichmem_para_lectura(C1)", "fichmem_destruye(M1)"}},
      {"lee_de_socket sin fichero",
       [] { return fistruct_nousar_lee_de_socket(0, func_lee); },
       nullptr,
       {"fichsock_lee_fichmem_de_socket(0) -> NULL"}},
      {"lee_de_socket sin fichero ni func_lee",
       [] { return fistruct_nousar_lee_de_socket(0, nullptr); },
       nullptr,
       {"fichsock_lee_fichmem_de_socket(0) -> NULL"}},
      {"lee_de_socket sin func_lee",
       [] { return fistruct_nousar_lee_de_socket(7, nullptr); },
       nullptr,
       {"fichsock_lee_fichmem_de_socket(7) -> M1", "quibsave_fichmem_para_lectura(M1) -> C1",
        "error_interno((func_lee) != NULL, " + u + ")", "quibsave_marca_error_informado(C1)",
        "quibsave_cierra_fichmem_para_lectura(C1)", "fichmem_destruye(M1)"}},
      {"graba_en_socket",
       [] {
         // The memory file is destroyed only after it has been sent; 9 is just a recognisable
         // number that must reach the socket call unchanged.
         fistruct_nousar_graba_en_socket(&estructura, 9, func_graba);
         return nullptr;
       },
       nullptr,
       {"quibsave_fichmem_para_escritura() -> C1", "func_graba(E, C1)",
        "quibsave_cierra_fichmem_para_escritura(C1) -> M1", "fichsock_graba_a_socket(M1, 9)",
        "fichmem_destruye(M1)"}},
      {"son_iguales",
       [] {
         // Turns the truth value into a pointer the table can compare: CIERTO gives the address of
         // registro, anything else gives NULL and fails the case.
         return fistruct_nousar_son_iguales(&estructura, &estructura2, func_graba) == CIERTO
                    ? &registro
                    : nullptr;
       },
       &registro,
       {"quibsave_fichmem_para_escritura() -> C1", "func_graba(E, C1)",
        "quibsave_cierra_fichmem_para_escritura(C1) -> M1",
        "quibsave_fichmem_para_escritura() -> C2", "func_graba(E2, C2)",
        "quibsave_cierra_fichmem_para_escritura(C2) -> M2", "fichmem_sonIguales(M1, M2)",
        "fichmem_destruye(M1)", "fichmem_destruye(M2)"}},
      {"son_iguales_con_extra",
       [] {
         // The result is ignored, as this case is about X reaching both writes. The first
         // structure is completely written and closed before the second context is created.
         fistruct_nousar_son_iguales_con_extra(&estructura, &estructura2, func_graba_con_extra,
                                               &extra);
         return nullptr;
       },
       nullptr,
       {"quibsave_fichmem_para_escritura() -> C1", "func_graba_con_extra(E, X, C1)",
        "quibsave_cierra_fichmem_para_escritura(C1) -> M1",
        "quibsave_fichmem_para_escritura() -> C2", "func_graba_con_extra(E2, X, C2)",
        "quibsave_cierra_fichmem_para_escritura(C2) -> M2", "fichmem_sonIguales(M1, M2)",
        "fichmem_destruye(M1)", "fichmem_destruye(M2)"}},
      {"son_iguales_con_extra sin funcion",
       [] {
         // A null function does not stop the comparison: the error is logged once per structure,
         // and both files are still closed, compared and destroyed. Unlike a read, a write does
         // not mark its context as reported.
         fistruct_nousar_son_iguales_con_extra(&estructura, &estructura2, nullptr, &extra);
         return nullptr;
       },
       nullptr,
       {"quibsave_fichmem_para_escritura() -> C1",
        "error_interno((func_graba_con_extra) != NULL, " + u + ")",
        "quibsave_cierra_fichmem_para_escritura(C1) -> M1",
        "quibsave_fichmem_para_escritura() -> C2",
        "error_interno((func_graba_con_extra) != NULL, " + u + ")",
        "quibsave_cierra_fichmem_para_escritura(C2) -> M2", "fichmem_sonIguales(M1, M2)",
        "fichmem_destruye(M1)", "fichmem_destruye(M2)"}},
      {"calcula_crc32",
       [] {
         // Passes only if exactly this value comes back, which shows that the checksum is returned
         // unaltered even though the memory file is destroyed after computing it.
         return fistruct_nousar_calcula_crc32(&estructura, func_graba) == 0xDEADBEEFu ? &registro
                                                                                      : nullptr;
       },
       &registro,
       {"quibsave_fichmem_para_escritura() -> C1", "func_graba(E, C1)",
        "quibsave_cierra_fichmem_para_escritura(C1) -> M1", "fichmem_calcula_crc32(M1)",
        "fichmem_destruye(M1)"}},
      {"calcula_crc32 sin func_graba",
       [] {
         // Even with nothing written, the checksum of M1 is still computed and M1 destroyed. The
         // returned number is not checked.
         fistruct_nousar_calcula_crc32(&estructura, nullptr);
         return nullptr;
       },
       nullptr,
       {"quibsave_fichmem_para_escritura() -> C1", "error_interno((func_graba) != NULL, " + u + ")",
        "quibsave_cierra_fichmem_para_escritura(C1) -> M1", "fichmem_calcula_crc32(M1)",
        "fichmem_destruye(M1)"}},
  };
  for (const Caso &k : casos) comprueba(k);

  // The memory file of graba_fichmem goes to the caller, the only one left.
  fake::reinicia();
  // Set up by hand because comprueba demands that no handle stays alive, and here one must.
  fake::nombra(&estructura, "E");
  fichmem *fm = fistruct_nousar_graba_fichmem(&estructura, func_graba);
  // The caller must receive the very file that closing the write context produced.
  EXPECT_EQ("M1", fake::etiqueta(fm));
  EXPECT_EQ((Llamadas{"quibsave_fichmem_para_escritura() -> C1", "func_graba(E, C1)",
                      "quibsave_cierra_fichmem_para_escritura(C1) -> M1"}),
            fake::llamadas());
  // Exactly one: the context is gone and M1 remains, since the export hands it over instead of
  // destroying it.
  EXPECT_EQ(1, fake::vivos());
  // Nothing here destroys M1, so the reset keeps it out of the counts of later tests.
  fake::reinicia();
}

}  // namespace
