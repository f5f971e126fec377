// matados_test.cpp - files that are not regular files, and writers
// killed in the middle of a write: records through quibio, and generated
// sources through quibtxt.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fallos_prueba.h"
#include "fundix.h"
#include "hijos.h"
#include "quibio.h"
#include "quibtxt.h"
#include "registro_prueba.h"
#include "sistema.h"
#include "soporte.h"
#include "zundra.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace prueba {
namespace {

namespace fs = std::filesystem;

// ---- files that are not regular, and writers killed ---------------------

bool llamado = false;
void *lee_sin_llamar(quibsave *) {
  llamado = true;
  return nullptr;
}

// Number of the reads of nombre, by every record form, that did not give
// NULL at once with one report of the file that cannot be opened.
int lecturas_rechazadas_mal(const std::string &nombre, const char *motivo) {
  int mal = 0;
  for (int forma = 0; forma < 3; ++forma) {
    CapturaInformes informes;
    llamado = false;
    void *r = forma == 0   ? fistruct_nousar_lee(nombre.c_str(), CIERTO, lee_sin_llamar)
              : forma == 1 ? fistruct_nousar_lee(nombre.c_str(), FALSO, lee_sin_llamar)
                           : fistruct_nousar_lee_texto_editable(nombre.c_str(), lee_sin_llamar);
    auto vistos = informes.informes();
    bool bien = r == nullptr && !llamado && vistos.size() == 1 &&
                vistos[0].expresion.find("no se puede abrir \"" + nombre + "\"") == 0 &&
                vistos[0].expresion.find(motivo) != std::string::npos;
    if (!bien) {
      std::fprintf(
          stderr, "%s, form %d: %zu reports%s%s\n", nombre.c_str(), forma, vistos.size(),
          vistos.empty() ? "" : ", first: ", vistos.empty() ? "" : vistos[0].expresion.c_str());
      ++mal;
    }
  }
  return mal;
}

// A record read of something that is not a regular file (an endless
// device, a FIFO without a writer, a folder) is refused at the opening,
// before anything can wait or read without end.  Natively each read runs
// in a child process with a generous alarm, so that a hang fails.
#if defined(_WIN32)
// Windows: NUL and a folder, read in this process.
TEST(Fallos, LoQueNoEsUnFicheroNormalSeRechazaSinEsperar) {
  const fs::path dir = fs::path("fallos") / "no_normales";
  fs::remove_all(dir);
  fs::create_directories(dir / "carpeta");
  EXPECT_EQ(lecturas_rechazadas_mal("NUL", "\"NUL\" es un dispositivo de Windows"), 0);
  EXPECT_EQ(lecturas_rechazadas_mal((dir / "carpeta").string(), "directory"), 0);
}
#else
TEST(Fallos, LoQueNoEsUnFicheroNormalSeRechazaSinEsperar) {
  const fs::path dir = fs::path("fallos") / "no_normales";
  fs::remove_all(dir);
  fs::create_directories(dir / "carpeta");
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string nombre;
    const char *motivo;
  } casos[] = {
      {"/dev/zero", "no es un fichero normal (un dispositivo de caracteres)"},
      {"/dev/urandom", "no es un fichero normal (un dispositivo de caracteres)"},
      {fifo, "no es un fichero normal (una tuberia FIFO)"},
      {(dir / "carpeta").string(), "Is a directory"},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nombre);
    pid_t hijo = bifurca();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
      alarm(60);
      _exit(lecturas_rechazadas_mal(c.nombre, c.motivo));
    }
    int estado = 0;
    ASSERT_EQ(waitpid(hijo, &estado, 0), hijo);
    ASSERT_TRUE(WIFEXITED(estado)) << "the read hung or crashed (status " << estado << ")";
    EXPECT_EQ(WEXITSTATUS(estado), 0) << "reads not refused at once";
  }
}
#endif

// What a temporary's name looks like (quibio.h).
bool es_temporal(const std::string &n) {
  return n.size() > 23 && n[0] == '.' && n.compare(n.size() - 4, 4, ".tmp") == 0 &&
         n.compare(n.size() - 23, 3, ".zq") == 0;
}

size_t temporales_en(const fs::path &dir) {
  size_t n = 0;
  for (const auto &f : ficheros_en(dir)) n += es_temporal(f) ? 1 : 0;
  return n;
}

