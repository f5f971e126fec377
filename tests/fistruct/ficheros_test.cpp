// ficheros_test.cpp - the eight record-file exports over the real
// siblings: records round-trip by narrow and wide names in both encodings,
// the editable text is the documented one and reads back after edits, the
// closing, the report contexts, null callbacks, missing and bad files, and
// a failed write that leaves the old file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "ambix.h"
#include "qbassert.h"
#include "quibdir.h"
#include "quibstr.h"
#include "registro_prueba.h"
#include "soporte.h"
#include "zundra.h"

namespace prueba {
namespace {

constexpr char kFistruct[] = "fistruct (ZUNDRA.DLL)";

// A narrow name of the platform's narrow encoding for "datos_ñ" + ext
// (the ANSI code page 1252 under wine, UTF-8 on Linux).
#if defined(_WIN32)
constexpr char kEnieEstrecha[] = "\xf1";
#else
constexpr char kEnieEstrecha[] = "\xc3\xb1";
#endif
std::string nombre_no_ascii(const std::string &ext) {
  return "datos_" + std::string(kEnieEstrecha) + ext;
}

// One encoding's pair of exports, by narrow or wide name.
struct Forma {
  const char *que;
  bool texto;
  bool ancho;
  void graba(Registro &r, const std::string &nombre, fistruct_func_graba f = graba_registro) const {
    std::u16string w = u16(nombre);
    if (texto) {
      ancho ? fistruct_u_nousar_graba_texto_editable(&r, wc(w), f)
            : fistruct_nousar_graba_texto_editable(&r, nombre.c_str(), f);
    } else {
      ancho ? fistruct_nousar_graba_u(&r, wc(w), f) : fistruct_nousar_graba(&r, nombre.c_str(), f);
    }
  }
  void *lee(const std::string &nombre, fistruct_func_lee f = lee_registro,
            qb_logico cerrar_al_final = CIERTO) const {
    std::u16string w = u16(nombre);
    if (texto) {
      return ancho ? fistruct_u_nousar_lee_texto_editable(wc(w), f)
                   : fistruct_nousar_lee_texto_editable(nombre.c_str(), f);
    }
    return ancho ? fistruct_nousar_lee_u(wc(w), cerrar_al_final, f)
                 : fistruct_nousar_lee(nombre.c_str(), cerrar_al_final, f);
  }
};

const Forma kFormas[] = {
    {"binario, nombre estrecho", false, false},
    {"binario, nombre ancho", false, true},
    {"texto, nombre estrecho", true, false},
    {"texto, nombre ancho", true, true},
};

// The narrow twin's name as the wide twin would give it, on this
// platform (u16 reads UTF-8; on Windows the narrow name is code page 1252).
#if defined(_WIN32)
std::string como_utf8(const std::string &nombre) {
  std::string r;
  for (unsigned char ch : nombre) {
    if (ch < 0x80) {
      r += static_cast<char>(ch);
    } else {
      r += static_cast<char>(0xC0 | (ch >> 6));
      r += static_cast<char>(0x80 | (ch & 0x3F));
    }
  }
  return r;
}
#else
std::string como_utf8(const std::string &nombre) {
  return nombre;
}
#endif

TEST(FistructFicheros, CadaFormaVaYVuelve) {
  for (const Forma &f : kFormas) {
    SCOPED_TRACE(f.que);
    const std::string ext = f.texto ? ".txt" : ".bin";
    // Wide names outside ASCII for the wide twins; the narrow twins get
    // the platform's narrow spelling of the same name.
    const std::string nombre = f.ancho ? "datos_\xc3\xb1\xe2\x82\xac" + ext : nombre_no_ascii(ext);
    Ejemplo e;
    CapturaInformes informes;
    Vivos antes = vivos();
    f.graba(e.r, nombre);
    EXPECT_EQ(describe(antes), describe(vivos()));
    Registro *r = static_cast<Registro *>(f.lee(nombre));
    ASSERT_NE(nullptr, r);
    espera_iguales(e.r, *r);
    delete r;
    EXPECT_EQ(describe(antes), describe(vivos()));
    EXPECT_EQ(0u, informes.cuantos())
        << (informes.cuantos() ? informes.informes()[0].expresion : "");
    if (!f.ancho) {
      // The wide twin opens the same file.
      Forma ancha = f;
      ancha.ancho = true;
      Registro *otro = static_cast<Registro *>(ancha.lee(como_utf8(nombre)));
      ASSERT_NE(nullptr, otro);
      espera_iguales(e.r, *otro);
      delete otro;
    }
  }
}

#if !defined(_WIN32)
// On Linux a narrow name that is not valid UTF-8 cannot reach its file
// through the wide form the narrow twins convert it to: each twin refuses
// it with a report and touches no file, neither the one the bytes name nor
// one named with U+FFFD in their place.
TEST(FistructFicheros, NombreEstrechoQueNoEsUtf8SeRehusa) {
  namespace fs = std::filesystem;
  const std::string carpeta = "fistruct_no_utf8";
  fs::remove_all(carpeta);
  fs::create_directory(carpeta);
  auto entradas = [&] {
    std::set<std::string> r;
    for (const auto &e : fs::directory_iterator(carpeta)) r.insert(e.path().filename().native());
    return r;
  };
  // Records in files whose names are the bytes FF FE: put there under an
  // ASCII name and renamed by the bytes.
  Ejemplo e;
  for (const Forma &f : kFormas) {
    if (!f.ancho) continue;
    const std::string ext = f.texto ? ".txt" : ".bin";
    f.graba(e.r, carpeta + "/ok" + ext);
    fs::rename(carpeta + "/ok" + ext, carpeta + "/\xff\xfe" + ext);
  }
  const std::set<std::string> antes = {"\xff\xfe.bin", "\xff\xfe.txt"};
  ASSERT_EQ(entradas(), antes);
  const std::string viejo = lee_fichero(carpeta + "/\xff\xfe.bin");

  for (const Forma &f : kFormas) {
    if (f.ancho) continue;
    SCOPED_TRACE(f.que);
    const std::string ext = f.texto ? ".txt" : ".bin";
    for (const std::string nombre : {"\xff", "\xff\xfe", "a\xe9"}) {
      const std::string ruta = carpeta + "/" + nombre + ext;
      CapturaInformes informes;
      Vivos vivos_antes = vivos();
      f.graba(e.r, ruta);
      EXPECT_EQ(nullptr, f.lee(ruta));
      EXPECT_EQ(describe(vivos_antes), describe(vivos()));
      ASSERT_GE(informes.cuantos(), 2u);
      for (const Informe &i : informes.informes()) {
        EXPECT_NE(std::string::npos, i.expresion.find("U+FFFD")) << i.expresion;
      }
      EXPECT_EQ(entradas(), antes) << nombre;
    }
  }
  EXPECT_EQ(lee_fichero(carpeta + "/\xff\xfe.bin"), viejo);
  // The same name in valid UTF-8 is written and read as ever.
  const Forma &estrecha = kFormas[0];
  estrecha.graba(e.r, carpeta + "/\xc3\xbf.bin");
  Registro *r = static_cast<Registro *>(estrecha.lee(carpeta + "/\xc3\xbf.bin"));
  ASSERT_NE(nullptr, r);
  espera_iguales(e.r, *r);
  delete r;
  EXPECT_EQ(entradas().count("\xc3\xbf.bin"), 1u);
  fs::remove_all(carpeta);
}
#endif

TEST(FistructFicheros, ElTextoEsElDocumentadoYSeEditaAMano) {
  Ejemplo e;
  fistruct_nousar_graba_texto_editable(&e.r, "datos.txt", graba_registro);
  EXPECT_EQ(kTextoEjemplo, lee_fichero("datos.txt"));
  // A person changes a value, adds blanks and a comment.
  std::string t = lee_fichero("datos.txt");
  t.replace(t.find("i32 = 123456"), 12, "   i32   =   -42  ");
  t = "# editado a mano\n\n" + t;
  escribe_fichero("datos.txt", t);
  CapturaInformes informes;
  Registro *r =
      static_cast<Registro *>(fistruct_nousar_lee_texto_editable("datos.txt", lee_registro));
  ASSERT_NE(nullptr, r);
  e.r.i32 = -42;
  espera_iguales(e.r, *r);
  delete r;
  EXPECT_EQ(0u, informes.cuantos());
}

// Only exactly 1 closes at the end: that closing reports the bytes left
// after the record (with the caller's location, as f_lc_fopen_u got it).
TEST(FistructFicheros, CerrarAlFinalSoloConUno) {
  Ejemplo e;
  fistruct_nousar_graba(&e.r, "fistruct_cola.bin", graba_registro);
  escribe_fichero("fistruct_cola.bin", lee_fichero("fistruct_cola.bin") + "cola");
  for (qb_logico cerrar : {1, 0, 2, -1}) {
    for (bool ancho : {false, true}) {
      SCOPED_TRACE(cerrar);
      CapturaInformes informes;
      Vivos antes = vivos();
      Registro *r = static_cast<Registro *>(
          kFormas[ancho ? 1 : 0].lee("fistruct_cola.bin", lee_registro, cerrar));
      ASSERT_NE(nullptr, r);
      espera_iguales(e.r, *r);
      delete r;
      if (cerrar == 1) {
        ASSERT_EQ(1u, informes.cuantos());
        EXPECT_EQ(kFistruct, informes.informes()[0].ubicacion);
        EXPECT_GT(informes.informes()[0].linea, 0);
      } else {
        EXPECT_EQ(0u, informes.cuantos());
      }
      EXPECT_EQ(describe(antes), describe(vivos()));
    }
  }
}

// What the callback returns comes back untouched, null included.
void *devuelve_nulo(quibsave *) {
  return nullptr;
}
int registro_propio;
void *devuelve_propio(quibsave *) {
  return &registro_propio;
}

TEST(FistructFicheros, DevuelveLoQueDaLaLlamada) {
  Ejemplo e;
  for (const Forma &f : kFormas) {
    SCOPED_TRACE(f.que);
    const std::string nombre = f.texto ? "fistruct_devuelve.txt" : "fistruct_devuelve.bin";
    f.graba(e.r, nombre);
    Vivos antes = vivos();
    EXPECT_EQ(nullptr, f.lee(nombre, devuelve_nulo, 0));
    EXPECT_EQ(&registro_propio, f.lee(nombre, devuelve_propio, 0));
    EXPECT_EQ(describe(antes), describe(vivos()));
  }
}

// The report contexts seen from inside each callback.
std::string contextos_vistos;
void *lee_viendo_contextos(quibsave *) {
  contextos_vistos = toma(ambix_describe_contextos());
  return nullptr;
}
void graba_viendo_contextos(void *estructura, quibsave *c) {
  contextos_vistos = toma(ambix_describe_contextos());
  graba_registro(estructura, c);
}

TEST(FistructFicheros, ContextoDeInformesDelTextoEditable) {
  Ejemplo e;
  for (const Forma &f : kFormas) {
    SCOPED_TRACE(f.que);
    const std::string nombre = "datos.txt";
    contextos_vistos = "(no llamada)";
    f.graba(e.r, nombre, graba_viendo_contextos);
    EXPECT_EQ(f.texto ? "Grabando fichero datos.txt" : "", contextos_vistos);
    EXPECT_EQ(0u, ambix_num_contextos());
    contextos_vistos = "(no llamada)";
    f.lee(nombre, lee_viendo_contextos);
    EXPECT_EQ(f.texto ? "Leyendo fichero datos.txt" : "", contextos_vistos);
    EXPECT_EQ(0u, ambix_num_contextos());
  }
  // A report made while reading editable text names the file.
  escribe_fichero("datos.txt", "i8 = mal\n");
  CapturaInformes informes;
  delete static_cast<Registro *>(fistruct_nousar_lee_texto_editable("datos.txt", lee_registro));
  ASSERT_EQ(1u, informes.cuantos());
  EXPECT_EQ("Leyendo fichero datos.txt", informes.informes()[0].contextos);
}

TEST(FistructFicheros, LlamadaNulaSeInformaYNoSeLlama) {
  Ejemplo e;
  for (const Forma &f : kFormas) {
    SCOPED_TRACE(f.que);
    const std::string nombre = f.texto ? "fistruct_nula.txt" : "fistruct_nula.bin";
    f.graba(e.r, nombre);
    const std::string antes_fichero = lee_fichero(nombre);
    CapturaInformes informes;
    Vivos antes = vivos();
    // One fault, one report: the closing at the end (the only closing of
    // the editable text) adds none for the record left unread, and
    // neither does the plain closing.
    for (qb_logico cerrar_al_final : {CIERTO, FALSO}) {
      EXPECT_EQ(nullptr, f.lee(nombre, nullptr, cerrar_al_final));
      ASSERT_EQ(std::vector<std::string>{"(func_lee) != NULL"}, informes.expresiones());
      EXPECT_EQ(kFistruct, informes.informes()[0].ubicacion);
      informes.limpia();
    }
    f.graba(e.r, nombre, nullptr);
    ASSERT_EQ(std::vector<std::string>{"(func_graba) != NULL"}, informes.expresiones());
    EXPECT_EQ(kFistruct, informes.informes()[0].ubicacion);
    EXPECT_EQ(antes_fichero, lee_fichero(nombre));  // untouched
    EXPECT_EQ(describe(antes), describe(vivos()));
    EXPECT_EQ(0u, ambix_num_contextos());
  }
}

int llamadas;
void *cuenta_llamadas(quibsave *) {
  ++llamadas;
  return nullptr;
}

TEST(FistructFicheros, FicheroQueFaltaSeInformaConLaUbicacion) {
  std::remove("fistruct_no_existe.bin");
  for (const Forma &f : kFormas) {
    SCOPED_TRACE(f.que);
    CapturaInformes informes;
    Vivos antes = vivos();
    llamadas = 0;
    EXPECT_EQ(nullptr, f.lee("fistruct_no_existe.bin", cuenta_llamadas));
    EXPECT_EQ(0, llamadas);
    ASSERT_EQ(1u, informes.cuantos());
    EXPECT_EQ(kFistruct, informes.informes()[0].ubicacion);
    EXPECT_GT(informes.informes()[0].linea, 0);
    EXPECT_NE(std::string::npos, informes.informes()[0].expresion.find("fistruct_no_existe.bin"));
    EXPECT_EQ(describe(antes), describe(vivos()));
  }
}

// A read callback that keeps what it read and whether the context was in
// error; the record comes back incomplete, as the callback decides.
bool visto_en_error;
void *lee_y_mira_error(quibsave *c) {
  void *r = lee_registro(c);
  visto_en_error = quibsave_en_error(c) != 0;
  return r;
}

TEST(FistructFicheros, FicherosMalosNoRompenNada) {
  Ejemplo e;
  fichmem *fm = escribe(e.r);
  const std::string bueno = contenido(fm);
  fichmem_destruye(&fm);
  std::string bit = bueno, version = bueno, tipo = bueno, enorme = bueno, magia = bueno;
  bit[30] ^= 4;
  version[4] = 9;
  magia[1] = 'X';
  tipo[16] = 3;  // the first field's kind, with a checksum that holds
  uint32_t crc = quibio_crc32(0, tipo.data(), 12);
  crc = quibio_crc32(crc, tipo.data() + 16, static_cast<uint32_t>(tipo.size() - 16));
  for (int i = 0; i < 4; ++i) tipo[12 + i] = static_cast<char>(crc >> (8 * i));
  enorme[8] = enorme[9] = enorme[10] = enorme[11] = '\xff';
  struct Caso {
    const char *que;
    bool texto;
    std::string bytes;
  } casos[] = {
      {"cortado", false, bueno.substr(0, bueno.size() / 2)},
      {"vacio", false, ""},
      {"bit cambiado", false, bit},
      {"otra magia", false, magia},
      {"otra version", false, version},
      {"otro tipo", false, tipo},
      {"longitud enorme", false, enorme},
      {"texto malo", true, "i8 = -8\ni16 = muchos\n"},
      {"texto cortado", true, std::string(kTextoEjemplo).substr(0, 40)},
      {"texto con otro campo", true, "i8 = 1\notro = 2\n"},
      {"binario como texto", true, bueno},
  };
  for (const Caso &k : casos) {
    SCOPED_TRACE(k.que);
    const std::string nombre = k.texto ? "fistruct_malo.txt" : "fistruct_malo.bin";
    escribe_fichero(nombre, k.bytes);
    CapturaInformes informes;
    Vivos antes = vivos();
    visto_en_error = false;
    Registro *r = static_cast<Registro *>(kFormas[k.texto ? 2 : 0].lee(nombre, lee_y_mira_error));
    ASSERT_NE(nullptr, r);
    EXPECT_TRUE(visto_en_error);
    EXPECT_EQ(nullptr, r->enteros);
    delete r;
    ASSERT_EQ(1u, informes.cuantos());
    EXPECT_EQ("fundix", informes.informes()[0].ubicacion);
    EXPECT_EQ(describe(antes), describe(vivos()));
  }
}

// A callback that fails part-way: the old file stays whole.
void graba_a_medias(void *estructura, quibsave *c) {
  Registro &r = *static_cast<Registro *>(estructura);
  quibsave_int8(c, "i8", &r.i8);
  quibsave_marca_error(c, "el registro no esta completo");
}

TEST(FistructFicheros, UnaGrabacionFallidaDejaElFicheroViejo) {
  Ejemplo e;
  for (const Forma &f : kFormas) {
    SCOPED_TRACE(f.que);
    const std::string nombre = f.texto ? "fistruct_viejo.txt" : "fistruct_viejo.bin";
    f.graba(e.r, nombre);
    const std::string viejo = lee_fichero(nombre);
    CapturaInformes informes;
    Vivos antes = vivos();
    Registro otro;
    otro.i8 = 99;
    f.graba(otro, nombre, graba_a_medias);
    EXPECT_EQ(viejo, lee_fichero(nombre));
    EXPECT_LE(1u, informes.cuantos());
    EXPECT_EQ(describe(antes), describe(vivos()));
  }
}

// The recipe of docs/registros.md: a write reports every failure, so the
// process's report count moves exactly when a write failed; a missing
// file is told apart quietly by its date.
TEST(FistructFicheros, LaCuentaDeInformesDiceSiUnaGrabacionFallo) {
  Ejemplo e;
  struct Caso {
    const char *que;
    const char *nombre;
    fistruct_func_graba graba;
    bool falla;
  };
  const Caso casos[] = {
      {"bien", "fistruct_cuenta.dat", graba_registro, false},
      {"carpeta que falta", "fistruct_no_hay_carpeta/x.dat", graba_registro, true},
      {"registro marcado con error", "fistruct_cuenta.dat", graba_a_medias, true},
  };
  for (const Forma &f : kFormas) {
    for (const Caso &c : casos) {
      SCOPED_TRACE(std::string(f.que) + ", " + c.que);
      CapturaInformes informes;
      uint32_t antes = qbassert_num_errores();
      f.graba(e.r, c.nombre, c.graba);
      EXPECT_EQ(c.falla, qbassert_num_errores() != antes);
      EXPECT_EQ(c.falla, informes.cuantos() > 0);
    }
  }
  std::remove("fistruct_cuenta_falta.dat");
  CapturaInformes informes;
  EXPECT_EQ(0, timefich_fecha_de_fichero("fistruct_cuenta_falta.dat"));
  EXPECT_GT(timefich_fecha_de_fichero("fistruct_cuenta.dat"), 0);
  EXPECT_EQ(0u, informes.cuantos());
}

}  // namespace
}  // namespace prueba
