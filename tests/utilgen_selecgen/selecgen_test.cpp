// Parameter lists of generated selector functions: exact texts (28 blanks,
// ", \n" between lines, nothing after the last), the fixed line order,
// flags that count only when they equal 1, the check when none is set,
// and the fixed choices of utilgen_cadena_datos_funcion_selecgen; a
// selector with all thirteen parameters, written as the lists give it after
// the declarations its types need, compiled and run.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "quibstr.h"
#include "soporte.h"
#include "zundra.h"

namespace {

// The parentheses matter: with braces this would be a list of two characters, the one with code 28
// and a blank.
const std::string k28(28, ' ');

// Calls f, checks that its result is one new string and that nothing
// else stays alive, and gives back the text.
std::string llama(const std::function<char *()> &f) {
  const prueba::Vivos antes = prueba::vivos();
  char *r = f();
  // EXPECT and not ASSERT, because an ASSERT returns without a value and can be used only in
  // functions that return void.
  EXPECT_NE(r, nullptr);
  // Must be read before toma releases the result: at this point exactly one string more than
  // before may be alive, and afterwards the counts must be back where they started.
  EXPECT_EQ(quibstr_num_cadenas_vivas(), antes.cadenas + 1);
  std::string texto = prueba::toma(r);
  EXPECT_EQ(prueba::vivos(), antes) << prueba::describe(prueba::vivos());
  return texto;
}

// The name-only lines of a list, for the expected texts.
std::string nombres(const std::vector<std::string> &n) {
  std::string r;
  // The separator goes before each name but the first, so nothing follows the last one. The blank
  // between the comma and the newline is part of the exact text.
  for (size_t i = 0; i < n.size(); ++i) r += (i > 0 ? ", \n" : "") + k28 + n[i];
  return r;
}

// Argument positions of utilgen_cadena_todos_datos_funcion_selecgen.
enum Todos {
  IMAGENES,
  DWG2D,
  DWG3D,
  SELECTORES,
  CACHE,
  ZONA,
  BRBANCO,
  VAR_VARIABLE,
  VAR_TEXTO,
  GRAFICAS,
  NOTAS,
  RECURSO,
  PDF,
  SOLO,
  NUM_TODOS
};

using Valores = std::vector<std::pair<int, qb_logico>>;

std::string todos(const Valores &valores) {
  // The empty braces set all the flags to 0, so a test names only those it cares about.
  std::array<qb_logico, NUM_TODOS> a{};
  // Pairs are applied in order, so a later pair for the same position replaces an earlier one.
  for (auto [i, v] : valores) a[i] = v;
  return llama([&] {
    return utilgen_cadena_todos_datos_funcion_selecgen(
        a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13]);
  });
}

// Argument positions of utilgen_cadena_datos_funcion_selecgen.
enum Datos {
  // Selectors, cache and variable names are missing because the function chooses them itself, so
  // the positions differ from the other list: D_ZONA is 3 where ZONA is 5. Both enums convert to
  // int, and mixing them up would compile without complaint.
  D_IMAGENES,
  D_DWG2D,
  D_DWG3D,
  D_ZONA,
  D_BRBANCO,
  D_VAR_TEXTO,
  D_GRAFICAS,
  D_NOTAS,
  D_RECURSO,
  D_PDF,
  D_SOLO,
  NUM_DATOS
};

std::string datos(const Valores &valores) {
  std::array<qb_logico, NUM_DATOS> a{};
  for (auto [i, v] : valores) a[i] = v;
  return llama([&] {
    return utilgen_cadena_datos_funcion_selecgen(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7],
                                                 a[8], a[9], a[10]);
  });
}

// SOLO is left out, so this list alone asks for the declarations, and a test that wants the names
// adds it.
const Valores kTodasLasMarcas = {{IMAGENES, 1},  {DWG2D, 1},    {DWG3D, 1},   {SELECTORES, 1},
                                 {CACHE, 1},     {ZONA, 1},     {BRBANCO, 1}, {VAR_VARIABLE, 1},
                                 {VAR_TEXTO, 1}, {GRAFICAS, 1}, {NOTAS, 1},   {RECURSO, 1},
                                 {PDF, 1}};

}  // namespace