// A record of 4 MiB whose content follows from its number.
struct Numerado {
  std::vector<unsigned char> bloque;
  Ejemplo e;
  explicit Numerado(int32_t numero) : bloque(4u << 20) {
    for (size_t i = 0; i < bloque.size(); ++i) {
      bloque[i] = static_cast<unsigned char>(i * 13 + static_cast<size_t>(numero));
    }
    e.r.i32 = numero;
    e.r.bloque = bloque.data();
    e.r.num_bloque = static_cast<uint32_t>(bloque.size());
  }
};

// What a killed writer writes: a record through quibio, or a generated
// source through quibtxt.
enum class Clase { registro, texto };

// The generated source numero: about 4 MiB of lines that follow from it.
std::string texto_numerado(int32_t numero) {
  std::string t;
  for (int i = 0; t.size() < (4u << 20); ++i) {
    t += "static const int generado_" + std::to_string(numero) + "_" + std::to_string(i) + " = " +
         std::to_string(i * 7) + ";\n";
  }
  return t;
}

// An unnamed temporary refused, as by a file system without O_TMPFILE.
zundra_sistema::Mango sin_anonimo(zundra_sistema::Mango, uint32_t) {
  errno = EOPNOTSUPP;
  return zundra_sistema::kSinMango;
}

// Writes record (or source) numero to nombre; with anonimo false the
// temporary is named from the start (Linux: as on a file system without
// O_TMPFILE).
void graba_numerado(Clase clase, const std::string &nombre, int32_t numero, bool anonimo) {
  if (clase == Clase::registro) {
    Numerado n(numero);
    if (!anonimo) quibio_falla_en("tmpfile", 1);
    fistruct_nousar_graba(&n.e.r, nombre.c_str(), graba_registro);
    return;
  }
  if (!anonimo)
    static_cast<zundra_sistema::Metodos *>(ctxt_nousar_sistema())->abre_anonimo = sin_anonimo;
  const std::string t = texto_numerado(numero);
  ctxt_escritor *e = ctxt_crea_en_fichero(nombre.c_str(), FALSO);
  if (e == nullptr) return;
  size_t ini = 0;
  while (ini < t.size()) {
    size_t fin = t.find('\n', ini);
    ctxt_escr_string(t.substr(ini, fin - ini).c_str(), e);
    ini = fin + 1;
  }
  ctxt_cierra(&e);
}

#if defined(_WIN32)
// The same program started as a writer (Escritor below): it writes the
// record or source that ZUNDRA_ESCRITOR names ("class number name") and
// ends, before any test runs.
const bool kEsEscritor = [] {
  char orden[1024];
  DWORD n = GetEnvironmentVariableA("ZUNDRA_ESCRITOR", orden, sizeof orden);
  if (n == 0 || n >= sizeof orden) return false;
  char *resto = nullptr;
  const Clase clase = orden[0] == 't' ? Clase::texto : Clase::registro;
  long numero = std::strtol(orden + 2, &resto, 10);
  graba_numerado(clase, resto + 1, static_cast<int32_t>(numero), true);
  ExitProcess(0);
}();
#endif

// A child process that writes one record (or source) and ends, unless it
// is killed first (SIGKILL; TerminateProcess on Windows): this same
// program started again on Windows, a fork elsewhere.
#if defined(_WIN32)
class Escritor {
 public:
  Escritor(Clase clase, const std::string &nombre, int32_t numero, bool) {
    proceso_ =
        arranca_este_programa("ZUNDRA_ESCRITOR", std::string(clase == Clase::texto ? "t " : "r ") +
                                                     std::to_string(numero) + " " + nombre);
  }
  ~Escritor() {
    if (proceso_ != nullptr) CloseHandle(proceso_);
  }
  Escritor(const Escritor &) = delete;
  Escritor &operator=(const Escritor &) = delete;

  bool empezado() const { return proceso_ != nullptr; }
  void mata() { TerminateProcess(proceso_, 9); }
  // Waits for the end; true when the child ended by itself, with success.
  bool espera() {
    DWORD codigo = 1;
    WaitForSingleObject(proceso_, INFINITE);
    GetExitCodeProcess(proceso_, &codigo);
    return codigo == 0;
  }

 private:
  HANDLE proceso_ = nullptr;
};
#else
class Escritor {
 public:
  Escritor(Clase clase, const std::string &nombre, int32_t numero, bool anonimo) {
    pid_ = bifurca();
    if (pid_ == 0) {
      graba_numerado(clase, nombre, numero, anonimo);
      _exit(0);
    }
  }
  Escritor(const Escritor &) = delete;
  Escritor &operator=(const Escritor &) = delete;

