// hostil_test.cpp - files in a hostile folder: names read as Windows paths
// by quibio, quibtxt and quibdir's dates; symbolic links (dangling, loops);
// the permissions a replacement keeps;
// temporaries that cannot be planted and that dead writers leave behind;
// many threads writing and reading one target.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "escritores.h"
#include "hijos.h"
#include "quibdir.h"
#include "quibio.h"
#include "quibstr.h"
#include "quibtxt.h"
#include "soporte.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using prueba::Escritor;
using prueba::graba_con;
using prueba::kEscritores;
using prueba::nombre_de;

constexpr const char *kUbicacion = "prueba (HOSTIL)";

// A fresh, empty folder for one test under the working directory.
fs::path carpeta(const std::string &nombre) {
  return prueba::carpeta_nueva(fs::path("quibio_hostil") / nombre);
}

// A name given as it stands (ASCII), to quibio.
lc_fichero *abre(const std::string &nombre, const qb_wchar *modo, int linea = 1) {
  std::u16string n = prueba::u16(nombre);
  return f_lc_fopen_u(prueba::wc(n), modo, kUbicacion, linea);
}

bool graba(const std::string &nombre, const std::string &datos) {
  lc_fichero *f = abre(nombre, QB_W("w+b"));
  if (f == nullptr) return false;
  bool bien = lc_fwrite(f, datos.data(), static_cast<uint32_t>(datos.size())) == 1;
  return lc_fclose(f) == 1 && bien;
}

// The whole file through quibio; "(no abierto)" when it could not be
// opened.
std::string lee(const std::string &nombre) {
  lc_fichero *f = abre(nombre, QB_W("rb"));
  if (f == nullptr) return "(no abierto)";
  std::string r;
  char b[65536];
  uint32_t n;
  while ((n = lc_fread(f, b, sizeof b)) > 0) r.append(b, n);
  lc_fclose(f);
  return r;
}

// ---- names are Windows paths ---------------------------------------------

// A name for the file siblings, where it lands below the test's folder
// (nullptr: refused) and the reason a refusal gives.
struct CasoDeNombre {
  std::string nombre;
  const char *fichero;
  const char *motivo;
};

// casos and the names with a drive, each system's own (d: the folder as
// a Windows path): a bare drive names a folder on Windows; on Linux a
// drive names nothing.
#if defined(_WIN32)
std::vector<CasoDeNombre> con_unidades(std::vector<CasoDeNombre> casos, const std::string &) {
  casos.push_back({"c:", nullptr, "separador"});
  return casos;
}
#else
std::vector<CasoDeNombre> con_unidades(std::vector<CasoDeNombre> casos, const std::string &d) {
  casos.push_back({"c:\\x.bin", nullptr, "unidad"});
  casos.push_back({"Z:" + d + "\\x.bin", nullptr, "unidad"});
  return casos;
}
#endif

