// vecino_test.cpp - writes next to a hostile neighbour: links planted in a
// shared sticky folder, a folder swapped while a write runs, Windows
// device names, the mark of a temporary at its rename, and the folders
// remembered as refusing unnamed temporaries.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "escritores.h"
#include "quibio.h"
#include "quibtxt.h"
#include "soporte.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using prueba::Escritor;
using prueba::graba_con;
using prueba::kEscritores;
using prueba::nombre_de;

constexpr const char *kUbicacion = "prueba (VECINO)";

fs::path carpeta(const std::string &nombre) {
  return prueba::carpeta_nueva(fs::path("quibio_vecino") / nombre);
}

lc_fichero *abre(const std::string &nombre, const qb_wchar *modo) {
  std::u16string n = prueba::u16(nombre);
  return f_lc_fopen_u(prueba::wc(n), modo, kUbicacion, 7);
}

bool graba(const std::string &nombre, const std::string &datos) {
  lc_fichero *f = abre(nombre, QB_W("w+b"));
  if (f == nullptr) return false;
  bool bien = lc_fwrite(f, datos.data(), static_cast<uint32_t>(datos.size())) == 1;
  return lc_fclose(f) == 1 && bien;
}

// The callback before the rename, for one test: a function of its own.
class AntesDeRenombrar {
 public:
  template <class F>
  explicit AntesDeRenombrar(F &f) {
    quibio_nousar_antes_de_renombrar([](void *extra) { (*static_cast<F *>(extra))(); }, &f);
  }
  ~AntesDeRenombrar() { quibio_nousar_antes_de_renombrar(nullptr, nullptr); }
  AntesDeRenombrar(const AntesDeRenombrar &) = delete;
  AntesDeRenombrar &operator=(const AntesDeRenombrar &) = delete;
};

// Whether a folder that a write holds can be moved away meanwhile.
#if defined(_WIN32)
constexpr bool kCarpetaMovible = false;
#else
constexpr bool kCarpetaMovible = true;
#endif

// ---- Windows device names ------------------------------------------------

// A component that is a Windows device name, in any case, with or without
// an extension, wherever it stands, is refused on both systems before
// anything reaches the system: the write, the read and quibtxt's writer
// each report it by name and make nothing.  Names that only look like one
// are files.
TEST(QuibioDispositivos, SeRechazanEnCadaComponente) {
  const fs::path dir = carpeta("dispositivos");
  fs::create_directories(dir / "sub");
  const std::string d = "quibio_vecino\\dispositivos\\";
  const struct {
    std::string nombre;
    const char *dispositivo;  // in the report; nullptr: an ordinary file
  } casos[] = {
      {d + "CON", "\"CON\""},
      {d + "con.bin", "\"CON\""},
      {d + "Nul", "\"NUL\""},
      {d + "nul.txt", "\"NUL\""},
      {d + "PRN", "\"PRN\""},
      {d + "aux.h", "\"AUX\""},
      {d + "COM1", "\"COM1\""},
      {d + "com1.bin", "\"COM1\""},
      {d + "LPT1", "\"LPT1\""},
      {d + "lpt9.tar.gz", "\"LPT9\""},
      {d + "con .txt", "\"CON\""},
      {d + "com1:", "\"COM1\""},
      {d + "COM\xC2\xB9.bin", "superindice 1"},
      {d + "con\\x.bin", "\"CON\""},
      {"quibio_vecino/dispositivos/sub/AUX/x.bin", "\"AUX\""},
      {"NUL", "\"NUL\""},
      {d + "console.bin", nullptr},
      {d + "com10.bin", nullptr},
      {d + "lpt0.bin", nullptr},
      {d + "nulo.txt", nullptr},
      {d + "xcon.bin", nullptr},
      {d + "com.bin", nullptr},
      {d + "sub\\con_datos.bin", nullptr},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nombre);
    prueba::CapturaInformes informes;
    if (c.dispositivo == nullptr) {
      EXPECT_TRUE(graba(c.nombre, "fichero"));
      lc_fichero *f = abre(c.nombre, QB_W("rb"));
      EXPECT_NE(f, nullptr);
      if (f != nullptr) lc_fclose(f);
      EXPECT_EQ(informes.cuantos(), 0u);
      continue;
    }
    EXPECT_FALSE(graba(c.nombre, "fichero"));
    EXPECT_EQ(abre(c.nombre, QB_W("rb")), nullptr);
    // quibtxt takes a narrow name in the system's narrow form (the ANSI
    // code page on Windows, where the UTF-8 bytes of a superscript name
    // another file): asked with the ASCII names only.
    const bool ascii = c.nombre.find('\xC2') == std::string::npos;
    if (ascii) {
      ctxt_escritor *e = ctxt_crea_en_fichero(c.nombre.c_str(), 0);
      EXPECT_EQ(e, nullptr);
      if (e != nullptr) ctxt_cierra(&e);
    }
    const auto vistos = informes.expresiones();
    ASSERT_EQ(vistos.size(), ascii ? 3u : 2u);
    for (const auto &v : vistos) {
      EXPECT_NE(v.find(c.dispositivo), std::string::npos) << v;
      EXPECT_NE(v.find("dispositivo de Windows"), std::string::npos) << v;
    }
    // The name in a report is in the narrow form of the system (on Windows
    // its ANSI code page): compared where it is ASCII.
    if (!ascii) continue;
    EXPECT_EQ(vistos[0].rfind("no se puede abrir \"" + c.nombre + "\" (w+b): ", 0), 0u)
        << vistos[0];
    EXPECT_EQ(vistos[1].rfind("no se puede abrir \"" + c.nombre + "\" (rb): ", 0), 0u) << vistos[1];
    EXPECT_EQ(vistos[2].rfind("fopen(\"" + c.nombre + "\", \"wb\") != NULL: ", 0), 0u) << vistos[2];
  }
  // Only the ordinary files were made.
  EXPECT_EQ(prueba::ficheros_en(dir),
            (std::vector<std::string>{"com.bin", "com10.bin", "console.bin", "lpt0.bin", "nulo.txt",
                                      "sub", "xcon.bin"}));
  EXPECT_EQ(prueba::ficheros_en(dir / "sub"), std::vector<std::string>{"con_datos.bin"});
}