  bool empezado() const { return pid_ > 0; }
  void mata() { kill(pid_, SIGKILL); }
  // Waits for the end; true when the child ended by itself, with success.
  bool espera() {
    int estado = 0;
    waitpid(pid_, &estado, 0);
    return WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
  }

 private:
  pid_t pid_ = -1;
};
#endif

// A writer killed at random points of a 4 MiB write, 40 rounds (on Linux
// half with an unnamed temporary and half with a named one): the target
// always reads back whole as the old record or the new one, and after the
// next complete write (another process) no temporary is left.  Where the
// kill lands changes only how many temporaries the rounds leave, which is
// counted and printed, never checked.
// The number that a whole target of clase holds (its record's, or its
// source's), with no report; -1000 when it is not a whole one.
int32_t numero_en(Clase clase, const std::string &nombre) {
  CapturaInformes informes;
  int32_t numero = -1000;
  if (clase == Clase::registro) {
    void *r = fistruct_nousar_lee(nombre.c_str(), CIERTO, lee_registro);
    if (r == nullptr) return -1000;
    numero = static_cast<Registro *>(r)->i32;
    Numerado esperado(numero);
    if (leido(r) != encoding_de(esperado.e.r)) return -1000;
  } else {
    std::ifstream f(nombre, std::ios::binary);
    std::string t((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const std::string prefijo = "static const int generado_";
    if (t.compare(0, prefijo.size(), prefijo) != 0) return -1000;
    numero = std::atoi(t.c_str() + prefijo.size());
    if (t != texto_numerado(numero)) return -1000;
  }
  return informes.cuantos() == 0 ? numero : -1000;
}

// Kills a writer of clase at random points of its 4 MiB write, 40 rounds
// (on Linux half with an unnamed temporary and half with a named one):
// the target always reads back whole as the old content or the new one,
// and after the next write no temporary is left.
void matados(Clase clase, const char *carpeta, const char *fichero) {
  const fs::path dir = fs::path("fallos") / carpeta;
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string nombre = (dir / fichero).string();
  // The first content, and how long a whole write takes, to aim the kills.
  auto inicio = std::chrono::steady_clock::now();
  {
    Escritor primero(clase, nombre, 0, true);
    ASSERT_TRUE(primero.empezado());
    ASSERT_TRUE(primero.espera());
  }
  auto dura = std::chrono::steady_clock::now() - inicio;
  std::mt19937 azar(1234);
  int32_t en_disco = 0;
  size_t dejados = 0;
  for (int32_t ronda = 1; ronda <= 40; ++ronda) {
    SCOPED_TRACE("round " + std::to_string(ronda));
    {
      Escritor matado(clase, nombre, ronda, ronda % 2 == 0);
      ASSERT_TRUE(matado.empezado());
      std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(dura) *
                                  (azar() % 1200) / 1000);
      matado.mata();
      matado.espera();
    }
    dejados += temporales_en(dir);
    const int32_t leido_num = numero_en(clase, nombre);
    EXPECT_TRUE(leido_num == en_disco || leido_num == ronda)
        << leido_num << ": not the old content nor the new one, whole";
    en_disco = leido_num;
    // The next write, by another process, leaves no temporary.
    {
      Escritor siguiente(clase, nombre, -ronda, true);
      ASSERT_TRUE(siguiente.empezado());
      ASSERT_TRUE(siguiente.espera());
    }
    en_disco = -ronda;
    EXPECT_EQ(temporales_en(dir), 0u);
    EXPECT_EQ(ficheros_en(dir), std::vector<std::string>{fichero});
  }
  std::printf("temporaries left by the 40 killed writers, each removed by the next write: %zu\n",
              dejados);
}

// A killed writer of records leaves the old record or the new one.
TEST(Fallos, UnEscritorMatadoDejaElViejoOElNuevo) {
  matados(Clase::registro, "matados", "registro.bin");
}

// A killed generator writing through quibtxt leaves the old source or the
// new one, never part of one.
TEST(Fallos, UnGeneradorMatadoDejaElViejoOElNuevo) {
  matados(Clase::texto, "generadores_matados", "generado.h");
}

}  // namespace
}  // namespace prueba
