// concurrencia_test.cpp - every family called from many threads at once,
// each thread with its own handles (writers, lists, files, memory files,
// connections), gives what one thread alone gives.
//
// Each job below exercises one family and returns a digest of all it
// produced (texts written, strings built, files left, records read back).
// Every job's result depends only on the thread's number, so the results
// of one thread running alone are the reference; then all threads run all
// jobs for several rounds, in rotating order so that different families
// overlap, and every result is compared with its reference.  Built with
// ThreadSanitizer (the "tsan" preset), the same run also proves that no
// two calls race on shared data.  Report contexts are per thread: a
// report made inside one thread's editable-text read names that thread's
// file only.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ambix.h"
#include "anchox.h"
#include "fundix2.h"
#include "qbassert.h"
#include "quibdir.h"
#include "quibstr.h"
#include "quibtxt.h"
#include "red_prueba.h"
#include "registro_prueba.h"
#include "soporte.h"
#include "tablix.h"
#include "wideox.h"
#include "zundra.h"

namespace prueba {
namespace {

constexpr int kHilos = 8;
constexpr int kRondas = 6;

std::string nombre_de(const char *que, int hilo, const char *ext) {
  return std::string("concurrencia_") + que + "_" + std::to_string(hilo) + "." + ext;
}

std::string escrito(const std::function<void(ctxt_escritor *)> &f) {
  return escribe_en_memoria(f);
}

// ---- the jobs -----------------------------------------------------------

std::string literales(int hilo) {
  std::string interior;
  for (int i = 0; i < 3 + hilo; ++i) interior += "trozo \"" + std::to_string(i) + "\"\\ ?\?= ";
  std::string q = "\"" + interior + "\"";
  std::string r =
      toma(utilgen_cadena_entrecomillada_para_generacion_codigo(q.c_str(), "  ", CIERTO));
  r += toma(utilgen_cadena_unicode_entrecomillada_para_generacion_codigo(q.c_str(), "\t", FALSO));
  std::string texto = "l\xc3\xadnea 1\nl\xc3\xadnea " + std::to_string(hilo) + "\n\xe2\x82\xac";
  r += toma(utilgen_dame_lineas_entrecomilladas_para_generacion_codigo(texto.c_str(), " ", CIERTO,
                                                                       CIERTO));
  r += toma(
      utilgen_dame_lineas_entrecomilladas_para_generacion_codigo(texto.c_str(), " ", FALSO, FALSO));
  return r;
}

std::string includes(int hilo) {
  ArrCADENA *l = utilgen_crea_includes_2("z.h", "m.i");
  for (int i = 0; i < 40; ++i) {
    std::string n = "f" + std::to_string((i * 7 + hilo) % 23);
    utilgen_anyade_include(l, n.c_str(), i % 2 ? "h" : "H");
  }
  utilgen_anyade_include(l, "m", "h");
  std::string base = "f" + std::to_string(hilo);
  std::string r =
      escrito([&](ctxt_escritor *h) { utilgen_escribe_includes2(l, base.c_str(), "h", h); });
  r += escrito([&](ctxt_escritor *h) { utilgen_escribe_includes(l, "m", h); });
  arr_DestruyeCADENA(&l);
  return r;
}

std::string directivas(int hilo) {
  std::u16string version = u16("versi\xc3\xb3n " + std::to_string(hilo));
  return escrito([&](ctxt_escritor *h) {
    utilgen_escribe_separacion_funciones(h);
    utilgen_escribe_include(h, "stdio.h");
    utilgen_escribe_include_con_ext(h, "modulo", "h");
    utilgen_escribe_pragma_version_u(h, wc(version));
    utilgen_escribe_pragma_acceso_fichero(h, "datos.bin", static_cast<uint32_t>(hilo));
    utilgen_escribe_pragma_acceso_linea_fichero_u(h, nullptr, 1, static_cast<uint32_t>(hilo));
    utilgen_escribe_pragma_message_u(h, wc(version));
    utilgen_escribe_error_u(h, wc(version));
    utilgen_escribe_macro_dll(h, "proyecto");
    ctxt_escr_string(utilgen_texto_implementar_tarsemo(), h);
    ctxt_escr_string(utilgen_es_texto_implementar_tarsemo("Implementar!!!!") == CIERTO ? "1" : "0",
                     h);
    ctxt_escr_string(subred_nombre_unidad(0), h);
  });
}

std::string nombres(int hilo) {
  std::string ruta =
      "c:\\obras\\planos" + std::to_string(hilo) + "\\errores" + std::to_string(hilo) + ".msg";
  std::string r = toma(utilgen_proyecto_de_path(ruta.c_str()));
  r += toma(utilgen_nombre_macro_compilacion_proyecto(r.c_str()));
  r += toma(utilgen_id_fichero_mensajes(ruta.c_str()));
  r += nomsfich_nombre_base_fichero(ruta.c_str());  // a per-thread buffer
  r += nomsfich_extension_fichero(ruta.c_str());
  r += toma(cdir_ruta_acceso_directorio_fichero(ruta.c_str()));
  r += toma(cdir_makepath("c", "obras", "x", std::to_string(hilo).c_str()));
  r += escrito([&](ctxt_escritor *h) {
    utilgen_escribe_macro_dll_de_path_generado(h, ruta.c_str());
    utilgen_escribe_define_unsigned_long(h, "VALOR", static_cast<uint32_t>(hilo));
    utilgen_escribe_define_macro_mayusculas(h, "macro");
    utilgen_escribe_uso_macro_recurso_mayusculas(h, "recurso");
    utilgen_escribe_msglocal_original(h, 7);
    utilgen_escribe_msg_original(h, 7, static_cast<uint32_t>(hilo));
  });
  return r;
}

std::string selectores(int hilo) {
  auto b = [&](int bit) { return static_cast<qb_logico>((hilo >> (bit % 3)) & 1); };
  std::string r = utilgen_indentacion_parametros_funciones();
  r += toma(utilgen_cadena_todos_datos_funcion_selecgen(
      b(0), b(1), b(2), b(3), b(4), b(5), b(6), b(7), b(8), b(9), b(10), b(11), CIERTO, b(1)));
  r += toma(utilgen_cadena_datos_funcion_selecgen(CIERTO, b(0), b(1), b(2), FALSO, CIERTO, b(0),
                                                  b(1), b(2), CIERTO, FALSO));
  r += toma(utilgen_linea_parametro_selecgen("int", "n", b(0)));
  return r;
}

std::string puntos(int hilo) {
  ArrPunto2D *a = arr_CreaPunto2D(0);
  for (int i = 0; i <= hilo; ++i) arr_AppendPunto2D(a, i / 3.0, -i * 1e10);
  std::string r = escrito([&](ctxt_escritor *h) {
    apt2dgen_escribe_definicion_c(h, "crea_puntos", static_cast<qb_logico>(hilo & 1), a);
  });
  arr_DestruyePunto2D(&a);
  return r;
}

std::string reglas(int hilo) {
  static const char *const kExt[] = {"tsg", "plg", "07g", "msg", "mtg", "MQG", "12G", "auag"};
  std::string r;
  for (const char *e : kExt) {
    qb_logico servidor = CIERTO;
    r += std::to_string(exttradu_es_ext_fichs_textos_sin_pto_traduccion(e));
    r += std::to_string(exttradu_es_ext_fichero_de_textos_porextge(e));
    r += std::to_string(exttradu_es_ext_fichero_de_textos_con_traducci_porextge(e));
    r += std::to_string(exttradu_es_ext_fichero_de_textos_trgenera(e, &servidor));
    r += std::to_string(servidor);
    r += std::to_string(exttradu_es_ext_fichero_de_textos_con_traducci_trgenera(e));
  }
  static const char *const kFicheros[] = {"xy.mtc", "ab.mqg", "p.plc", "m.plg", "efi.dxi", "q.dxi"};
  for (const char *f : kFicheros) {
    std::string nombre = std::to_string(hilo) + f;
    r += toma(genpath_proyecto_fichero_generado(nombre.c_str())) + ";";
  }
  return r;
}

std::string fechas(int hilo) {
  int32_t f = 700000000 + hilo * 1001;
  std::string r =
      std::to_string(fechagen_fecha_de_fichero_generado(f, static_cast<uint16_t>(hilo)));
  r += " " + std::to_string(fechagen_fecha_de_fichero_traducido(f, -1));
  r += " " + std::to_string(fechagen_fecha_de_fichero_traducido(f, f + 3));
  r += " " + std::to_string(timefich_time_t_de_fecha(f));
  r += " " + std::to_string(timefich_fecha_de_time_t(timefich_time_t_de_fecha(f) + 1));
  // A file of the thread's own, stamped and read back.
  std::string nombre = nombre_de("fecha", hilo, "txt");
  escribe_fichero(nombre, "x");
  r += " " + std::to_string(timefich_pon_fecha_de_fichero(nombre.c_str(), f));
  r += " " + std::to_string(timefich_fecha_de_fichero(nombre.c_str()));
  return r;
}

std::string conversiones(int hilo) {
  std::string texto = "ni\xc3\xb1o \xf0\x9f\x98\x80 " + std::to_string(hilo) + " \xff";
  qb_wchar *w = utunicode_ANSI_a_UNICODE(texto.c_str());
  std::string r = utf8(de_wc(w));
  r += toma(unicode_a_salida_ANSI_tratando_error(w));
  char corto[6];
  r += std::to_string(anchox_copia_ansi(w, corto, sizeof corto)) + corto;
  widestr_nousar_destruye(&w, "prueba", __LINE__);
  return r;
}

std::string escritores(int hilo) {
  std::string nombre = nombre_de("texto", hilo, "txt");
  ctxt_escritor *f = ctxt_crea_en_fichero(nombre.c_str(), static_cast<qb_logico>(hilo & 1));
  for (int i = 0; i < 2000; ++i) {
    ctxt_escr_string_sin_salto_de_linea("linea ", f);
    ctxt_escr_string(std::to_string(i * hilo).c_str(), f);
  }
  ctxt_escr_fin_linea(f);
  std::string r = std::to_string(ctxt_cierra(&f));
  r += lee_fichero(nombre);
  std::remove(nombre.c_str());
  r += escrito([&](ctxt_escritor *h) {
    ctxt_escr_string_sin_salto_de_linea("abierta", h);
    ctxt_escr_fin_linea(h);
    ctxt_escr_fin_linea(h);
  });
  return r;
}

std::string cadenas(int hilo) {
  char *s = cad_copia_cadena("");
  for (int i = 0; i < 500; ++i) cad_concatena(&s, std::to_string(i + hilo).c_str());
  std::string r = toma(s);
  r += toma(nousar_formatea("%s-%d-%g", "fmt", hilo, hilo / 7.0));
  qb_wchar *w = copiaforu_nousar_formatea(QB_W("%s %d %hs"), QB_W("ancho"), hilo, "\xc3\xa9");
  r += utf8(de_wc(w));
  widestr_nousar_destruye(&w, "prueba", __LINE__);
  char **trozos = nullptr;
  uint32_t n = quibstr_lista_de_subcadenas("a\nbb\n\nccc\n", "\n", &trozos);
  for (uint32_t i = 0; i < n; ++i) r += std::string("[") + trozos[i] + "]";
  quibstr_destruyeListaCadenas(n, &trozos);
  ArrCADENA *l = arr_CreaCADENA(0);
  for (int i = 0; i < 300; ++i) arr_AppendCADENA(l, std::to_string((i * 37 + hilo) % 101).c_str());
  arr_QSortCADENA(l, cad_cadenas_compara);
  for (uint32_t i = 0; i < arr_NumElemsCADENA(l); i += 17) r += arr_GetCADENA(l, i);
  arr_DestruyeCADENA(&l);
  return r;
}

// The thread's record: every field kind, values from the thread number.
struct RegistroDeHilo {
  Ejemplo e;
  std::string cadena;
  std::vector<double> reales;
  explicit RegistroDeHilo(int hilo) : cadena("registro del hilo " + std::to_string(hilo)) {
    for (int i = 0; i < 100 * (hilo + 1); ++i) reales.push_back(i * 0.1 + hilo);
    e.r.i32 = hilo;
    e.r.cadena = cadena.data();
    e.r.reales = reales.data();
    e.r.num_reales = static_cast<uint32_t>(reales.size());
  }
};

// A record read back, re-encoded: equal records give equal bytes.
std::string digerido(void *leido) {
  if (leido == nullptr) return "(nulo)";
  Registro *r = static_cast<Registro *>(leido);
  fichmem *fm = escribe(*r);
  std::string d = contenido(fm);
  fichmem_destruye(&fm);
  delete r;
  return d;
}

// The report a read callback makes inside an editable-text read: its line
// is the thread's number, so the test can check the context it names.
constexpr char kMarca[] = "marca del hilo";
thread_local int hilo_actual = -1;

void *lee_y_marca(quibsave *c) {
  error_interno(kMarca, "concurrencia", hilo_actual);
  return lee_registro(c);
}

std::string registros(int hilo) {
  hilo_actual = hilo;
  RegistroDeHilo d(hilo);
  std::string r;
  std::string bin = nombre_de("registro", hilo, "bin");
  fistruct_nousar_graba(&d.e.r, bin.c_str(), graba_registro);
  r += lee_fichero(bin);
  r += digerido(fistruct_nousar_lee(bin.c_str(), CIERTO, lee_registro));
  std::u16string bin_u = u16(bin);
  r += digerido(fistruct_nousar_lee_u(wc(bin_u), FALSO, lee_registro));

  std::string txt = nombre_de("registro", hilo, "txt");
  fistruct_nousar_graba_texto_editable(&d.e.r, txt.c_str(), graba_registro);
  r += lee_fichero(txt);
  r += digerido(fistruct_nousar_lee_texto_editable(txt.c_str(), lee_y_marca));
  std::u16string txt_u = u16(txt);
  fistruct_u_nousar_graba_texto_editable(&d.e.r, wc(txt_u), graba_registro);
  r += digerido(fistruct_u_nousar_lee_texto_editable(wc(txt_u), lee_registro));
  std::remove(bin.c_str());
  std::remove(txt.c_str());

  fichmem *fm = fistruct_nousar_graba_fichmem(&d.e.r, graba_registro);
  r += contenido(fm);
  r += digerido(fistruct_nousar_lee_fichmem(fm, lee_registro));
  fichmem_destruye(&fm);
  r += std::to_string(fistruct_nousar_son_iguales(&d.e.r, &d.e.r, graba_registro));
  r += std::to_string(fistruct_nousar_calcula_crc32(&d.e.r, graba_registro));

  Conexion k = conecta();
  // The frame (up to 7 KiB) leaves from a thread of its own: written here
  // before the read, it would need buffers larger than the smallest.
  std::thread emisor([&] { fistruct_nousar_graba_en_socket(&d.e.r, k.sb(), graba_registro); });
  r += digerido(fistruct_nousar_lee_de_socket(k.sa(), lee_registro));
  emisor.join();
  cierra_socket(k.a);
  cierra_socket(k.b);
  return r;
}

std::string contextos(int hilo) {
  std::string r;
  std::u16string fuera = u16("fuera " + std::to_string(hilo));
  std::string dentro = "dentro " + std::to_string(hilo);
  contexto_dentroDeContexto_u(wc(fuera));
  qbassert_dentroDeContexto(dentro.c_str());
  std::this_thread::yield();
  r += std::to_string(ambix_num_contextos()) + toma(ambix_describe_contextos());
  qbassert_fueraDeContexto(dentro.c_str());
  contexto_fueraDeContexto_u(wc(fuera));
  r += std::to_string(ambix_num_contextos());
  return r;
}

struct Trabajo {
  const char *nombre;
  std::string (*funcion)(int hilo);
};

const Trabajo kTrabajos[] = {
    {"literales", literales},   {"includes", includes},     {"directivas", directivas},
    {"nombres", nombres},       {"selectores", selectores}, {"puntos", puntos},
    {"reglas", reglas},         {"fechas", fechas},         {"conversiones", conversiones},
    {"escritores", escritores}, {"cadenas", cadenas},       {"registros", registros},
    {"contextos", contextos},
};
constexpr int kNumTrabajos = static_cast<int>(sizeof kTrabajos / sizeof kTrabajos[0]);

// The threads run first, so that the first call of every family (and
// with it, on Windows, zundra's first binding of each sibling function)
// happens on many threads at once.
TEST(Concurrencia, CadaFamiliaDaLoMismoEnMuchosHilos) {
  CapturaInformes informes;
  Vivos antes = vivos();

  // resultados[h][ronda][j]: what thread h gave for job j in that round.
  std::vector<std::vector<std::vector<std::string>>> resultados(
      kHilos,
      std::vector<std::vector<std::string>>(kRondas, std::vector<std::string>(kNumTrabajos)));
  std::atomic<int> listos{0};
  std::vector<std::thread> hilos;
  for (int h = 0; h < kHilos; ++h) {
    hilos.emplace_back([&, h] {
      // Start together, so that the first calls overlap too.
      ++listos;
      while (listos.load() < kHilos) std::this_thread::yield();
      for (int ronda = 0; ronda < kRondas; ++ronda) {
        for (int k = 0; k < kNumTrabajos; ++k) {
          int j = (k + h + ronda) % kNumTrabajos;
          resultados[h][ronda][j] = kTrabajos[j].funcion(h);
        }
      }
    });
  }
  for (std::thread &t : hilos) t.join();
  EXPECT_EQ(describe(antes), describe(vivos()));
  // Only the marks were reported, each naming its own thread's file.
  std::vector<Informe> recibidos = informes.informes();
  EXPECT_EQ(static_cast<size_t>(kHilos * kRondas), recibidos.size());
  for (const Informe &i : recibidos) {
    ASSERT_EQ(kMarca, i.expresion);
    EXPECT_EQ("Leyendo fichero " + nombre_de("registro", i.linea, "txt"), i.contextos);
  }

  // The reference: each thread's jobs, one thread at a time.
  for (int h = 0; h < kHilos; ++h) {
    for (int j = 0; j < kNumTrabajos; ++j) {
      std::string referencia = kTrabajos[j].funcion(h);
      EXPECT_FALSE(referencia.empty()) << kTrabajos[j].nombre;
      for (int ronda = 0; ronda < kRondas; ++ronda) {
        EXPECT_EQ(referencia, resultados[h][ronda][j])
            << kTrabajos[j].nombre << ", thread " << h << ", round " << ronda;
      }
    }
  }
}

}  // namespace
}  // namespace prueba