// The case with a 2 for the PDF is about the separator: the images line must not be followed by a
// comma, since a flag other than 1 does not count as a later parameter. For the names-only flag
// too, 2 means no and leaves the full declaration.
TEST(Selecgen, ListaDeLosParametrosElegidos) {
  const struct {
    const char *que;
    Valores valores;
    std::string esperado;
  } casos[] = {
      {"imagenes, selectores y zona",
       {{IMAGENES, 1}, {SELECTORES, 1}, {ZONA, 1}},
       k28 + "const recgened(Imagen_t) * imagenes_existentes, \n" + k28 +
           "const recgened(selector_t) * selectores_existentes, \n" + k28 + "unsigned long zona"},
      {"los mismos, solo nombres",
       {{IMAGENES, 1}, {SELECTORES, 1}, {ZONA, 1}, {SOLO, 1}},
       k28 + "imagenes_existentes, \n" + k28 + "selectores_existentes, \n" + k28 + "zona"},
      {"brbanco va antes que zona",
       {{ZONA, 1}, {BRBANCO, 1}},
       k28 + "const struct brbanco_t * brbanco, \n" + k28 + "unsigned long zona"},
      {"solo el pdf", {{PDF, 1}}, k28 + "const struct acadorde_t * codigo_ficheros_pdf"},
      {"una marca 2 no cuenta como parametro posterior",
       {{IMAGENES, 1}, {PDF, 2}},
       k28 + "const recgened(Imagen_t) * imagenes_existentes"},
      {"solo cuenta el 1",
       {{IMAGENES, 2}, {SELECTORES, 1}, {ZONA, -1}, {BRBANCO, 255}},
       k28 + "const recgened(selector_t) * selectores_existentes"},
      {"solo_nombres 2 es la forma de declaracion",
       {{CACHE, 1}, {SOLO, 2}},
       k28 + "recgened(selector_t) * cache_selectores_auxiliares"},
  };
  // One capture covers the whole loop, so the single count at the end speaks for all the cases.
  prueba::CapturaInformes informes;
  for (const auto &c : casos) {
    EXPECT_EQ(todos(c.valores), c.esperado) << c.que;
  }
  EXPECT_EQ(informes.cuantos(), 0u);
}

// Every parameter, every type text, in line order.
TEST(Selecgen, LosTreceEnOrdenDeLinea) {
  // The cache is the one pointer declared without const; zona is the one parameter that is not a
  // pointer.
  const std::string declaraciones =
      k28 + "const recgened(Imagen_t) * imagenes_existentes, \n" + k28 +
      "const recgened(FicheroMemoria_t) * dwg2d_existentes, \n" + k28 +
      "const recgened(FicheroMemoria_t) * dwg3d_existentes, \n" + k28 +
      "const recgened(selector_t) * selectores_existentes, \n" + k28 +
      "recgened(selector_t) * cache_selectores_auxiliares, \n" + k28 +
      "const struct variables_t * variables_nombre_variable, \n" + k28 +
      "const struct variables_t * variables_nombre_texto, \n" + k28 +
      "const struct brbanco_t * brbanco, \n" + k28 + "unsigned long zona, \n" + k28 +
      "const recgened(gcgrupo_t) * graficas_bombas, \n" + k28 +
      "const recgened(bpimgnot_t) * notas_sobre_imagen, \n" + k28 +
      "const strgened(arrclave(document_t)) * recurso_lista_documentos, \n" + k28 +
      "const struct acadorde_t * codigo_ficheros_pdf";
  EXPECT_EQ(todos(kTodasLasMarcas), declaraciones);

  // Asking for names alone must change the text of the lines but neither their number nor their
  // order, so the same thirteen flags are used again.
  Valores solo_nombres = kTodasLasMarcas;
  solo_nombres.push_back({SOLO, 1});
  EXPECT_EQ(
      todos(solo_nombres),
      nombres({"imagenes_existentes", "dwg2d_existentes", "dwg3d_existentes",
               "selectores_existentes", "cache_selectores_auxiliares", "variables_nombre_variable",
               "variables_nombre_texto", "brbanco", "zona", "graficas_bombas", "notas_sobre_imagen",
               "recurso_lista_documentos", "codigo_ficheros_pdf"}));
}

