// ficheros_test.cpp - files: round trips in both modes, CR LF reading,
// wide names, atomic replacement (failed and injected-failure writes
// leave the old file and no temporary), reports of files that cannot be
// opened, the closing at the end, live counts and bad handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "quibio.h"
#include "soporte.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;

constexpr const char *kUbicacion = "prueba (QUIBIO)";

// A fresh, empty folder for one test under the working directory.
fs::path carpeta(const std::string &nombre) {
  return prueba::carpeta_nueva(fs::path("quibio") / nombre);
}

std::u16string ancho(const fs::path &p) {
  return p.u16string();
}

// The name as the reports show it (the tests use ASCII names there).
std::string en_informe(const fs::path &p) {
  return prueba::utf8(p.u16string());
}

lc_fichero *abre(const fs::path &p, const qb_wchar *modo, int linea = 1) {
  std::u16string n = ancho(p);
  return f_lc_fopen_u(prueba::wc(n), modo, kUbicacion, linea);
}

// Writes datos through quibio in pieces of trozo bytes; the closing's
// result.
bool graba(const fs::path &p, const qb_wchar *modo, const std::string &datos,
           size_t trozo = SIZE_MAX) {
  lc_fichero *f = abre(p, modo);
  if (f == nullptr) return false;
  for (size_t i = 0; i < datos.size(); i += trozo) {
    size_t n = std::min(trozo, datos.size() - i);
    EXPECT_EQ(lc_fwrite(f, datos.data() + i, static_cast<uint32_t>(n)), 1);
  }
  return lc_fclose(f) == 1;
}

// Reads the whole file through quibio in pieces of trozo bytes, checking
// that only the last piece comes short, and closes it at the end.
std::string lee(const fs::path &p, const qb_wchar *modo, uint32_t trozo = 1u << 20) {
  lc_fichero *f = abre(p, modo);
  if (f == nullptr) return "(no abierto)";
  std::string r;
  std::vector<char> b(trozo);
  for (;;) {
    uint32_t n = lc_fread(f, b.data(), trozo);
    r.append(b.data(), n);
    if (n < trozo) break;
  }
  EXPECT_EQ(lc_bytes_restantes(f), 0u);
  EXPECT_EQ(lc_hay_error(f), 0);
  EXPECT_EQ(lc_fclose_al_final(f), 1);
  return r;
}

std::string aleatorios(size_t n, unsigned semilla) {
  std::mt19937 g(semilla);
  std::string r(n, '\0');
  for (char &c : r) c = static_cast<char>(g());
  return r;
}

TEST(QuibioFicheros, IdaYVuelta) {
  fs::path dir = carpeta("ida_y_vuelta");
  std::string todos;
  for (int i = 0; i < 256; ++i) todos += static_cast<char>(i);
  const std::string grande = aleatorios(300000, 3);
  const struct {
    const char *caso;
    const qb_wchar *escritura, *lectura;
    std::string datos, leido;
  } casos[] = {
      {"binario", QB_W("w+b"), QB_W("rb"), todos + "\r\n\r", todos + "\r\n\r"},
      {"binario grande", QB_W("w+b"), QB_W("rb"), grande, grande},
      {"vacio", QB_W("w+b"), QB_W("rb"), "", ""},
      {"texto", QB_W("w+t"), QB_W("rt"), "uno\ndos\n\ntres", "uno\ndos\n\ntres"},
      {"texto con CR LF", QB_W("w+t"), QB_W("rt"), "a\r\nb\r\n", "a\nb\n"},
      {"binario leido como texto", QB_W("w+b"), QB_W("rt"), "x\r\ny\rz\n", "x\ny\rz\n"},
      {"texto leido como binario", QB_W("w+t"), QB_W("rb"), "x\r\ny\n", "x\r\ny\n"},
  };
  for (const auto &c : casos) {
    for (size_t trozo : {size_t{1}, size_t{4093}, size_t{70000}, SIZE_MAX}) {
      if (trozo == 1 && c.datos.size() > 1000) continue;
      SCOPED_TRACE(std::string(c.caso) + ", trozo " + std::to_string(trozo));
      fs::path p = dir / "datos.bin";
      ASSERT_TRUE(graba(p, c.escritura, c.datos, trozo));
      EXPECT_EQ(prueba::lee_fichero(p), c.datos);  // text mode writes LF as it is
      EXPECT_EQ(lee(p, c.lectura, static_cast<uint32_t>(std::min<size_t>(trozo, 1u << 20))),
                c.leido);
      EXPECT_EQ(prueba::ficheros_en(dir), std::vector<std::string>{"datos.bin"});
    }
  }
}