// Every file sibling call that names a file reads "\" as a separator, so
// what cdir_makepath composes opens where its parts say; a name that ends
// in a separator, or (on Linux) begins with a drive, is refused with a
// report.
TEST(QuibioNombres, SeparadoresDeWindowsEnCadaLlamada) {
  fs::path dir = carpeta("nombres");
  fs::create_directories(dir / "sub");
  const std::string d = "quibio_hostil\\nombres";
  const std::vector<CasoDeNombre> casos = {
      {d + "\\sub\\a.bin", "sub/a.bin", nullptr},
      {"quibio_hostil/nombres/sub/b.bin", "sub/b.bin", nullptr},
      {d + "/sub\\c.bin", "sub/c.bin", nullptr},
      {"quibio_hostil/nombres\\sub/d.bin", "sub/d.bin", nullptr},
      {d + "\\sub\\", nullptr, "separador"},
      {"quibio_hostil/nombres/sub/", nullptr, "separador"},
  };
  for (const auto &c : con_unidades(casos, d)) {
    SCOPED_TRACE(c.nombre);
    prueba::CapturaInformes informes;
    if (c.fichero == nullptr) {
      EXPECT_EQ(abre(c.nombre, QB_W("w+b"), 41), nullptr);
      EXPECT_EQ(abre(c.nombre, QB_W("rb"), 42), nullptr);
      ctxt_escritor *e = ctxt_crea_en_fichero(c.nombre.c_str(), 0);
      EXPECT_EQ(e, nullptr);
      if (e != nullptr) ctxt_cierra(&e);
      auto vistos = informes.informes();
      ASSERT_EQ(vistos.size(), 3u);
      for (const auto &v : vistos) EXPECT_NE(v.expresion.find(c.motivo), std::string::npos);
      EXPECT_EQ(vistos[0].linea, 41);
      EXPECT_EQ(vistos[0].expresion.rfind("no se puede abrir \"" + c.nombre + "\" (w+b): ", 0), 0u);
      EXPECT_EQ(vistos[2].expresion.rfind("fopen(\"" + c.nombre + "\", \"wb\") != NULL: ", 0), 0u);
      continue;
    }
    const fs::path donde = dir / c.fichero;
    ASSERT_TRUE(graba(c.nombre, "quibio"));
    EXPECT_EQ(prueba::lee_fichero(donde), "quibio");
    EXPECT_EQ(lee(c.nombre), "quibio");
    EXPECT_GT(timefich_fecha_de_fichero(c.nombre.c_str()), 0);
    EXPECT_EQ(timefich_pon_fecha_de_fichero(c.nombre.c_str(), timefich_fecha_de_time_t(1000000000)),
              1);
    EXPECT_EQ(timefich_fecha_de_fichero(donde.string().c_str()),
              timefich_fecha_de_time_t(1000000000));
    ctxt_escritor *e = ctxt_crea_en_fichero(c.nombre.c_str(), 0);
    ASSERT_NE(e, nullptr);
    ctxt_escr_string("quibtxt", e);
    EXPECT_EQ(ctxt_cierra(&e), 1);
    EXPECT_EQ(prueba::lee_fichero(donde), "quibtxt\n");
    EXPECT_EQ(informes.cuantos(), 0u);
  }
  // Nothing landed anywhere else: no file named with a backslash.
  EXPECT_EQ(prueba::ficheros_en(dir), std::vector<std::string>{"sub"});
  EXPECT_EQ(prueba::ficheros_en(dir / "sub"),
            (std::vector<std::string>{"a.bin", "b.bin", "c.bin", "d.bin"}));
  // A path composed by cdir_makepath opens where its parts say.
  std::string compuesto = prueba::toma(cdir_makepath(nullptr, d.c_str(), "e", "h"));
  EXPECT_EQ(compuesto, d + "\\e.h");
  ctxt_escritor *e = ctxt_crea_en_fichero(compuesto.c_str(), 0);
  ASSERT_NE(e, nullptr);
  ctxt_cierra(&e);
  EXPECT_TRUE(fs::exists(dir / "e.h"));
}

// ---- temporaries ---------------------------------------------------------

#if defined(_WIN32)
unsigned long mi_pid() {
  return GetCurrentProcessId();
}
#else
unsigned long mi_pid() {
  return static_cast<unsigned long>(getpid());
}
#endif

// Names a writer could have chosen if they were derived from the process
// id and a counter: planted beforehand, they refuse no write.
TEST(QuibioTemporales, NombresPlantadosNoImpidenGrabar) {
  for (Escritor e : kEscritores) {
    SCOPED_TRACE(nombre_de(e));
    fs::path dir = carpeta(std::string("plantados_") + nombre_de(e));
    for (unsigned long n = 0; n < 512; ++n) {
      char sufijo[64];
      std::snprintf(sufijo, sizeof sufijo, ".d.bin.%lx-%lx.tmp", mi_pid(), n);
      prueba::escribe_fichero(dir / sufijo, "plantado");
    }
    const std::string d = (dir / "d.bin").string();
    prueba::CapturaInformes informes;
    EXPECT_TRUE(graba_con(e, d, "nuevo"));
    EXPECT_EQ(prueba::lee_fichero(dir / "d.bin"), "nuevo");
    EXPECT_EQ(informes.cuantos(), 0u);
    EXPECT_EQ(prueba::ficheros_en(dir).size(), 513u);  // the planted files are not ours to remove
  }
}