TEST(Selecgen, SinNingunaMarcaInformaYDaCadenaVacia) {
  // The conditions stand in argument order, with zona before brbanco, and not in the order in
  // which the lines are written.
  const char *texto =
      "escribir_imagenes_existentes == CIERTO || escribir_dwg2d_existentes == CIERTO || "
      "escribir_dwg3d_existentes == CIERTO || escribir_selectores_existentes == CIERTO || "
      "escribir_cache_selectores_auxiliares == CIERTO || escribir_zona == CIERTO || "
      "escribir_brbanco == CIERTO || escribir_variables_nombre_variable == CIERTO || "
      "escribir_variables_nombre_texto == CIERTO || escribir_graficas_bombas == CIERTO || "
      "escribir_notas_sobre_imagen == CIERTO || escribir_recurso_lista_documentos == CIERTO || "
      "escribir_codigo_ficheros_pdf == CIERTO";
  // The second round sets the thirteen flags to 2, which must count as unset and give the same
  // report as 0.
  for (qb_logico valor : {qb_logico{0}, qb_logico{2}}) {
    prueba::CapturaInformes informes;
    // The names-only flag is on but is not a parameter, so it must not satisfy the check.
    Valores valores{{SOLO, 1}};
    for (int i = 0; i < SOLO; ++i) valores.push_back({i, valor});
    EXPECT_EQ(todos(valores), "");
    // Stops the test if there is no report, because the next lines read the first element.
    ASSERT_EQ(informes.cuantos(), 1u) << valor;
    EXPECT_EQ(informes.informes()[0].expresion, texto);
    EXPECT_EQ(informes.informes()[0].ubicacion, "utilgen (ZUNDRA.DLL)");
    EXPECT_GT(informes.informes()[0].linea, 0);
  }
}