// ---- the folder is fixed when the write opens -----------------------------

// While a write of base/sub/t.bin runs, just before its rename, sub is
// moved away and a link to another folder takes its place.  The write
// lands in the folder it opened in, now base/movida, with an unnamed
// temporary and with a named one; a rename that fails there leaves the
// old file and no temporary.  The other folder is never touched.  On
// Windows the write holds its folder so that it cannot be moved: the
// write lands where it opened.
TEST(QuibioCarpetaFija, UnaCarpetaCambiadaDuranteLaEscrituraNoLaDesvia) {
  int n = 0;
  for (bool anonimo : {true, false}) {
    for (bool falla : {false, true}) {
      SCOPED_TRACE(std::string(anonimo ? "anonimo" : "con nombre") + (falla ? ", falla" : ""));
      const fs::path base = fs::absolute(carpeta("fija" + std::to_string(n++)));
      fs::create_directories(base / "sub");
      fs::create_directories(base / "fuera");
      prueba::escribe_fichero(base / "sub" / "t.bin", "viejo");
      prueba::escribe_fichero(base / "fuera" / "t.bin", "fuera");
      bool llamado = false, movida = false;
      auto cambia = [&] {
        llamado = true;
        std::error_code e;
        fs::rename(base / "sub", base / "movida", e);
        movida = !e;
        if (!movida) return;
        fs::create_directory_symlink(base / "fuera", base / "sub", e);
        if (e) fs::create_directory(base / "sub");
      };
      prueba::CapturaInformes informes;
      if (!anonimo) quibio_falla_en("tmpfile", 1);
      lc_fichero *f = abre((base / "sub" / "t.bin").string(), QB_W("w+b"));
      ASSERT_NE(f, nullptr);
      quibio_falla_en("tmpfile", 0);
      EXPECT_EQ(lc_fwrite(f, "nuevo", 5), 1);
      if (falla) quibio_falla_en("rename", 1);
      {
        AntesDeRenombrar antes(cambia);
        EXPECT_EQ(lc_fclose(f), falla ? 0 : 1);
      }
      quibio_falla_en("rename", 0);
      ASSERT_TRUE(llamado);
      // Windows: the write holds its folder, which cannot be moved away
      // meanwhile.  Elsewhere it moves, and the write follows it.
      ASSERT_EQ(movida, kCarpetaMovible);
      const fs::path donde = base / (movida ? "movida" : "sub");
      EXPECT_EQ(prueba::lee_fichero(base / "fuera" / "t.bin"), "fuera");
      EXPECT_EQ(prueba::ficheros_en(base / "fuera"), std::vector<std::string>{"t.bin"});
      if (movida && !fs::is_symlink(base / "sub")) {
        EXPECT_TRUE(prueba::ficheros_en(base / "sub").empty());
      }
      EXPECT_EQ(prueba::ficheros_en(donde), std::vector<std::string>{"t.bin"});
      EXPECT_EQ(prueba::lee_fichero(donde / "t.bin"), falla ? "viejo" : "nuevo");
      const auto vistos = informes.expresiones();
      EXPECT_EQ(vistos.size(), falla ? 1u : 0u) << (vistos.empty() ? "" : vistos[0]);
    }
  }
}

