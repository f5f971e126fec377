// quibdir_test.cpp - quibdir: splitting Windows paths, comparing
// extensions, composing names, and the two-second file dates.
#include "quibdir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include "quibstr.h"
#include "soporte.h"

namespace {

using prueba::toma;

// Dates are counted in ticks of two seconds from here: fecha = (seconds - kEpoca) / 2.
constexpr int64_t kEpoca = 315532800;  // 1980-01-01 00:00:00 UTC

// In each row directorio followed by nombre gives ruta back, and base and extension are nombre
// without the dot that parts them.
struct Ruta {
  const char *ruta, *directorio, *nombre, *base, *extension;
};

// The directory ends after the last '/' or '\\', or after a drive's colon when there is neither.
// The last dot of the name starts the extension unless it is the name's first character:
// ".profile" is all base, while ".." splits at its second dot into "." and "". A dot in a
// directory, as in "dir.d\\fich", does not count.
const Ruta kRutas[] = {
    {"c:\\obras\\planos\\x.c", "c:\\obras\\planos\\", "x.c", "x", "c"},
    {"c:/obras/x.tar.gz", "c:/obras/", "x.tar.gz", "x.tar", "gz"},
    {"mixto/a\\b.txt", "mixto/a\\", "b.txt", "b", "txt"},
    {"c:x.c", "c:", "x.c", "x", "c"},
    {"Z:", "Z:", "", "", ""},
    {"1:x.c", "", "1:x.c", "1:x", "c"},  // not a drive: "1" is no letter
    {"x.c", "", "x.c", "x", "c"},
    {"dir.d\\fich", "dir.d\\", "fich", "fich", ""},
    {"\\.profile", "\\", ".profile", ".profile", ""},
    {"a.", "", "a.", "a", ""},
    {"..", "", "..", ".", ""},
    {"c:\\obras\\", "c:\\obras\\", "", "", ""},
    {"\\\\servidor\\recurso\\x.H", "\\\\servidor\\recurso\\", "x.H", "x", "H"},
    {"", "", "", "", ""},
};

TEST(QuibdirNombres, DivideLasRutas) {
  for (const Ruta &c : kRutas) {
    SCOPED_TRACE(c.ruta);
    // The cdir_ functions return strings the caller owns, which go through toma; the nomsfich_
    // ones return borrowed text that must not be released. Equal counts at the end of the row show
    // that nothing stays alive.
    prueba::Vivos antes = prueba::vivos();
    const char *ext = nomsfich_extension_fichero(c.ruta);
    EXPECT_STREQ(ext, c.extension);
    EXPECT_GE(ext, c.ruta);  // borrowed from the name itself
    // Equality is allowed: with no extension the pointer may stand on the terminating NUL.
    EXPECT_LE(ext, c.ruta + std::strlen(c.ruta));
    EXPECT_STREQ(nomsfich_nombre_base_fichero(c.ruta), c.base);
    EXPECT_EQ(toma(cdir_ruta_acceso_directorio_fichero(c.ruta)), c.directorio);
    EXPECT_EQ(toma(cdir_nombre_de_fichero_suprimiendo_path(c.ruta)), c.nombre);
    EXPECT_EQ(toma(cdir_nombre_base_fichero(c.ruta)), c.base);
    EXPECT_EQ(toma(cdir_extension_fichero(c.ruta)), c.extension);
    EXPECT_EQ(prueba::vivos(), antes);
  }
}

TEST(QuibdirNombres, ElNombreBaseEsEscribible) {
  char *base = cdir_nombre_base_fichero("c:\\d\\abc.h");
  ASSERT_NE(base, nullptr);
  base[0] = 'X';
  EXPECT_EQ(toma(base), "Xbc");
}

TEST(QuibdirNombres, ElBufferDelNombreBaseEsDeCadaHilo) {
  // mio is kept while the other thread makes its own call; with one shared buffer it would read
  // "dos.tres" afterwards. suyo is a std::string because it has to outlive the buffer of the
  // thread that ends.
  const char *mio = nomsfich_nombre_base_fichero("a\\uno.c");
  std::string suyo;
  std::thread otro([&] { suyo = nomsfich_nombre_base_fichero("b\\dos.tres.c"); });
  otro.join();
  EXPECT_STREQ(mio, "uno");
  EXPECT_EQ(suyo, "dos.tres");
  // The name may come from the buffer itself.
  const char *b = nomsfich_nombre_base_fichero("x.y.z");
  // Source and destination are the same buffer here: "x.y.z" left "x.y" in it, and that is cut
  // again to "x". The call also overwrites the text mio points to, so mio is checked before.
  EXPECT_STREQ(nomsfich_nombre_base_fichero(b), "x");
}

// One leading dot is ignored on either side, so ".h" equals "h" and "." equals an empty extension.
// A second dot or a trailing one counts as text: "..h" and "h." both differ from "h".
TEST(QuibdirNombres, MismaExtension) {
  struct Caso {
    const char *a, *b;
    qb_logico misma;
  } const casos[] = {
      {"h", "h", 1},       {"H", "h", 1},       {".h", "h", 1},    {"h", ".H", 1},  {".h", ".h", 1},
      {"TXC", "txc", 1},   {"", "", 1},         {"", ".", 1},      {"", "h", 0},    {"h", "", 0},
      {"hh", "h", 0},      {"h", "hh", 0},      {"plg", "plc", 0}, {"..h", "h", 0}, {"h.", "h", 0},
      {"\xe9", "\xe9", 1}, {"\xe9", "\xc9", 0},  // only ASCII letters ignore case
      {"[", "{", 0},  // '[' and '{' differ by the case bit but are not letters
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(nomsfich_misma_extension(c.a, c.b), c.misma);
  }
}

// Separators are added only where they are lacking: "c" gains its colon and "\\obras" a backslash,
// while "c:" and "obras/" stay as given. A NULL or empty piece adds nothing, not even its
// separator; a missing name still leaves the dot of the extension, as in "d\\.h".
TEST(QuibdirNombres, Makepath) {
  struct Caso {
    const char *unidad, *directorio, *nombre, *extension, *ruta;
  } const casos[] = {
      {nullptr, nullptr, "x", "c", "x.c"},    {"c", "\\obras", "x", ".c", "c:\\obras\\x.c"},
      {"c:", "obras/", "x", "", "c:obras/x"}, {"", "a\\b\\", "x", nullptr, "a\\b\\x"},
      {nullptr, "d", nullptr, "h", "d\\.h"},  {nullptr, nullptr, nullptr, nullptr, ""},
  };
  prueba::Vivos antes = prueba::vivos();
  prueba::CapturaInformes informes;
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.ruta);
    EXPECT_EQ(toma(cdir_makepath(c.unidad, c.directorio, c.nombre, c.extension)), c.ruta);
  }
  // NULL is an ordinary argument for cdir_makepath, unlike for the functions of the next test,
  // which report it.
  EXPECT_EQ(informes.cuantos(), 0u);
  EXPECT_EQ(prueba::vivos(), antes);
}

