// Tests of the point-array constructor writer: the lines written for
// given arrays, and C files holding generated constructors that are
// compiled, linked against tablix and run to check the array they build.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "qbassert.h"
#include "soporte.h"
#include "tablix.h"
#include "zundra.h"

namespace {

using Puntos = std::vector<std::pair<double, double>>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The definition written for the points, with no temporary left alive.
std::string definicion(const std::string &nombre, qb_logico es_static, const Puntos &puntos) {
  ArrPunto2D *array = arr_CreaPunto2D(0);
  for (const auto &[x, y] : puntos) arr_AppendPunto2D(array, x, y);
  // Taken after the array is filled and compared before it is destroyed, so the array's own memory
  // is on both sides and only what the writer leaves behind shows.
  prueba::Vivos antes = prueba::vivos();
  std::string r = prueba::escribe_en_memoria([&](ctxt_escritor *h) {
    apt2dgen_escribe_definicion_c(h, nombre.c_str(), es_static, array);
  });
  EXPECT_EQ(prueba::describe(antes), prueba::describe(prueba::vivos()));
  arr_DestruyePunto2D(&array);
  return r;
}

// Splits at each newline and drops it, keeping empty lines as empty strings: "a\n\nb\n" gives "a",
// "" and "b".
std::vector<std::string> lineas_de(const std::string &texto) {
  std::vector<std::string> r;
  size_t inicio = 0;
  for (size_t fin; (fin = texto.find('\n', inicio)) != std::string::npos; inicio = fin + 1) {
    r.push_back(texto.substr(inicio, fin - inicio));
  }
  // After the loop inicio is just past the last newline. For "a\nb" it stops at 2 while the size
  // is 3, so an unfinished last line fails here.
  EXPECT_EQ(inicio, texto.size()) << "the last line is not ended";
  return r;
}

// The coordinates are declared once, and each point then adds two lines, an assignment and an
// append, in the order of the array.
TEST(Apt2dgen, EjemploDeDosPuntos) {
  EXPECT_EQ(
      "static CONSTRUCTOR(ArrPunto2D *, N, (void))\n"
      "{\n"
      "    ArrPunto2D *array;\n"
      "    double x, y;\n"
      "\n"
      "    array = arr_CreaPunto2D(0);\n"
      "\n"
      "    x = 1.5; y = -2;\n"
      "    arr_AppendPunto2D(array, x, y);\n"
      "    x = 0; y = 0.25;\n"
      "    arr_AppendPunto2D(array, x, y);\n"
      "\n"
      "    return array;\n"
      "}\n",
      definicion("N", 1, {{1.5, -2}, {0, 0.25}}));
}

// Without points the line declaring x and y is left out, but the blank lines before and after the
// points both stay, hence two in a row.
TEST(Apt2dgen, ArrayVacioSinDeclaracionDeCoordenadas) {
  EXPECT_EQ(
      "CONSTRUCTOR(ArrPunto2D *, vacio, (void))\n"
      "{\n"
      "    ArrPunto2D *array;\n"
      "\n"
      "    array = arr_CreaPunto2D(0);\n"
      "\n"
      "\n"
      "    return array;\n"
      "}\n",
      definicion("vacio", 0, {}));
}

// The flag is compared with 1, not tested for non-zero: 2 and -1 give no "static", nor does 257,
// whose low byte is 1.
TEST(Apt2dgen, SoloLaBandera1EsStatic) {
  for (qb_logico bandera : {0, 1, 2, -1, 257}) {
    SCOPED_TRACE(bandera);
    std::vector<std::string> l = lineas_de(definicion("f", bandera, {{1, 2}}));
    // One point always makes 12 lines; the check stops the test before an index could run past the
    // end of a shorter result.
    ASSERT_EQ(12u, l.size());
    EXPECT_EQ(std::string(bandera == 1 ? "static " : "") + "CONSTRUCTOR(ArrPunto2D *, f, (void))",
              l[0]);
  }
}

// The name is pasted without quoting or checking, so an empty one, or one holding commas and
// quotes, appears unchanged inside the macro call.
TEST(Apt2dgen, ElNombreVaTalCual) {
  for (const char *nombre : {"", "crea_puntos_2", "a b(c), \"d\""}) {
    EXPECT_EQ("CONSTRUCTOR(ArrPunto2D *, " + std::string(nombre) + ", (void))",
              lineas_de(definicion(nombre, 0, {}))[0]);
  }
}

// "%g" keeps six significant digits, so 123.4567 is written as 123.457, and it turns to exponent
// form at 1e6 while 100000 stays plain.
TEST(Apt2dgen, CoordenadasComoLasEscribeG) {
  struct Caso {
    double x, y;
    const char *linea;
  };
  const std::vector<Caso> casos = {
      {123.4567, 0.0001, "    x = 123.457; y = 0.0001;"},
      {0.00001, -0.5, "    x = 1e-05; y = -0.5;"},
      {1e6, 100000, "    x = 1e+06; y = 100000;"},
      {-1e-300, DBL_MAX, "    x = -1e-300; y = 1.79769e+308;"},
      // Values that "%g" cannot give as C are written as constant
      // expressions of the same value.
      {kNaN, kInf, "    x = (0.0 / 0.0); y = (1e300 * 1e300);"},
      {-kInf, 2, "    x = (-1e300 * 1e300); y = 2;"},
      {3, -kNaN, "    x = 3; y = (0.0 / 0.0);"},
  };
  for (const Caso &c : casos) {
    std::vector<std::string> l = lineas_de(definicion("f", 0, {{c.x, c.y}}));
    ASSERT_EQ(12u, l.size());
    // Index 7 is the eighth line, the assignment of the only point, after the signature, brace,
    // two declarations, blank line, creation and blank line.
    EXPECT_EQ(c.linea, l[7]);
  }
}

// The writer whose content the report handler looks at.
ctxt_escritor *escritor_observado = nullptr;
// One entry per report: the number of bytes the observed writer held at that moment.
std::vector<uint32_t> escrito_al_informar;

// The report handler is a plain function pointer and cannot capture anything, which is why the
// writer and the sizes live at namespace scope.
void anota_lo_escrito(const char *, const char *, int) {
  uint32_t n = 0;
  ctxt_texto_memoria(escritor_observado, &n);
  escrito_al_informar.push_back(n);
}

TEST(Apt2dgen, PideElNumeroDePuntosAntesDeEscribir) {
  // A NULL array makes tablix report when it is asked for the count: at
  // that moment nothing may have been written yet.
  escritor_observado = ctxt_crea_en_memoria(FALSO);
  escrito_al_informar.clear();
  qbassert_manejador anterior = qbassert_instala_manejador(anota_lo_escrito);
  apt2dgen_escribe_definicion_c(escritor_observado, "f", 1, nullptr);
  // The previous handler goes back before the assertions, because a failed ASSERT leaves the test
  // at once and would keep this one installed for later tests.
  qbassert_instala_manejador(anterior);
  ASSERT_FALSE(escrito_al_informar.empty());
  // Just the first report is checked, since it marks the first use of the null array; later ones
  // may find text already written.
  EXPECT_EQ(0u, escrito_al_informar[0]);
  ctxt_cierra(&escritor_observado);
}

// ---- the generated constructors compiled -------------------------------

// What the generated program expects of one coordinate: a C expression of
// the finite value "%g" wrote, or the kind of value.
std::string esperado_c(double v) {
  // The first number is the kind that coincide switches on, and the second is ignored unless the
  // kind is 0: minus infinity gives "{3, 0}".
  if (std::isnan(v)) return "{1, 0}";
  if (std::isinf(v)) return v > 0 ? "{2, 0}" : "{3, 0}";
  char texto[64];
  // The expected value takes the same rounding as the generated code: 123.4567 becomes {0,
  // 123.457}, so the program can compare with == and needs no tolerance.
  std::snprintf(texto, sizeof texto, "%g", v);
  return std::string("{0, ") + texto + "}";
}

// This builds and writes the C program without running it; the points are checked when that
// program runs, and its exit status is the number of constructors that failed.
TEST(Compilados, ConstructoresDevuelvenLosPuntos) {
  struct Definicion {
    const char *nombre;
    qb_logico es_static;
    Puntos puntos;
  };
  const std::vector<Definicion> definiciones = {
      {"N", 1, {{1.5, -2}, {0, 0.25}}},
      {"crea_vacio", 0, {}},
      {"crea_formatos",
       0,
       {{123.4567, 0.0001},
        {0.00001, -0.5},
        {1e300, -1e-300},
        {DBL_MAX, std::numeric_limits<double>::denorm_min()},
        {-0.0, 100000},
        {1234567, 1e6}}},
      {"crea_no_finitos", 1, {{kNaN, kInf}, {-kInf, 1}, {7, -kNaN}}},
  };
  // CONSTRUCTOR is defined here so that each generated definition expands to an ordinary function.
  // The expected values are a flat table, with x of point i at 2i and y at 2i + 1, and comprueba
  // destroys the array it is given.
  std::string c =
      "#include <stdio.h>\n"
      "#include \"tablix.h\"\n"
      "\n"
      "#define CONSTRUCTOR(tipo, nombre, params) tipo nombre params\n"
      "\n"
      "/* kind 0: the finite value; 1: NaN; 2: +infinity; 3: -infinity */\n"
      "struct esperado { int clase; double valor; };\n"
      "\n"
      "static int coincide(double v, struct esperado e) {\n"
      "    switch (e.clase) {\n"
      "    case 0: return v == e.valor;\n"
      "    case 1: return v != v;\n"
      "    case 2: return v > DBL_MAX_;\n"
      "    default: return v < -DBL_MAX_;\n"
      "    }\n"
      "}\n"
      "\n"
      "static int comprueba(const char *nombre, ArrPunto2D *a, const struct esperado *e,\n"
      "                     unsigned n) {\n"
      "    unsigned i;\n"
      "    int fallos = 0;\n"
      "    if (arr_NumElemsPunto2D(a) != n) {\n"
      "        printf(\"%s: %u points instead of %u\\n\", nombre,\n"
      "               (unsigned)arr_NumElemsPunto2D(a), n);\n"
      "        fallos = 1;\n"
      "    }\n"
      "    for (i = 0; fallos == 0 && i < n; ++i) {\n"
      "        double x, y;\n"
      "        arr_GetPunto2D(a, i, &x, &y);\n"
      "        if (!coincide(x, e[2 * i]) || !coincide(y, e[2 * i + 1])) {\n"
      "            printf(\"%s: point %u is (%g, %g)\\n\", nombre, i, x, y);\n"
      "            fallos = 1;\n"
      "        }\n"
      "    }\n"
      "    arr_DestruyePunto2D(&a);\n"
      "    return fallos;\n"
      "}\n\n";
  // The body of main grows beside the definitions but is appended last, since C needs the
  // constructors and tables declared before they are used.
  std::string principal = "int main(void) {\n    int fallos = 0;\n";
  for (const Definicion &d : definiciones) {
    c += definicion(d.nombre, d.es_static, d.puntos) + "\n";
    const std::string e = std::string("esperado_") + d.nombre;
    // No table is written for an empty array, as standard C before C23 has no empty initialiser;
    // NULL is passed instead and never read, because the count is 0.
    if (d.puntos.empty()) {
      principal += "    fallos += comprueba(\"" + std::string(d.nombre) + "\", " + d.nombre +
                   "(), NULL, 0);\n";
      continue;
    }
    c += "static const struct esperado " + e + "[] = {";
    // Each point adds two entries, so N gives {0, 1.5}, {0, -2}, {0, 0}, {0, 0.25}; C accepts the
    // trailing comma.
    for (const auto &[x, y] : d.puntos) c += esperado_c(x) + ", " + esperado_c(y) + ", ";
    c += "};\n\n";
    // For N this adds the call comprueba("N", N(), esperado_N, 2), whose 0 or 1 is summed into
    // fallos.
    principal += "    fallos += comprueba(\"" + std::string(d.nombre) + "\", " + d.nombre + "(), " +
                 e + ", " + std::to_string(d.puntos.size()) + ");\n";
  }
  c += principal + "    return fallos;\n}\n";
  // The largest finite double, without <float.h> in the program.
  const std::string dbl_max = "#define DBL_MAX_ 1.7976931348623157e308\n";
  // The DBL_MAX_ definition goes in front of everything else because coincide uses it to recognise
  // infinities, as values beyond the largest finite double.
  prueba::escribe_fichero(prueba::carpeta_generada("apt2dgen") + "/apt2dgen_constructores.c",
                          dbl_max + c);
}

}  // namespace