TEST(Selecgen, DatosFuncionConSusEleccionesFijas) {
  prueba::CapturaInformes informes;
  // With no flag set the list still has three lines: selectors, cache and variable names are
  // always asked for.
  EXPECT_EQ(datos({}), k28 + "const recgened(selector_t) * selectores_existentes, \n" + k28 +
                           "recgened(selector_t) * cache_selectores_auxiliares, \n" + k28 +
                           "const struct variables_t * variables_nombre_variable");

  // Each argument lands on its parameter (names only, to keep it short).
  const std::string sel = "selectores_existentes", cache = "cache_selectores_auxiliares",
                    var = "variables_nombre_variable";
  // zona depends on two flags: D_ZONA alone adds nothing, and the line appears only if D_BRBANCO
  // is 1 as well. With 1 and 2 neither is written; with 2 and 1 only brbanco is.
  const struct {
    Valores valores;
    std::vector<std::string> esperado;
  } casos[] = {
      {{}, {sel, cache, var}},
      {{{D_IMAGENES, 1}}, {"imagenes_existentes", sel, cache, var}},
      {{{D_DWG2D, 1}}, {"dwg2d_existentes", sel, cache, var}},
      {{{D_DWG3D, 1}}, {"dwg3d_existentes", sel, cache, var}},
      {{{D_ZONA, 1}}, {sel, cache, var}},
      {{{D_BRBANCO, 1}}, {sel, cache, var, "brbanco"}},
      {{{D_ZONA, 1}, {D_BRBANCO, 1}}, {sel, cache, var, "brbanco", "zona"}},
      {{{D_ZONA, 1}, {D_BRBANCO, 2}}, {sel, cache, var}},
      {{{D_ZONA, 2}, {D_BRBANCO, 1}}, {sel, cache, var, "brbanco"}},
      {{{D_VAR_TEXTO, 1}}, {sel, cache, var, "variables_nombre_texto"}},
      {{{D_GRAFICAS, 1}}, {sel, cache, var, "graficas_bombas"}},
      {{{D_NOTAS, 1}}, {sel, cache, var, "notas_sobre_imagen"}},
      {{{D_RECURSO, 1}}, {sel, cache, var, "recurso_lista_documentos"}},
      {{{D_PDF, 1}}, {sel, cache, var, "codigo_ficheros_pdf"}},
      {{{D_IMAGENES, 1},
        {D_DWG2D, 1},
        {D_DWG3D, 1},
        {D_ZONA, 1},
        {D_BRBANCO, 1},
        {D_VAR_TEXTO, 1},
        {D_GRAFICAS, 1},
        {D_NOTAS, 1},
        {D_RECURSO, 1},
        {D_PDF, 1}},
       {"imagenes_existentes", "dwg2d_existentes", "dwg3d_existentes", sel, cache, var,
        "variables_nombre_texto", "brbanco", "zona", "graficas_bombas", "notas_sobre_imagen",
        "recurso_lista_documentos", "codigo_ficheros_pdf"}},
  };
  for (const auto &c : casos) {
    Valores valores = c.valores;
    // Added to a copy, as the cases are constant; with names only, the expected side can be built
    // by nombres.
    valores.push_back({D_SOLO, 1});
    EXPECT_EQ(datos(valores), nombres(c.esperado)) << nombres(c.esperado);
  }
  // The three fixed parameters keep the check quiet.
  EXPECT_EQ(informes.cuantos(), 0u);
}

// A single line carries no separator; joining is left to the lists. The blank between type and
// name stays even when one of them is null: a null type with the name n gives the 28 blanks, one
// more and n.
TEST(Selecgen, LineaSuelta) {
  const struct {
    const char *tipo;
    const char *nombre;
    qb_logico solo_nombres;
    std::string esperado;
    const char *informe;  // the check reported, if any
  } casos[] = {
      {"unsigned long", "n", 0, k28 + "unsigned long n", nullptr},
      {"unsigned long", "n", 1, k28 + "n", nullptr},
      {nullptr, "n", 1, k28 + "n", nullptr},  // the type is not read
      {"unsigned long", "n", 2, k28 + "unsigned long n", nullptr},
      {"", "", 0, k28 + " ", nullptr},
      // A null text owed to the line is reported and taken as "".
      {nullptr, "n", 0, k28 + " n", "(tipo) != NULL"},
      {"unsigned long", nullptr, 0, k28 + "unsigned long ", "(nombre) != NULL"},
      {"unsigned long", nullptr, 1, k28, "(nombre) != NULL"},
  };
  for (const auto &c : casos) {
    // A new capture for each case, so the count below belongs to that case alone.
    prueba::CapturaInformes informes;
    EXPECT_EQ(
        llama([&] { return utilgen_linea_parametro_selecgen(c.tipo, c.nombre, c.solo_nombres); }),
        c.esperado)
        << c.esperado;
    if (c.informe == nullptr) {
      EXPECT_EQ(informes.cuantos(), 0u) << c.esperado;
    } else {
      ASSERT_EQ(informes.cuantos(), 1u) << c.esperado;
      EXPECT_EQ(informes.informes()[0].expresion, c.informe);
      EXPECT_EQ(informes.informes()[0].ubicacion, "utilgen (ZUNDRA.DLL)");
    }
  }
}