TEST(QuibioFicheros, LecturaDeCrLf) {
  fs::path dir = carpeta("crlf");
  const struct {
    std::string fichero, leido;
  } casos[] = {
      {"a\r\nb", "a\nb"}, {"\r\n\r\n", "\n\n"},   {"a\rb", "a\rb"},   {"a\r", "a\r"},
      {"\r", "\r"},       {"\r\r\n", "\r\n"},     {"a\n\r", "a\n\r"}, {"\n\r\n\r", "\n\n\r"},
      {"", ""},           {"sin fin", "sin fin"},
  };
  for (const auto &c : casos) {
    for (uint32_t trozo : {1u, 2u, 3u, 100u}) {
      SCOPED_TRACE(prueba::bytes_c(c.fichero) + ", trozo " + std::to_string(trozo));
      prueba::escribe_fichero(dir / "t.txt", c.fichero);
      EXPECT_EQ(lee(dir / "t.txt", QB_W("rt"), trozo), c.leido);
    }
  }
}

// A CR LF split between two fills of the buffer, at every position around
// the buffer's end.
TEST(QuibioFicheros, CrLfEnElBordeDelBuffer) {
  fs::path dir = carpeta("crlf_borde");
  for (size_t k = 65530; k <= 65540; ++k) {
    SCOPED_TRACE(k);
    std::string fichero = std::string(k, 'x') + "\r\n" + std::string(10, 'y') + "\r";
    std::string leido = std::string(k, 'x') + "\n" + std::string(10, 'y') + "\r";
    prueba::escribe_fichero(dir / "t.txt", fichero);
    lc_fichero *f = abre(dir / "t.txt", QB_W("rt"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(lc_bytes_restantes(f), fichero.size());  // bytes of the file, CR LF as two
    std::string r(fichero.size(), '\0');
    uint32_t n = lc_fread(f, r.data(), static_cast<uint32_t>(r.size()));
    r.resize(n);
    EXPECT_EQ(r, leido);
    EXPECT_EQ(lc_bytes_restantes(f), 0u);
    EXPECT_EQ(lc_fclose_al_final(f), 1);
  }
}

TEST(QuibioFicheros, BytesRestantes) {
  fs::path dir = carpeta("restantes");
  prueba::escribe_fichero(dir / "d.bin", aleatorios(200000, 5));
  lc_fichero *f = abre(dir / "d.bin", QB_W("rb"));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(lc_es_lectura(f), 1);
  std::vector<char> b(200000);
  uint64_t quedan = 200000;
  for (uint32_t n : {0u, 1u, 299u, 70000u, 65536u, 1u}) {  // buffered and direct reads
    EXPECT_EQ(lc_fread(f, b.data(), n), n);
    quedan -= n;
    EXPECT_EQ(lc_bytes_restantes(f), quedan);
  }
  EXPECT_EQ(lc_fread(f, b.data(), 200000), quedan);
  EXPECT_EQ(lc_bytes_restantes(f), 0u);
  EXPECT_EQ(lc_fread(f, b.data(), 10), 0u);
  EXPECT_EQ(lc_hay_error(f), 0);  // reaching the end is no error
  EXPECT_EQ(lc_fclose(f), 1);

  lc_fichero *w = abre(dir / "e.bin", QB_W("w+b"));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(lc_es_lectura(w), 0);
  EXPECT_EQ(lc_fwrite(w, "abc", 3), 1);
  EXPECT_EQ(lc_bytes_restantes(w), 0u);
  EXPECT_EQ(lc_fclose(w), 1);
}

// The name on disk of the one file in dir, p, is nombre itself: its
// UTF-16 units on Windows, its UTF-8 form elsewhere.
#if defined(_WIN32)
void expect_nombre_en_disco(const fs::path &dir, const fs::path &p, const std::u16string &nombre) {
  std::wstring patron = (dir / L"*").wstring();
  WIN32_FIND_DATAW datos;
  HANDLE h = FindFirstFileW(patron.c_str(), &datos);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::vector<std::u16string> vistos;
  do {
    std::u16string visto(reinterpret_cast<const char16_t *>(datos.cFileName));
    if (visto != u"." && visto != u"..") vistos.push_back(visto);
  } while (FindNextFileW(h, &datos));
  FindClose(h);
  EXPECT_EQ(vistos, std::vector<std::u16string>{nombre});
  std::wstring completo = p.wstring();
  EXPECT_NE(GetFileAttributesW(completo.c_str()), INVALID_FILE_ATTRIBUTES);
}
// A write's temporary has its name from the start.
constexpr size_t kFicherosDuranteLaEscritura = 2;
#else
void expect_nombre_en_disco(const fs::path &dir, const fs::path &, const std::u16string &nombre) {
  EXPECT_EQ(prueba::ficheros_en(dir)[0], prueba::utf8(nombre));
}
// A write's temporary has no name until the rename (O_TMPFILE).
constexpr size_t kFicherosDuranteLaEscritura = 1;
#endif

TEST(QuibioFicheros, NombreAnchoFueraDeAscii) {
  fs::path dir = carpeta("ancho");
  // Latin, Greek, CJK and a character outside the BMP (a surrogate pair).
  const std::u16string nombre = prueba::u16(
      "\xC3\xB1"
      "and\xC3\xBA \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 "
      "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80.txt");
  ASSERT_EQ(nombre.size(), 21u);
  const fs::path p = dir / fs::path(nombre);
  ASSERT_TRUE(graba(p, QB_W("w+t"), "contenido\n"));
  EXPECT_EQ(lee(p, QB_W("rt")), "contenido\n");
  ASSERT_EQ(prueba::ficheros_en(dir).size(), 1u);
  expect_nombre_en_disco(dir, p, nombre);
}

TEST(QuibioFicheros, ElDestinoSeReemplazaAlCerrar) {
  fs::path dir = carpeta("reemplazo");
  const fs::path p = dir / "d.txt";
  ASSERT_TRUE(graba(p, QB_W("w+b"), "nuevo"));  // created when missing
  EXPECT_EQ(prueba::lee_fichero(p), "nuevo");
  prueba::escribe_fichero(p, "viejo contenido, mas largo");
  lc_fichero *f = abre(p, QB_W("w+b"));
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(lc_fwrite(f, "otro", 4), 1);
  EXPECT_EQ(prueba::lee_fichero(p),
            "viejo contenido, mas largo");  // readers see the old file until then
  EXPECT_EQ(prueba::ficheros_en(dir).size(), kFicherosDuranteLaEscritura);
  EXPECT_EQ(lc_fclose(f), 1);
  EXPECT_EQ(prueba::lee_fichero(p), "otro");
  EXPECT_EQ(prueba::ficheros_en(dir), std::vector<std::string>{"d.txt"});
  ASSERT_TRUE(graba(p, QB_W("w+t"), ""));  // "w+" empties
  EXPECT_EQ(prueba::lee_fichero(p), "");
}

TEST(QuibioFicheros, EscrituraMarcadaFallidaDejaElViejo) {
  fs::path dir = carpeta("marcada");
  const fs::path p = dir / "d.bin";
  prueba::escribe_fichero(p, "viejo");
  prueba::CapturaInformes informes;
  const uint32_t abiertos = lc_num_ficheros_abiertos();
  lc_fichero *f = abre(p, QB_W("w+b"));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(lc_fwrite(f, "nuevo", 5), 1);
  lc_marca_fallo(f);
  EXPECT_EQ(lc_hay_error(f), 1);
  EXPECT_EQ(lc_fwrite(f, "mas", 3), 0);  // nothing more is taken
  EXPECT_EQ(lc_fclose_al_final(f), 0);
  EXPECT_EQ(prueba::lee_fichero(p), "viejo");
  EXPECT_EQ(prueba::ficheros_en(dir), std::vector<std::string>{"d.bin"});
  EXPECT_EQ(informes.cuantos(), 0u);  // whoever marked it reported it
  EXPECT_EQ(lc_num_ficheros_abiertos(), abiertos);

  // Marked failed while the target did not exist: nothing is created.
  lc_fichero *g = abre(dir / "nuevo.bin", QB_W("w+t"));
  ASSERT_NE(g, nullptr);
  lc_marca_fallo(g);
  EXPECT_EQ(lc_fclose(g), 0);
  EXPECT_EQ(prueba::ficheros_en(dir), std::vector<std::string>{"d.bin"});
}

// Each step of a write made to fail in turn: the closing fails and
// reports with the caller's location, the old file stays, no temporary
// is left.
TEST(QuibioFicheros, FalloProvocadoEnCadaPaso) {
  fs::path dir = carpeta("fallos");
  const fs::path p = dir / "d.bin";
  const std::string trozo(70000, 'n');  // each piece goes straight to the system
  const struct {
    const char *operacion;
    uint32_t n;
    int piezas;
    const char *paso;
  } casos[] = {
      {"write", 1, 1, "escribir"},   {"write", 1, 0, "escribir"},   {"write", 2, 3, "escribir"},
      {"write", 3, 3, "escribir"},   {"flush", 1, 1, "vaciar"},     {"flush", 1, 3, "vaciar"},
      {"rename", 1, 1, "renombrar"}, {"rename", 1, 3, "renombrar"},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(std::string(c.operacion) + " " + std::to_string(c.n) + ", " +
                 std::to_string(c.piezas) + " piezas");
    prueba::escribe_fichero(p, "viejo");
    prueba::CapturaInformes informes;
    lc_fichero *f = abre(p, QB_W("w+b"), 77);
    ASSERT_NE(f, nullptr);
    quibio_falla_en(c.operacion, c.n);
    if (c.piezas == 0) {
      EXPECT_EQ(lc_fwrite(f, "poco", 4), 1);  // buffered: the write at closing fails
    }
    bool fallo_visto = false;
    for (int i = 0; i < c.piezas; ++i) {
      qb_logico r = lc_fwrite(f, trozo.data(), static_cast<uint32_t>(trozo.size()));
      bool debe = std::string(c.operacion) != "write" || i + 1 < static_cast<int>(c.n);
      EXPECT_EQ(r, debe ? 1 : 0) << "pieza " << i;
      fallo_visto = fallo_visto || r == 0;
    }
    EXPECT_EQ(lc_hay_error(f), fallo_visto ? 1 : 0);
    EXPECT_EQ(lc_fclose(f), 0);
    EXPECT_EQ(prueba::lee_fichero(p), "viejo");
    EXPECT_EQ(prueba::ficheros_en(dir), std::vector<std::string>{"d.bin"});
    auto vistos = informes.informes();
    ASSERT_EQ(vistos.size(), 1u);
    EXPECT_EQ(vistos[0].ubicacion, kUbicacion);
    EXPECT_EQ(vistos[0].linea, 77);
    EXPECT_NE(vistos[0].expresion.find("\"" + en_informe(p) + "\""), std::string::npos)
        << vistos[0].expresion;
    EXPECT_NE(vistos[0].expresion.find(c.paso), std::string::npos) << vistos[0].expresion;
    quibio_falla_en(c.operacion, 0);
  }
  // With the faults spent, the same writes succeed.
  ASSERT_TRUE(graba(p, QB_W("w+b"), trozo + trozo, trozo.size()));
  EXPECT_EQ(prueba::lee_fichero(p), trozo + trozo);
}

TEST(QuibioFicheros, LoQueNoSePuedeAbrirSeInforma) {
  fs::path dir = carpeta("no_se_abre");
  fs::create_directories(dir / "sub");
  const struct {
    fs::path nombre;
    const qb_wchar *modo;
  } casos[] = {
      {dir / "no_existe.bin", QB_W("rb")},
      {dir / "no_existe.txt", QB_W("rt")},
      {dir / "sub", QB_W("rb")},
      {dir / "sub", QB_W("w+b")},
      {dir / "falta" / "x.bin", QB_W("w+b")},
      {fs::path(), QB_W("rb")},
      {fs::path(), QB_W("w+t")},
  };
  const uint32_t abiertos = lc_num_ficheros_abiertos();
  int linea = 1000;
  for (const auto &c : casos) {
    SCOPED_TRACE(en_informe(c.nombre));
    prueba::CapturaInformes informes;
    EXPECT_EQ(abre(c.nombre, c.modo, ++linea), nullptr);
    auto vistos = informes.informes();
    ASSERT_EQ(vistos.size(), 1u);
    EXPECT_EQ(vistos[0].ubicacion, kUbicacion);
    EXPECT_EQ(vistos[0].linea, linea);
    EXPECT_EQ(vistos[0].expresion.rfind("no se puede abrir \"" + en_informe(c.nombre) + "\" (", 0),
              0u)
        << vistos[0].expresion;
    EXPECT_EQ(lc_num_ficheros_abiertos(), abiertos);
  }
  EXPECT_EQ(prueba::ficheros_en(dir), std::vector<std::string>{"sub"});
}

#if !defined(_WIN32)
// A Linux name is the UTF-8 form of the wide name: a name without one (a
// lone surrogate) or with U+FFFD (what is left of narrow bytes that were
// not UTF-8) is refused with a report, never opened under another name.
TEST(QuibioFicheros, NombreSinFormaUtf8SeRehusa) {
  fs::path dir = carpeta("sin_utf8");
  const std::u16string nombres[] = {
      std::u16string(u"a\xD800.bin", 6),
      std::u16string(u"\xDC00", 1),
      std::u16string(u"\xDE00\xD83D.bin", 6),
      u"x\uFFFD.bin",
  };
  for (const std::u16string &n : nombres) {
    const std::u16string ruta = ancho(dir) + u"/" + n;
    for (const qb_wchar *m : {QB_W("w+b"), QB_W("rb")}) {
      prueba::CapturaInformes informes;
      EXPECT_EQ(f_lc_fopen_u(prueba::wc(ruta), m, kUbicacion, 9), nullptr);
      ASSERT_EQ(informes.cuantos(), 1u);
      EXPECT_EQ(informes.informes()[0].linea, 9);
      EXPECT_NE(informes.informes()[0].expresion.find("el nombre lleva"), std::string::npos)
          << informes.informes()[0].expresion;
    }
  }
  EXPECT_TRUE(prueba::ficheros_en(dir).empty());
}
#endif

TEST(QuibioFicheros, ModosYNombresNoValidos) {
  fs::path dir = carpeta("modos");
  std::u16string nombre = ancho(dir / "m.bin");
  const qb_wchar *modos[] = {QB_W("r"), QB_W("w"),  QB_W("wb"), QB_W("w+"),  QB_W("rb+"),
                             QB_W("a"), QB_W("RB"), QB_W(""),   QB_W("rbx"), QB_W("w+bt")};
  for (const qb_wchar *m : modos) {
    SCOPED_TRACE(prueba::utf8(prueba::de_wc(m)));
    prueba::CapturaInformes informes;
    EXPECT_EQ(f_lc_fopen_u(prueba::wc(nombre), m, kUbicacion, 5), nullptr);
    ASSERT_EQ(informes.cuantos(), 1u);
    EXPECT_EQ(informes.informes()[0].ubicacion, kUbicacion);
    EXPECT_EQ(informes.informes()[0].linea, 5);
    EXPECT_NE(informes.informes()[0].expresion.find("no valido"), std::string::npos);
  }
  prueba::CapturaInformes informes;
  EXPECT_EQ(f_lc_fopen_u(nullptr, QB_W("rb"), kUbicacion, 6), nullptr);
  EXPECT_EQ(f_lc_fopen_u(prueba::wc(nombre), nullptr, kUbicacion, 7), nullptr);
  ASSERT_EQ(informes.cuantos(), 2u);
  EXPECT_EQ(informes.informes()[0].expresion, "(nombre) != NULL");
  EXPECT_EQ(informes.informes()[0].linea, 6);
  EXPECT_EQ(informes.informes()[1].expresion, "(modo) != NULL");
  EXPECT_EQ(informes.informes()[1].linea, 7);
  EXPECT_TRUE(prueba::ficheros_en(dir).empty());
}

TEST(QuibioFicheros, CierreAlFinal) {
  fs::path dir = carpeta("al_final");
  const fs::path p = dir / "d.txt";
  prueba::escribe_fichero(p, "0123456789");
  const struct {
    const qb_wchar *modo;
    uint32_t leer;
    qb_logico resultado;
    const char *informe;
  } casos[] = {
      {QB_W("rb"), 4, 0, "quedan 6 bytes sin leer en \""},
      {QB_W("rb"), 0, 0, "quedan 10 bytes sin leer en \""},
      {QB_W("rt"), 9, 0, "quedan 1 bytes sin leer en \""},
      {QB_W("rb"), 10, 1, nullptr},  // all read, the end not yet seen
      {QB_W("rt"), 20, 1, nullptr},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.leer);
    prueba::CapturaInformes informes;
    const uint32_t abiertos = lc_num_ficheros_abiertos();
    lc_fichero *f = abre(p, c.modo, 31);
    ASSERT_NE(f, nullptr);
    char b[32];
    lc_fread(f, b, c.leer);
    EXPECT_EQ(lc_fclose_al_final(f), c.resultado);
    EXPECT_EQ(lc_num_ficheros_abiertos(), abiertos);
    if (c.informe == nullptr) {
      EXPECT_EQ(informes.cuantos(), 0u);
    } else {
      ASSERT_EQ(informes.cuantos(), 1u);
      // Offsets count from the file's first byte: here, the bytes read.
      EXPECT_EQ(informes.informes()[0].expresion,
                c.informe + en_informe(p) + "\", desde el byte " + std::to_string(c.leer));
      EXPECT_EQ(informes.informes()[0].ubicacion, kUbicacion);
      EXPECT_EQ(informes.informes()[0].linea, 31);
    }
  }
  // The plain closing does not mind unread bytes.
  lc_fichero *f = abre(p, QB_W("rb"));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(lc_fclose(f), 1);
}

TEST(QuibioFicheros, CuentaDeAbiertos) {
  fs::path dir = carpeta("abiertos");
  prueba::escribe_fichero(dir / "a.bin", "a");
  const uint32_t antes = lc_num_ficheros_abiertos();
  lc_fichero *a = abre(dir / "a.bin", QB_W("rb"));
  lc_fichero *b = abre(dir / "b.bin", QB_W("w+b"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(lc_num_ficheros_abiertos(), antes + 2);
  {
    prueba::CapturaInformes informes;
    EXPECT_EQ(abre(dir / "c.bin", QB_W("rb")), nullptr);
  }
  EXPECT_EQ(lc_num_ficheros_abiertos(), antes + 2);
  EXPECT_EQ(lc_fclose(a), 1);
  EXPECT_EQ(lc_fclose_al_final(b), 1);
  EXPECT_EQ(lc_num_ficheros_abiertos(), antes);
}

TEST(QuibioFicheros, ManejadoresNulosYMalUso) {
  fs::path dir = carpeta("mal_uso");
  prueba::escribe_fichero(dir / "l.bin", "lectura");
  prueba::escribe_fichero(dir / "e.bin", "viejo");
  lc_fichero *l = abre(dir / "l.bin", QB_W("rb"));
  lc_fichero *e = abre(dir / "e.bin", QB_W("w+b"));
  ASSERT_NE(l, nullptr);
  ASSERT_NE(e, nullptr);
  char b[8];
  const struct {
    const char *expresion;
    std::function<long long()> llamada;
  } casos[] = {
      {"(fichero) != NULL", [] { return lc_fclose(nullptr); }},
      {"(fichero) != NULL", [] { return lc_fclose_al_final(nullptr); }},
      {"(fichero) != NULL", [&] { return lc_fread(nullptr, b, 1); }},
      {"(fichero) != NULL", [] { return lc_fwrite(nullptr, "x", 1); }},
      {"(fichero) != NULL", [] { return lc_es_lectura(nullptr); }},
      {"(fichero) != NULL", [] { return static_cast<long long>(lc_bytes_restantes(nullptr)); }},
      {"(fichero) != NULL", [] { return lc_hay_error(nullptr); }},
      {"(fichero) != NULL", [] { return (lc_marca_fallo(nullptr), 0); }},
      {"lc_es_lectura(fichero)", [&] { return lc_fread(e, b, 1); }},
      {"!lc_es_lectura(fichero)", [&] { return lc_fwrite(l, "x", 1); }},
      {"(destino) != NULL", [&] { return lc_fread(l, nullptr, 3); }},
      {"(origen) != NULL", [&] { return lc_fwrite(e, nullptr, 3); }},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.expresion);
    prueba::CapturaInformes informes;
    EXPECT_EQ(c.llamada(), 0);
    ASSERT_EQ(informes.cuantos(), 1u);
    EXPECT_EQ(informes.informes()[0].expresion, c.expresion);
    EXPECT_EQ(informes.informes()[0].ubicacion, "quibio");
  }
  // The read file is still whole; the written one lost bytes, so it
  // keeps the old file.
  EXPECT_EQ(lc_fread(l, b, 8), 7u);
  EXPECT_EQ(lc_hay_error(e), 1);
  prueba::CapturaInformes informes;
  EXPECT_EQ(lc_fclose(e), 0);
  EXPECT_EQ(prueba::lee_fichero(dir / "e.bin"), "viejo");
  lc_marca_fallo(l);  // a read marked failed closes with 0
  EXPECT_EQ(lc_fclose(l), 0);
  EXPECT_EQ(informes.cuantos(), 0u);
  EXPECT_EQ(prueba::ficheros_en(dir), (std::vector<std::string>{"e.bin", "l.bin"}));
}

}  // namespace