#if !defined(_WIN32)

// What a temporary's name looks like (quibio.h).
bool es_temporal(const std::string &n) {
  return n.size() > 23 && n[0] == '.' && n.compare(n.size() - 4, 4, ".tmp") == 0 &&
         n.compare(n.size() - 23, 3, ".zq") == 0;
}

std::vector<std::string> temporales_en(const fs::path &dir) {
  std::vector<std::string> r;
  for (const auto &n : prueba::ficheros_en(dir)) {
    if (es_temporal(n)) r.push_back(n);
  }
  return r;
}

// ---- links planted by another user ----------------------------------------

// Sets a file of /proc/sys for the life of the object, and puts back what
// it held.
class Ajuste {
 public:
  Ajuste(const char *ruta, const char *valor) : ruta_(ruta) {
    std::ifstream(ruta_) >> antes_;
    std::ofstream(ruta_) << valor << "\n";
    std::string ahora;
    std::ifstream(ruta_) >> ahora;
    puesto_ = !antes_.empty() && ahora == valor;
  }
  ~Ajuste() {
    if (!antes_.empty()) std::ofstream(ruta_) << antes_ << "\n";
  }
  Ajuste(const Ajuste &) = delete;
  Ajuste &operator=(const Ajuste &) = delete;
  bool puesto() const { return puesto_; }

 private:
  std::string ruta_;
  std::string antes_;
  bool puesto_ = false;
};

// Another user (nobody) plants links in a sticky folder that everyone may
// write: to a file in root's private folder and to a file still missing
// there.  With fs.protected_symlinks the system would not follow them for
// root, and neither does a write or a read: refused with one report that
// names the file, the private folder untouched.  root's own link there is
// followed.
TEST(QuibioEnlaces, LosPlantadosEnCarpetaPegajosaSeRechazan) {
  for (Escritor e : kEscritores) {
    SCOPED_TRACE(nombre_de(e));
    if (geteuid() != 0)
      GTEST_SKIP() << "needs root, to set fs.protected_symlinks and to play nobody";
    const fs::path dir = fs::absolute(carpeta(std::string("pegajosa_") + nombre_de(e)));
    const fs::path pegajosa = dir / "sticky";
    const fs::path privada = dir / "private";
    fs::create_directories(pegajosa);
    fs::create_directories(privada);
    ASSERT_EQ(chmod(pegajosa.c_str(), 01777), 0);
    ASSERT_EQ(chmod(privada.c_str(), 0700), 0);
    prueba::escribe_fichero(privada / "victim.bin", "victima");
    const uid_t nadie = 65534;
    const struct {
      const char *enlace;
      const char *apunta;  // in the private folder
      uid_t dueno;
      bool hecho;
    } casos[] = {
        {"gen.bin", "victim.bin", nadie, false},
        {"gen2.bin", "nuevo.bin", nadie, false},
        {"propio.bin", "propio.bin", 0, true},
    };
    for (const auto &c : casos) {
      fs::create_symlink(privada / c.apunta, pegajosa / c.enlace);
      ASSERT_EQ(lchown((pegajosa / c.enlace).c_str(), c.dueno, c.dueno), 0);
    }
    Ajuste proteccion("/proc/sys/fs/protected_symlinks", "1");
    if (!proteccion.puesto()) GTEST_SKIP() << "fs.protected_symlinks cannot be set here";
    for (const auto &c : casos) {
      SCOPED_TRACE(c.enlace);
      const std::string nombre = (pegajosa / c.enlace).string();
      prueba::CapturaInformes informes;
      EXPECT_EQ(graba_con(e, nombre, "generado"), c.hecho);
      if (c.hecho) {
        EXPECT_EQ(informes.cuantos(), 0u);
        EXPECT_EQ(prueba::lee_fichero(privada / c.apunta), "generado");
        continue;
      }
      lc_fichero *f = abre(nombre, QB_W("rb"));
      EXPECT_EQ(f, nullptr);
      if (f != nullptr) lc_fclose(f);
      const auto vistos = informes.expresiones();
      ASSERT_EQ(vistos.size(), 2u);
      const std::string esperado = e == Escritor::quibio
                                       ? "no se puede abrir \"" + nombre + "\" (w+b): "
                                       : "fopen(\"" + nombre + "\", \"wb\") != NULL: ";
      EXPECT_EQ(vistos[0], esperado + "Permission denied");
      EXPECT_EQ(vistos[1].rfind("no se puede abrir \"" + nombre + "\" (rb): ", 0), 0u) << vistos[1];
    }
    EXPECT_EQ(prueba::lee_fichero(privada / "victim.bin"), "victima");
    EXPECT_EQ(prueba::ficheros_en(privada), (std::vector<std::string>{"propio.bin", "victim.bin"}));
    EXPECT_EQ(prueba::ficheros_en(pegajosa),
              (std::vector<std::string>{"gen.bin", "gen2.bin", "propio.bin"}));
  }
}