TEST(Selecgen, IndentacionConstante) {
  const char *a = utilgen_indentacion_parametros_funciones();
  ASSERT_NE(a, nullptr);
  // Compares the two pointers and not their texts: both calls must return the same address. The
  // text is checked next, through a std::string.
  EXPECT_EQ(a, utilgen_indentacion_parametros_funciones());
  EXPECT_EQ(std::string(a), k28);
  const prueba::Vivos antes = prueba::vivos();
  // The result is dropped without being released. If each call made a new string, the count of
  // live ones would rise and the next line would fail.
  utilgen_indentacion_parametros_funciones();
  EXPECT_EQ(prueba::vivos(), antes);
}

namespace {

// The lines of a list, each without its end.
std::vector<std::string> lineas(const std::string &lista) {
  // Undoes the joining: two lines with ", \n" between them come back as two elements. A list
  // without a separator gives one element.
  std::vector<std::string> r;
  size_t desde = 0;
  for (;;) {
    const size_t fin = lista.find(", \n", desde);
    // On the last line fin is npos, and the huge length that results is clipped by substr to the
    // end of the text.
    r.push_back(lista.substr(desde, fin - desde));
    if (fin == std::string::npos) return r;
    // Skips the three characters of the separator: comma, blank and newline.
    desde = fin + 3;
  }
}

}  // namespace

// The types of the lists name macros and structures of the generated
// code: with the macros defined and each structure declared before the
// first prototype (docs/selecgen.md), a selector of all thirteen
// parameters compiles under -Werror (no structure is declared inside a
// parameter list) and is called with the name-only list.
TEST(Selecgen, SelectorCompilaConSusDeclaraciones) {
  // The two calls differ only in the last flag: 0 gives the declarations for the definition of the
  // selector, 1 the bare names for its body and its call.
  const std::string decl = llama([] {
    return utilgen_cadena_todos_datos_funcion_selecgen(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0);
  });
  const std::string args = llama([] {
    return utilgen_cadena_todos_datos_funcion_selecgen(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1);
  });
  // strgened hands its argument to a second macro so that arrclave(document_t) first becomes
  // arrclave_document_t; pasting then gives struct strgened_arrclave_document_t, the name declared
  // below. recgened needs one step only, as its arguments are plain names.
  std::string c =
      "#include <stddef.h>\n"
      "\n"
      "#define recgened(T) struct recgened_##T\n"
      "#define strgened(T) strgened_(T) /* T expanded first: arrclave(x) */\n"
      "#define strgened_(T) struct strgened_##T\n"
      "#define arrclave(T) arrclave_##T\n"
      "struct recgened_Imagen_t;\n"
      "struct recgened_FicheroMemoria_t;\n"
      "struct recgened_selector_t;\n"
      "struct variables_t;\n"
      "struct brbanco_t;\n"
      "struct recgened_gcgrupo_t;\n"
      "struct recgened_bpimgnot_t;\n"
      "struct strgened_arrclave_document_t;\n"
      "struct acadorde_t;\n"
      "\n"
      "static int selector(\n" +
      decl + ")\n{\n";
  const std::vector<std::string> nombres = lineas(args);
  // Casting each parameter to void marks it as used, so that a warning about unused parameters
  // cannot become an error. The 28 blanks are cut off first.
  for (const std::string &n : nombres) c += "    (void)" + n.substr(k28.size()) + ";\n";
  c += "    return zona == 7 ? 0 : 1;\n}\n\nint main(void)\n{\n";
  // The same declarations become the local variables of main: without its blanks, each line is a
  // valid declaration that lacks only a value. The pointers get NULL and zona gets 7, the value
  // the selector looks for, so the program returns 0 only if zona arrives in its own place.
  for (const std::string &d : lineas(decl)) {
    c += "    " + d.substr(k28.size()) +
         (d.find("zona") != std::string::npos ? " = 7;\n" : " = NULL;\n");
  }
  c += "    return selector(\n" + args + ");\n}\n";
  // Checked before writing, so a list with a wrong number of lines ends the test without producing
  // the C file.
  ASSERT_EQ(nombres.size(), 13u);
  prueba::escribe_fichero(prueba::carpeta_generada("selecgen") + "/selector.c", c);
}
