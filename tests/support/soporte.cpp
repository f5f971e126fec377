// soporte.cpp - shared test helpers.
#include "soporte.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "ambix.h"
#include "qbassert.h"
#include "quibstr.h"

namespace prueba {

namespace {

std::mutex cerrojo;
std::vector<Informe> *recibidos = nullptr;
qbassert_manejador anterior = nullptr;

void recoge(const char *expresion, const char *ubicacion, int linea) {
  char contextos[1024];
  ambix_copia_contextos(contextos, sizeof contextos);
  std::lock_guard<std::mutex> g(cerrojo);
  if (recibidos != nullptr) {
    recibidos->push_back({expresion ? expresion : "(null)", ubicacion ? ubicacion : "(null)",
                          linea, contextos});
  }
}

}  // namespace

CapturaInformes::CapturaInformes() {
  std::lock_guard<std::mutex> g(cerrojo);
  recibidos = new std::vector<Informe>();
  anterior = qbassert_instala_manejador(recoge);
}

CapturaInformes::~CapturaInformes() {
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
  std::string r(texto, n);
  ctxt_cierra(&h);
  return r;
}

std::u16string u16(const std::string &s) {
  std::u16string r;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    int n;
    if (c < 0x80) {
      cp = c, n = 1;
    } else if ((c >> 5) == 6) {
      cp = c & 0x1F, n = 2;
    } else if ((c >> 4) == 14) {
      cp = c & 0x0F, n = 3;
    } else {
      cp = c & 0x07, n = 4;
    }
    for (int k = 1; k < n && i + k < s.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    i += n;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      r.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      r.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      r.push_back(static_cast<char16_t>(cp));
    }
  }
  return r;
}

std::string utf8(const std::u16string &t) {
  std::string r;
  for (size_t i = 0; i < t.size(); ++i) {
    char32_t cp = t[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < t.size()) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (t[++i] - 0xDC00);
    }
    if (cp < 0x80) {
      r += static_cast<char>(cp);
    } else if (cp < 0x800) {
      r += static_cast<char>(0xC0 | (cp >> 6));
      r += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      r += static_cast<char>(0xE0 | (cp >> 12));
      r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      r += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      r += static_cast<char>(0xF0 | (cp >> 18));
      r += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      r += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return r;
}

const qb_wchar *wc(const std::u16string &t) { return reinterpret_cast<const qb_wchar *>(t.c_str()); }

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
  std::filesystem::path p = std::filesystem::path(area);
  std::filesystem::create_directories(p);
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
  return r + "0x0000}";
}

}  // namespace prueba