TEST(QuibdirNombres, UnNuloSeInformaYNoSeLee) {
  prueba::Vivos antes = prueba::vivos();
  prueba::CapturaInformes informes;
  EXPECT_EQ(nomsfich_misma_extension(nullptr, "h"), 0);
  EXPECT_EQ(nomsfich_misma_extension("h", nullptr), 0);
  EXPECT_EQ(nomsfich_misma_extension(nullptr, nullptr), 0);
  EXPECT_STREQ(nomsfich_extension_fichero(nullptr), "");
  EXPECT_STREQ(nomsfich_nombre_base_fichero(nullptr), "");
  // Even for NULL the cdir_ functions return an owned empty string, which has to be released like
  // any other.
  EXPECT_EQ(toma(cdir_ruta_acceso_directorio_fichero(nullptr)), "");
  EXPECT_EQ(toma(cdir_nombre_de_fichero_suprimiendo_path(nullptr)), "");
  EXPECT_EQ(toma(cdir_nombre_base_fichero(nullptr)), "");
  EXPECT_EQ(toma(cdir_extension_fichero(nullptr)), "");
  EXPECT_EQ(timefich_fecha_de_fichero(nullptr), 0);
  EXPECT_EQ(timefich_pon_fecha_de_fichero(nullptr, 1), 0);
  std::vector<prueba::Informe> r = informes.informes();
  // Ten calls pass one NULL and one call passes two, which makes 12 reports.
  ASSERT_EQ(r.size(), 12u);  // the call with two NULLs reports both
  for (const prueba::Informe &i : r) {
    EXPECT_EQ(i.ubicacion, "quibdir");
    EXPECT_GT(i.linea, 0);
    EXPECT_NE(i.expresion.find("!= NULL"), std::string::npos) << i.expresion;
  }
  EXPECT_EQ(prueba::vivos(), antes);
}

// ---- dates ---------------------------------------------------------------

TEST(QuibdirFechas, DeSegundosAFecha) {
  // Anything outside the range gives 0, and so does the first tick itself, so 0 cannot be told
  // from "no date". For 2000-01-01: (946684800 - 315532800) / 2 = 315576000. The last tick,
  // INT32_MAX, covers two seconds; the one after them would overflow int32_t and gives 0.
  struct Caso {
    int64_t segundos;
    int32_t fecha;
  } const casos[] = {
      {INT64_MIN, 0},
      {0, 0},
      {kEpoca - 1, 0},
      {kEpoca, 0},
      {kEpoca + 1, 0},
      {kEpoca + 2, 1},
      {kEpoca + 3, 1},           // rounded down to the tick
      {946684800, 315576000},    // 2000-01-01 00:00:00
      {4102444799, 1893455999},  // 2099-12-31 23:59:59
      {kEpoca + 2 * int64_t{INT32_MAX}, INT32_MAX},
      {kEpoca + 2 * int64_t{INT32_MAX} + 1, INT32_MAX},  // 2116-02-07 06:28:15
      {kEpoca + 2 * int64_t{INT32_MAX} + 2, 0},
      {INT64_MAX, 0},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.segundos);
    EXPECT_EQ(timefich_fecha_de_time_t(c.segundos), c.fecha);
  }
}

