// nombres.cpp - quibdir's file-name functions: Windows paths split into
// drive, directory, file name, base name and extension, on every platform.
#include <cstring>
#include <string>
#include <string_view>

#include "comprueba.h"
#include "guarda.h"
#include "quibdir.h"
#include "quibstr.h"

namespace {

constexpr const char *kUbicacion = "quibdir";

bool es_separador(char c) {
  return c == '\\' || c == '/';
}

bool es_letra(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char minuscula(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The parts of a path.  Every part is a view into the path itself, and
// each runs to the end of the path or stops where the next part begins.
struct Partes {
  std::string_view directorio;  // drive and directory, final separator included
  std::string_view nombre;      // last component
  std::string_view base;        // last component without dot and extension
  std::string_view extension;   // after the extension's dot; empty when none
};

// The n bytes of v from desde on (to its end by default); desde is within
// v.  substr would do the same, with a bound check that may throw.
std::string_view trozo(std::string_view v, size_t desde, size_t n = std::string_view::npos) {
  return std::string_view(v.data() + desde, n < v.size() - desde ? n : v.size() - desde);
}

Partes divide(std::string_view ruta) {
  Partes p;
  size_t inicio = (ruta.size() >= 2 && es_letra(ruta[0]) && ruta[1] == ':') ? 2 : 0;
  for (size_t i = ruta.size(); i > inicio; --i) {
    if (es_separador(ruta[i - 1])) {
      inicio = i;
      break;
    }
  }
  p.directorio = trozo(ruta, 0, inicio);
  p.nombre = trozo(ruta, inicio);
  size_t punto = p.nombre.rfind('.');
  if (punto == std::string_view::npos || punto == 0) {
    // No dot, or only a leading one (".profile"): no extension.  The empty
    // extension view sits at the end of the path, so it is NUL-terminated.
    p.base = p.nombre;
    p.extension = trozo(ruta, ruta.size());
  } else {
    p.base = trozo(p.nombre, 0, punto);
    p.extension = trozo(p.nombre, punto + 1);
  }
  return p;
}

std::string_view sin_punto(std::string_view ext) {
  if (!ext.empty() && ext[0] == '.') ext.remove_prefix(1);
  return ext;
}

// A new owned copy of a view that begins inside a NUL-terminated text.
char *copia(std::string_view v) {
  return cad_subcadena_inicial(v.data(), static_cast<uint32_t>(v.size()));
}

// The part of ruta that elige picks, as a new owned string; "" (reported)
// for a NULL ruta.
template <typename Elige>
char *parte_propia(const char *ruta, int linea, Elige elige) {
  if (!ZUNDRA_NO_NULO_EN(kUbicacion, ruta, linea)) return cad_copia_cadena("");
  return copia(elige(divide(ruta)));
}

// The buffer behind nomsfich_nombre_base_fichero, one per thread.
thread_local std::string base_del_hilo;

}  // namespace

extern "C" {

qb_logico nomsfich_misma_extension(const char *ext1, const char *ext2) {
  bool dados = ZUNDRA_NO_NULO(kUbicacion, ext1);
  dados = ZUNDRA_NO_NULO(kUbicacion, ext2) && dados;
  if (!dados) return FALSO;
  std::string_view a = sin_punto(ext1), b = sin_punto(ext2);
  if (a.size() != b.size()) return FALSO;
  for (size_t i = 0; i < a.size(); ++i) {
    if (minuscula(a[i]) != minuscula(b[i])) return FALSO;
  }
  return CIERTO;
}

const char *nomsfich_extension_fichero(const char *nombre) {
  if (!ZUNDRA_NO_NULO(kUbicacion, nombre)) return "";
  return divide(nombre).extension.data();
}

const char *nomsfich_nombre_base_fichero(const char *nombre) {
  if (!ZUNDRA_NO_NULO(kUbicacion, nombre)) {
    base_del_hilo.clear();
    return base_del_hilo.c_str();
  }
  return zundra_guarda::guarda<const char *>("", kUbicacion, __LINE__, [&] {
    base_del_hilo.assign(divide(nombre).base);
    return base_del_hilo.c_str();
  });
}

char *cdir_ruta_acceso_directorio_fichero(const char *ruta) {
  return parte_propia(ruta, __LINE__, [](const Partes &p) { return p.directorio; });
}

char *cdir_nombre_de_fichero_suprimiendo_path(const char *ruta) {
  return parte_propia(ruta, __LINE__, [](const Partes &p) { return p.nombre; });
}

char *cdir_nombre_base_fichero(const char *ruta) {
  return parte_propia(ruta, __LINE__, [](const Partes &p) { return p.base; });
}

char *cdir_extension_fichero(const char *ruta) {
  return parte_propia(ruta, __LINE__, [](const Partes &p) { return p.extension; });
}

char *cdir_makepath(const char *unidad, const char *directorio, const char *nombre,
                    const char *extension) {
  return zundra_guarda::guarda<char *>(nullptr, kUbicacion, __LINE__, [&] {
    std::string r;
    if (unidad != nullptr && *unidad != '\0') {
      r += unidad;
      if (r.back() != ':') r += ':';
    }
    if (directorio != nullptr && *directorio != '\0') {
      r += directorio;
      if (!es_separador(r.back())) r += '\\';
    }
    if (nombre != nullptr) r += nombre;
    if (extension != nullptr && *extension != '\0') {
      if (*extension != '.') r += '.';
      r += extension;
    }
    return cad_copia_cadena(r.c_str());
  });
}

}  // extern "C"