// The live writer's mark on a file, held while this lives: an open handle
// without delete sharing on Windows, an exclusive flock elsewhere.
// lleva_marca: whether someone else holds that mark on the file (it
// cannot be removed, or locked, by anyone else).
#if defined(_WIN32)
class Marca {
 public:
  explicit Marca(const fs::path &p)
      : h_(CreateFileW(p.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~Marca() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  Marca(const Marca &) = delete;
  Marca &operator=(const Marca &) = delete;
  bool puesta() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_;
};

bool lleva_marca(const fs::path &p) {
  return !DeleteFileW(p.wstring().c_str()) && GetLastError() == ERROR_SHARING_VIOLATION;
}
#else
class Marca {
 public:
  explicit Marca(const fs::path &p) : fd_(open(p.c_str(), O_RDWR | O_CLOEXEC)) {
    if (fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~Marca() {
    if (fd_ >= 0) close(fd_);
  }
  Marca(const Marca &) = delete;
  Marca &operator=(const Marca &) = delete;
  bool puesta() const { return fd_ >= 0; }

 private:
  int fd_;
};

bool lleva_marca(const fs::path &p) {
  int otro = open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (otro < 0) return false;
  const bool tomada = flock(otro, LOCK_EX | LOCK_NB) != 0;
  close(otro);
  return tomada;
}
#endif

// A temporary whose writer is alive holds its mark; one whose writer died
// does not, and the first replacement in its folder removes it, once per
// folder and process.  Files of other forms are left alone.
TEST(QuibioTemporales, LosDeEscritoresMuertosSeBorranUnaVez) {
  for (Escritor e : kEscritores) {
    SCOPED_TRACE(nombre_de(e));
    fs::path dir = carpeta(std::string("restos_") + nombre_de(e));
    const std::string muerto = ".d.bin.zq0123456789abcdef.tmp";
    const std::string vivo = ".d.bin.zqfedcba9876543210.tmp";
    const std::vector<std::string> ajenos = {"notas.tmp", ".d.bin.zq0123.tmp",
                                             ".d.bin.zqABCDEF0123456789.tmp",
                                             "d.bin.zq0123456789abcdef.tmp"};
    prueba::escribe_fichero(dir / muerto, "muerto");
    prueba::escribe_fichero(dir / vivo, "vivo");
    for (const auto &a : ajenos) prueba::escribe_fichero(dir / a, "ajeno");
    Marca marca(dir / vivo);  // the live writer's mark
    ASSERT_TRUE(marca.puesta());
    const std::string d = (dir / "d.bin").string();
    ASSERT_TRUE(graba_con(e, d, "uno"));
    std::vector<std::string> esperado = ajenos;
    esperado.push_back(vivo);
    esperado.push_back("d.bin");
    std::sort(esperado.begin(), esperado.end());
    EXPECT_EQ(prueba::ficheros_en(dir), esperado);
    // A second one left now stays: the folder was cleaned once already.
    prueba::escribe_fichero(dir / muerto, "muerto");
    ASSERT_TRUE(graba_con(e, d, "dos"));
    EXPECT_TRUE(fs::exists(dir / muerto));
    EXPECT_EQ(prueba::lee_fichero(dir / "d.bin"), "dos");
  }
}

// While a write is open its temporary carries the mark: the named one
// (where no unnamed temporary can be made, and always on Windows) cannot
// be locked or removed by anyone else, and has the documented form.
TEST(QuibioTemporales, ElTemporalVivoLlevaSuMarca) {
  for (Escritor e : kEscritores) {
    SCOPED_TRACE(nombre_de(e));
    fs::path dir = carpeta(std::string("marca_") + nombre_de(e));
    const std::string d = (dir / "d.bin").string();
    std::unique_ptr<prueba::Escritura> w;
    {
      prueba::SinAnonimo sin_anonimo(e);  // Linux: as on a file system without O_TMPFILE
      w = std::make_unique<prueba::Escritura>(e, d);
    }
    ASSERT_TRUE(w->abierta());
    ASSERT_TRUE(w->escribe("x"));
    auto nombres = prueba::ficheros_en(dir);
    ASSERT_EQ(nombres.size(), 1u);
    const std::string t = nombres[0];
    // "." + name + ".zq" + 16 lower-case hexadecimal digits + ".tmp"
    ASSERT_EQ(t.size(), std::string(".d.bin.zq0123456789abcdef.tmp").size()) << t;
    EXPECT_EQ(t.rfind(".d.bin.zq", 0), 0u) << t;
    EXPECT_EQ(t.find_first_not_of("0123456789abcdef", 9), t.size() - 4) << t;
    EXPECT_TRUE(lleva_marca(dir / t));
    EXPECT_TRUE(w->cierra());
    EXPECT_EQ(prueba::ficheros_en(dir), std::vector<std::string>{"d.bin"});
  }
}

// Two writes of one target open at once, each with a named temporary:
// the random parts give them two temporaries, each write keeps its own
// bytes, and the one closed last is what the target holds.
TEST(QuibioTemporales, DosEscriturasAbiertasTienenTemporalesDistintos) {
  fs::path dir = carpeta("dos_abiertas");
  const std::string d = (dir / "d.bin").string();
  prueba::CapturaInformes informes;
  quibio_falla_en("tmpfile", 1);  // Linux: as on a file system without O_TMPFILE
  lc_fichero *a = abre(d, QB_W("w+b"));
  quibio_falla_en("tmpfile", 1);
  lc_fichero *b = abre(d, QB_W("w+b"));
  quibio_falla_en("tmpfile", 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(lc_fwrite(a, "primero", 7));
  ASSERT_TRUE(lc_fwrite(b, "segundo", 7));
  const std::vector<std::string> nombres = prueba::ficheros_en(dir);
  ASSERT_EQ(nombres.size(), 2u);
  EXPECT_NE(nombres[0], nombres[1]);
  for (const std::string &n : nombres) EXPECT_EQ(n.rfind(".d.bin.zq", 0), 0u) << n;
  EXPECT_EQ(lc_fclose(a), 1);
  EXPECT_EQ(prueba::lee_fichero(dir / "d.bin"), "primero");
  EXPECT_EQ(lc_fclose(b), 1);
  EXPECT_EQ(prueba::lee_fichero(dir / "d.bin"), "segundo");
  EXPECT_EQ(prueba::ficheros_en(dir), std::vector<std::string>{"d.bin"});
  EXPECT_EQ(informes.cuantos(), 0u);
}

// ---- symbolic links --------------------------------------------------------

#if !defined(_WIN32)
// A write through a link replaces (or creates) the file the link names
// and keeps the link; a loop is refused; a link is never turned into a
// file.
TEST(QuibioEnlaces, LaEscrituraSigueElEnlace) {
  for (Escritor e : kEscritores) {
    SCOPED_TRACE(nombre_de(e));
    fs::path dir = carpeta(std::string("enlaces_") + nombre_de(e));
    fs::create_directories(dir / "sub");
    prueba::escribe_fichero(dir / "existe.bin", "viejo");
    fs::create_symlink("existe.bin", dir / "a_existe");
    fs::create_symlink("nuevo.bin", dir / "colgante");
    fs::create_symlink("sub/otro.bin", dir / "colgante_sub");
    fs::create_symlink("sub/colgante2", dir / "cadena");
    fs::create_symlink("../final.bin", dir / "sub" / "colgante2");  // relative to its own folder
    fs::create_symlink((fs::absolute(dir) / "abs.bin").string(), dir / "absoluto");
    fs::create_symlink("bucle_b", dir / "bucle_a");
    fs::create_symlink("bucle_a", dir / "bucle_b");
    fs::create_symlink("falta/x.bin", dir / "a_falta");
    fs::create_symlink("cadena", dir / "sub" / "cadena2");  // dangling once read from sub/
    const struct {
      const char *enlace;
      const char *fichero;  // the file written; nullptr: refused
      const char *motivo;
    } casos[] = {
        {"a_existe", "existe.bin", nullptr},
        {"colgante", "nuevo.bin", nullptr},
        {"colgante_sub", "sub/otro.bin", nullptr},
        {"cadena", "final.bin", nullptr},
        {"absoluto", "abs.bin", nullptr},
        {"bucle_a", nullptr, "Too many levels of symbolic links"},
        {"a_falta", nullptr, "No such file or directory"},
        {"sub/cadena2", "sub/cadena", nullptr},
    };
    for (const auto &c : casos) {
      SCOPED_TRACE(c.enlace);
      const fs::path enlace = dir / c.enlace;
      const fs::path apunta = fs::read_symlink(enlace);
      prueba::CapturaInformes informes;
      bool hecho = graba_con(e, enlace.string(), std::string("por ") + c.enlace);
      EXPECT_TRUE(fs::is_symlink(enlace));
      EXPECT_EQ(fs::read_symlink(enlace), apunta);
      if (c.fichero == nullptr) {
        EXPECT_FALSE(hecho);
        ASSERT_EQ(informes.cuantos(), 1u);
        EXPECT_NE(informes.informes()[0].expresion.find(c.motivo), std::string::npos)
            << informes.informes()[0].expresion;
        EXPECT_EQ(lee(enlace.string()), "(no abierto)");
        continue;
      }
      EXPECT_TRUE(hecho);
      EXPECT_EQ(informes.cuantos(), 0u);
      EXPECT_FALSE(fs::is_symlink(dir / c.fichero));
      EXPECT_EQ(prueba::lee_fichero(dir / c.fichero), std::string("por ") + c.enlace);
      EXPECT_EQ(lee(enlace.string()), std::string("por ") + c.enlace);
    }
  }
}

// A replacement keeps the old file's permissions whatever the umask, a new
// file gets those of "w+" (0666 less the umask), and a target the caller
// may not write is refused and left as it was: with the unnamed temporary
// and with a named one.
TEST(QuibioPermisos, ElReemplazoConservaLosDelViejo) {
  for (Escritor e : kEscritores) {
    SCOPED_TRACE(nombre_de(e));
    fs::path dir = carpeta(std::string("permisos_") + nombre_de(e));
    const bool root = geteuid() == 0;  // root writes read-only files too
    const struct {
      mode_t viejo;  // 0: no old file
      mode_t mascara;
      mode_t nuevo;  // 0: refused
    } casos[] = {
        {0644, 022, 0644},   {0600, 022, 0600}, {0666, 022, 0666}, {0755, 077, 0755},
        {04755, 022, 04755}, {0, 022, 0644},    {0, 077, 0600},    {0444, 022, root ? 0444u : 0u},
        {0200, 022, 0200},
    };
    for (bool anonimo : {true, false}) {
      for (const auto &c : casos) {
        SCOPED_TRACE(std::to_string(c.viejo) + " " + std::to_string(c.mascara) +
                     (anonimo ? " anonimo" : " con nombre"));
        const fs::path d = dir / "d.bin";
        fs::remove(d);
        if (c.viejo != 0) {
          prueba::escribe_fichero(d, "viejo");
          ASSERT_EQ(chmod(d.c_str(), c.viejo), 0);
        }
        const mode_t antes = umask(c.mascara);
        prueba::CapturaInformes informes;
        bool hecho;
        if (anonimo) {
          hecho = graba_con(e, d.string(), "nuevo");
        } else {
          prueba::SinAnonimo sin_anonimo(e);
          hecho = graba_con(e, d.string(), "nuevo");
        }
        umask(antes);
        struct stat st {};
        ASSERT_EQ(stat(d.c_str(), &st), 0);
        EXPECT_EQ(prueba::ficheros_en(dir), std::vector<std::string>{"d.bin"});
        if (c.nuevo == 0) {
          EXPECT_FALSE(hecho);
          ASSERT_EQ(informes.cuantos(), 1u);
          EXPECT_NE(informes.informes()[0].expresion.find("Permission denied"), std::string::npos)
              << informes.informes()[0].expresion;
          EXPECT_EQ(st.st_mode & 07777, c.viejo);
          chmod(d.c_str(), 0644);
          EXPECT_EQ(prueba::lee_fichero(d), "viejo");
          continue;
        }
        EXPECT_TRUE(hecho);
        EXPECT_EQ(informes.cuantos(), 0u);
        EXPECT_EQ(st.st_mode & 07777, c.nuevo);
        chmod(d.c_str(), 0644);
        EXPECT_EQ(prueba::lee_fichero(d), "nuevo");
      }
    }
  }
}

// A target the writer may not write is refused with one report and left
// as it was, though its folder would let the rename through: its own
// read-only file, and (run as root, by a child that drops to another
// user) a file of someone else's that only an access list or the
// others' bits would open.
TEST(QuibioPermisos, UnDestinoQueNoSePuedeEscribirSeRechaza) {
  for (Escritor e : kEscritores) {
    SCOPED_TRACE(nombre_de(e));
    fs::path dir = carpeta(std::string("ajenos_") + nombre_de(e));
    const bool root = geteuid() == 0;
    const uid_t otro = 65534;
    const struct {
      const char *nombre;
      mode_t modo;
      bool ajeno;  // owned by root, written by the other user
      bool hecho;
    } casos[] = {
        {"propio_0444", 0444, false, false},
        {"ajeno_0644", 0644, true, false},
        {"ajeno_0666", 0666, true, true},
    };
    for (const auto &c : casos) {
      if (c.ajeno && !root) continue;  // another user's file needs root to make
      prueba::escribe_fichero(dir / c.nombre, "viejo");
      ASSERT_EQ(chmod((dir / c.nombre).c_str(), c.modo), 0);
      if (root && !c.ajeno) {
        ASSERT_EQ(chown((dir / c.nombre).c_str(), otro, otro), 0);
      }
    }
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    // Each case's failures as a bit of the exit status.
    const auto escribe_todos = [&] {
      int fallos = 0;
      for (size_t i = 0; i < std::size(casos); ++i) {
        const auto &c = casos[i];
        if (c.ajeno && !root) continue;
        prueba::CapturaInformes informes;
        const std::string d = (dir / c.nombre).string();
        const bool hecho = graba_con(e, d, "nuevo");
        const bool bien = hecho == c.hecho && informes.cuantos() == (c.hecho ? 0u : 1u) &&
                          prueba::lee_fichero(d) == (c.hecho ? "nuevo" : "viejo");
        if (!bien) fallos |= 1 << i;
      }
      return fallos;
    };
    if (!root) {
      EXPECT_EQ(escribe_todos(), 0);
    } else {
      pid_t hijo = prueba::bifurca();
      ASSERT_GE(hijo, 0);
      if (hijo == 0) {
        if (setgid(otro) != 0 || setuid(otro) != 0) _exit(100);
        _exit(escribe_todos());
      }
      int estado = 0;
      ASSERT_EQ(waitpid(hijo, &estado, 0), hijo);
      ASSERT_TRUE(WIFEXITED(estado));
      EXPECT_EQ(WEXITSTATUS(estado), 0) << "bit i: case i failed";
    }
    EXPECT_EQ(prueba::ficheros_en(dir).size(), std::size(casos) - (root ? 0 : 2));
  }
}
#endif

// ---- threads on one target -------------------------------------------------

// A record that shows whether it was read whole: its writer, its number
// and its length in a header, then bytes that follow from them.
std::string registro(uint32_t escritor, uint32_t numero) {
  uint32_t largo = 16 + (escritor * 7919u + numero * 104729u) % 150000u;
  std::string r(largo, '\0');
  char cabecera[40];
  std::snprintf(cabecera, sizeof cabecera, "%03u %05u %06u", escritor % 1000u, numero % 100000u,
                largo % 1000000u);
  std::memcpy(r.data(), cabecera, 16);
  // Letters only, so that the text writer writes it as it is.
  for (uint32_t i = 16; i < largo; ++i)
    r[i] = static_cast<char>('a' + (escritor * 31 + numero + i) % 26);
  return r;
}

// True when texto is one whole record as registro writes it.
bool es_entero(const std::string &texto) {
  unsigned e = 0, n = 0, l = 0;
  if (texto.size() < 16 || std::sscanf(texto.c_str(), "%u %u %u", &e, &n, &l) != 3) return false;
  return texto == registro(e, n);
}

// Eight threads replace one target at once: every write succeeds, and the
// target is one whole record of one of them.
TEST(QuibioHilos, OchoEscritoresEnUnDestino) {
  for (Escritor e : kEscritores) {
    SCOPED_TRACE(nombre_de(e));
    fs::path dir = carpeta(std::string("escritores_") + nombre_de(e));
    const std::string d = (dir / "d.bin").string();
    ASSERT_TRUE(graba_con(e, d, registro(99, 0)));
    prueba::CapturaInformes informes;
    std::atomic<int> fallidas{0};
    std::vector<std::thread> hilos;
    for (uint32_t h = 0; h < 8; ++h) {
      hilos.emplace_back([&, h] {
        for (uint32_t n = 1; n <= 20; ++n) {
          if (!graba_con(e, d, registro(h, n))) ++fallidas;
        }
      });
    }
    for (auto &h : hilos) h.join();
    EXPECT_EQ(fallidas.load(), 0);
    EXPECT_EQ(informes.cuantos(), 0u) << informes.informes()[0].expresion;
    std::string ultimo = prueba::lee_fichero(dir / "d.bin");
    EXPECT_TRUE(es_entero(ultimo));
    EXPECT_NE(ultimo.substr(0, 3), "099");  // a new record
    EXPECT_EQ(prueba::ficheros_en(dir), std::vector<std::string>{"d.bin"});
  }
}

// Whether quibio's readers wait out a replacement made by quibtxt in the
// same process.  On Windows each library keeps its own list of the
// replacements in progress, which only its own readers wait for: where
// the rename has only the classic semantics (wine; Windows before 10
// 1709), readers that follow each other without a pause keep quibtxt's
// rename out.
#if defined(_WIN32)
constexpr bool kLectoresEsperanAQuibtxt = false;
#else
constexpr bool kLectoresEsperanAQuibtxt = true;
#endif

// Four threads read a target while another replaces it: every read opens
// and sees a whole record (the old or a new one), every write succeeds.
TEST(QuibioHilos, CuatroLectoresYUnEscritor) {
  for (Escritor e : kEscritores) {
    SCOPED_TRACE(nombre_de(e));
    if (e == Escritor::quibtxt && !kLectoresEsperanAQuibtxt) {
      std::printf("quibtxt's writer against quibio's readers: not run here (%s)\n",
                  "each library's readers wait only for its own replacements");
      continue;
    }
    fs::path dir = carpeta(std::string("lectores_") + nombre_de(e));
    const std::string d = (dir / "d.bin").string();
    ASSERT_TRUE(graba_con(e, d, registro(0, 0)));
    prueba::CapturaInformes informes;
    std::atomic<bool> fin{false};
    std::atomic<int> rotas{0}, lecturas{0}, fallidas{0};
    std::vector<std::thread> hilos;
    for (int h = 0; h < 4; ++h) {
      hilos.emplace_back([&] {
        // At least a few reads each, and on until the writer is done.
        for (int i = 0; i < 10 || !fin.load(); ++i) {
          if (!es_entero(lee(d))) ++rotas;
          ++lecturas;
        }
      });
    }
    for (uint32_t n = 1; n <= 40; ++n) {
      if (!graba_con(e, d, registro(1, n))) ++fallidas;
    }
    fin = true;
    for (auto &h : hilos) h.join();
    EXPECT_EQ(fallidas.load(), 0);
    EXPECT_EQ(rotas.load(), 0) << "of " << lecturas.load() << " reads";
    EXPECT_EQ(informes.cuantos(), 0u) << informes.informes()[0].expresion;
    EXPECT_EQ(prueba::lee_fichero(dir / "d.bin"), registro(1, 40));
    EXPECT_EQ(prueba::ficheros_en(dir), std::vector<std::string>{"d.bin"});
  }
}

#if defined(_WIN32)
// This program started again by OtroProcesoBorraLoQueSeLee: it deletes the
// file that ZUNDRA_BORRA names and ends, before any test runs, with 0 when
// the deletion was granted, else with GetLastError.
const bool kEsBorrador = [] {
  char nombre[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("ZUNDRA_BORRA", nombre, sizeof nombre);
  if (n == 0 || n >= sizeof nombre) return false;
  ExitProcess(DeleteFileA(nombre) ? 0 : GetLastError());
}();

// While quibio's reader holds a file open, another process deletes it:
// the reader shares deletion, so the deletion is granted at once, the
// reader still reads the rest, and the name is gone once it closes.
TEST(QuibioLectores, OtroProcesoBorraLoQueSeLee) {
  fs::path dir = carpeta("borrado");
  prueba::escribe_fichero(dir / "d.bin", "contenido");
  prueba::CapturaInformes informes;
  lc_fichero *f = abre((dir / "d.bin").string(), QB_W("rb"));
  ASSERT_NE(f, nullptr);
  char leido[16];
  ASSERT_EQ(lc_fread(f, leido, 4), 4u);
  HANDLE borrador =
      prueba::arranca_este_programa("ZUNDRA_BORRA", fs::absolute(dir / "d.bin").string());
  ASSERT_NE(borrador, nullptr);
  WaitForSingleObject(borrador, INFINITE);
  DWORD codigo = 1;
  GetExitCodeProcess(borrador, &codigo);
  CloseHandle(borrador);
  EXPECT_EQ(codigo, 0u) << "the deletion was refused while quibio reads (GetLastError " << codigo
                        << ")";
  ASSERT_EQ(lc_fread(f, leido + 4, 5), 5u);
  EXPECT_EQ(std::string(leido, 9), "contenido");
  EXPECT_TRUE(lc_fclose(f));
  EXPECT_FALSE(fs::exists(dir / "d.bin"));
  EXPECT_EQ(informes.cuantos(), 0u);
}
#endif

}  // namespace