TEST(QuibdirFechas, DeFechaASegundosYRedondeo) {
  const int32_t fechas[] = {INT32_MIN, -1, 0, 1, 2, 3, 315576000, 1893455999, INT32_MAX};
  for (int32_t f : fechas) {
    SCOPED_TRACE(f);
    int64_t s = timefich_time_t_de_fecha(f);
    // Widening before the product matters, as 2 * INT32_MAX does not fit in 32 bits. Negative
    // dates are converted too: -1 gives two seconds before 1980.
    EXPECT_EQ(s, kEpoca + 2 * int64_t{f});
    // Negative dates do not survive the return trip, because seconds before 1980 come back as 0.
    if (f > 0) {
      EXPECT_EQ(timefich_fecha_de_time_t(s), f);
    }
    // The tick is the DOS date-time precision: rounding changes nothing.
    EXPECT_EQ(timefich_redondea_fecha(f), f);
  }
  // A literal, so that the top of the range is also checked without repeating the formula.
  EXPECT_EQ(timefich_time_t_de_fecha(INT32_MAX), int64_t{4610500094});
}

// Each test gets a file of its own, named after the test, so that tests run at the same time in
// one folder do not touch each other's file.
class QuibdirFicheros : public ::testing::Test {
 protected:
  void SetUp() override {
    nombre_ = std::string("quibdir_fecha_") +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    prueba::escribe_fichero(nombre_, "x");
  }
  void TearDown() override { std::filesystem::remove(nombre_); }
  std::string nombre_;
};

// The file is made anew between two readings of the clock; its date lies
// between them, give or take a tick (the file system's clock may be a
// coarser one than the process's).
TEST_F(QuibdirFicheros, UnFicheroNuevoTieneLaFechaDeAhora) {
  auto ahora = [] { return timefich_fecha_de_time_t(static_cast<int64_t>(std::time(nullptr))); };
  std::filesystem::remove(nombre_);
  // The order is what makes the check hold: clock, file, clock. One tick of slack is two seconds
  // on either side, and a failed reading, which gives 0, falls well outside.
  const int32_t antes = ahora();
  prueba::escribe_fichero(nombre_, "y");
  const int32_t f = timefich_fecha_de_fichero(nombre_.c_str());
  const int32_t despues = ahora();
  EXPECT_LE(antes - 1, f);
  EXPECT_GE(despues + 1, f);
}

TEST_F(QuibdirFicheros, PonerYLeerLaFecha) {
  // 1 and INT32_MAX are the ends of what can be set. INT32_MAX comes last because the checks after
  // the loop expect the file to keep it once 0 and -5 are refused.
  const int32_t fechas[] = {1, 315576000, 1893455999, INT32_MAX};
  for (int32_t f : fechas) {
    SCOPED_TRACE(f);
    EXPECT_EQ(timefich_pon_fecha_de_fichero(nombre_.c_str(), f), 1);
    EXPECT_EQ(timefich_fecha_de_fichero(nombre_.c_str()), f);
  }
  // Not a valid date: refused, the file keeps its date.
  EXPECT_EQ(timefich_pon_fecha_de_fichero(nombre_.c_str(), 0), 0);
  EXPECT_EQ(timefich_pon_fecha_de_fichero(nombre_.c_str(), -5), 0);
  EXPECT_EQ(timefich_fecha_de_fichero(nombre_.c_str()), INT32_MAX);
}

TEST_F(QuibdirFicheros, UnaCarpetaTambien) {
  std::string carpeta = nombre_ + ".d";
  std::filesystem::create_directory(carpeta);
  EXPECT_EQ(timefich_pon_fecha_de_fichero(carpeta.c_str(), 315576000), 1);
  EXPECT_EQ(timefich_fecha_de_fichero(carpeta.c_str()), 315576000);
  // TearDown removes only nombre_, so the folder has to be removed here.
  std::filesystem::remove(carpeta);
}

TEST(QuibdirFechas, UnFicheroQueNoExiste) {
  prueba::CapturaInformes informes;
  EXPECT_EQ(timefich_fecha_de_fichero("no_existe_quibdir.txt"), 0);
  EXPECT_EQ(timefich_pon_fecha_de_fichero("no_existe_quibdir.txt", 315576000), 0);
  // Setting a date must not create the file.
  EXPECT_FALSE(std::filesystem::exists("no_existe_quibdir.txt"));
  EXPECT_EQ(informes.cuantos(), 0u);  // a missing file is an answer, not a fault
}

}  // namespace
