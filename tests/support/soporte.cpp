// soporte.cpp - shared test helpers.
#include "soporte.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "ambix.h"
#include "fundix.h"
#include "oraculo_utf.h"
#include "qbassert.h"
#include "quibstr.h"

namespace prueba {

namespace {

// Helpers that turn what the libraries produce (reports, writers, owned strings) into std:: values
// a test can compare, plus file, folder and C-initialiser utilities. A report reaches recoge
// through the installed handler and is appended, under this mutex, to the vector that the living
// CapturaInformes created; the accessors copy from it under the same lock. The capture state is
// global, so just one CapturaInformes may live at a time.
std::mutex cerrojo;
// Null outside a capture, which tells recoge to drop the report.
std::vector<Informe> *recibidos = nullptr;
qbassert_manejador anterior = nullptr;

void recoge(const char *expresion, const char *ubicacion, int linea) {
  char contextos[1024];
  ambix_copia_contextos(contextos, sizeof contextos);
  std::lock_guard<std::mutex> g(cerrojo);
  // A thread may have entered the handler before the capture ended and get the lock after the
  // vector was deleted.
  if (recibidos != nullptr) {
    recibidos->push_back(
        {expresion ? expresion : "(null)", ubicacion ? ubicacion : "(null)", linea, contextos});
  }
}

}  // namespace

CapturaInformes::CapturaInformes() {
  std::lock_guard<std::mutex> g(cerrojo);
  // The vector exists before the handler is installed, so the first report already has a place to
  // go.
  recibidos = new std::vector<Informe>();
  anterior = qbassert_instala_manejador(recoge);
}

CapturaInformes::~CapturaInformes() {
  // The old handler goes back before the vector is deleted, so new reports no longer head for it.
  qbassert_instala_manejador(anterior);
  std::lock_guard<std::mutex> g(cerrojo);
  delete recibidos;
  recibidos = nullptr;
}

std::vector<Informe> CapturaInformes::informes() const {
  std::lock_guard<std::mutex> g(cerrojo);
  return *recibidos;
}

size_t CapturaInformes::cuantos() const {
  std::lock_guard<std::mutex> g(cerrojo);
  return recibidos->size();
}

std::vector<std::string> CapturaInformes::expresiones() const {
  std::vector<std::string> r;
  for (const Informe &i : informes()) r.push_back(i.expresion);
  return r;
}

void CapturaInformes::limpia() {
  std::lock_guard<std::mutex> g(cerrojo);
  recibidos->clear();
}

std::string escribe_en_memoria(const std::function<void(ctxt_escritor *)> &escribe) {
  ctxt_escritor *h = ctxt_crea_en_memoria(FALSO);
  escribe(h);
  uint32_t n = 0;
  const char *texto = ctxt_texto_memoria(h, &n);
  // The length delimits the text, so embedded NULs survive; the copy is made before the writer is
  // closed.
  std::string r(texto, n);
  ctxt_cierra(&h);
  return r;
}

std::u16string u16(const std::string &s) {
  return oraculo_utf::a_utf16(s);
}

std::string utf8(const std::u16string &t) {
  return oraculo_utf::a_utf8(t);
}

const qb_wchar *wc(const std::u16string &t) {
  // Borrows t's buffer: the pointer is valid only while t lives unchanged.
  return reinterpret_cast<const qb_wchar *>(t.c_str());
}

std::u16string de_wc(const qb_wchar *t) {
  return t == nullptr ? std::u16string() : std::u16string(reinterpret_cast<const char16_t *>(t));
}

std::string toma(char *cadena) {
  if (cadena == nullptr) return "(null)";
  std::string r(cadena);
  quibstr_destruye(&cadena);
  return r;
}

std::string carpeta_generada(const std::string &area) {
  static std::mutex m;
  static std::set<std::string> vaciadas;
  std::lock_guard<std::mutex> g(m);
  // A test program run by hand from the top of the source tree would
  // leave its folders there, where they are easily committed.
  if (std::filesystem::exists("CMakePresets.json") &&
      std::filesystem::exists("siblings/quibio.h")) {
    std::fprintf(stderr,
                 "the test programs write generated files into the working folder: run them "
                 "from the build's generated folder (as ctest does), not from the source tree\n");
    std::exit(2);
  }
  std::filesystem::path p = std::filesystem::path(area);
  std::filesystem::create_directories(p);
  // True just the first time this process asks for the area, so files generated by earlier tests
  // of the same run stay.
  if (vaciadas.insert(area).second) {
    for (const auto &e : std::filesystem::directory_iterator(p)) {
      if (e.path().extension() == ".c") std::filesystem::remove(e.path());
    }
  }
  return p.string();
}

void escribe_fichero(const std::filesystem::path &ruta, const std::string &contenido) {
  std::ofstream f(ruta, std::ios::binary);
  f << contenido;
}

std::string lee_fichero(const std::filesystem::path &ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<std::string> ficheros_en(const std::filesystem::path &carpeta) {
  std::vector<std::string> r;
  for (const auto &e : std::filesystem::directory_iterator(carpeta)) {
    r.push_back(e.path().filename().string());
  }
  // directory_iterator gives no fixed order; sorting makes the list comparable.
  std::sort(r.begin(), r.end());
  return r;
}

std::filesystem::path carpeta_nueva(const std::filesystem::path &carpeta) {
  std::filesystem::remove_all(carpeta);
  std::filesystem::create_directories(carpeta);
  return carpeta;
}

std::string bytes_c(const std::string &t) {
  std::string r = "{";
  char b[8];
  // Unsigned, so a byte such as 0xff prints as two digits instead of a sign-extended ffffffff. "A"
  // gives {0x41,0x00}.
  for (unsigned char c : t) {
    std::snprintf(b, sizeof b, "0x%02x,", c);
    r += b;
  }
  return r + "0x00}";
}

std::string unidades_c(const std::u16string &t) {
  std::string r = "{";
  char b[12];
  for (char16_t c : t) {
    std::snprintf(b, sizeof b, "0x%04x,", static_cast<unsigned>(c));
    r += b;
  }
  // The closing zero keeps the initialiser non-empty even for an empty text.
  return r + "0x0000}";
}

}  // namespace prueba