// ---- the mark at the rename ---------------------------------------------

// Between its naming and the rename a temporary still carries the live
// writer's mark (flock), an unnamed one as a named one: another opening
// of it cannot take the lock, so no cleaner can remove it then.
TEST(QuibioTemporales, LaMarcaSigueHastaElRenombrado) {
  for (bool anonimo : {true, false}) {
    SCOPED_TRACE(anonimo ? "anonimo" : "con nombre");
    const fs::path dir = carpeta(anonimo ? "marca_anonimo" : "marca_con_nombre");
    std::vector<std::string> vistos;
    int bloqueo = 0, motivo = 0;
    auto mira = [&] {
      vistos = temporales_en(dir);
      if (vistos.size() != 1) return;
      int fd = open((dir / vistos[0]).c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return;
      bloqueo = flock(fd, LOCK_EX | LOCK_NB);
      motivo = errno;
      close(fd);
    };
    if (!anonimo) quibio_falla_en("tmpfile", 1);
    {
      AntesDeRenombrar antes(mira);
      EXPECT_TRUE(graba((dir / "d.bin").string(), "datos"));
    }
    quibio_falla_en("tmpfile", 0);
    ASSERT_EQ(vistos.size(), 1u);
    EXPECT_EQ(bloqueo, -1);
    EXPECT_EQ(motivo, EWOULDBLOCK);
    EXPECT_EQ(prueba::ficheros_en(dir), std::vector<std::string>{"d.bin"});
  }
}

// ---- folders without unnamed temporaries ----------------------------------

// A folder that refused an unnamed temporary (here an injected refusal,
// which plays a file system without O_TMPFILE) is not asked again in the
// process: its next write names its temporary from the start without
// trying, so an armed refusal stays pending until a folder that was never
// refused asks.  (Folders are fresh: each refusal is remembered.)
TEST(QuibioTemporales, UnaCarpetaSinAnonimosSeRecuerda) {
  const fs::path a = carpeta("sin_anonimos_a");
  const fs::path b = carpeta("sin_anonimos_b");
  const fs::path c = carpeta("sin_anonimos_c");
  const int prueba_fd = open(b.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (prueba_fd < 0) GTEST_SKIP() << "this file system has no O_TMPFILE";
  close(prueba_fd);
  // Temporaries seen while a write of dir/d.bin is open.
  auto con_nombre = [](const fs::path &dir) {
    lc_fichero *f = abre((dir / "d.bin").string(), QB_W("w+b"));
    if (f == nullptr) return size_t{99};
    const size_t n = temporales_en(dir).size();
    lc_fwrite(f, "x", 1);
    return lc_fclose(f) == 1 ? n : size_t{99};
  };
  quibio_falla_en("tmpfile", 1);
  EXPECT_EQ(con_nombre(a), 1u);  // refused: named from the start
  quibio_falla_en("tmpfile", 1);
  EXPECT_EQ(con_nombre(a), 1u);  // remembered: not asked
  EXPECT_EQ(con_nombre(b), 1u);  // the refusal was still pending
  EXPECT_EQ(con_nombre(c), 0u);  // with none pending, unnamed
  quibio_falla_en("tmpfile", 0);
}

#endif

}  // namespace
