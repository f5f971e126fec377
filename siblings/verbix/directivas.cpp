// directivas.cpp - the writing primitives: separators, include lines,
// pragmas, error directives and macro definitions and uses of generated C.
#include <cstring>
#include <string>
#include <utility>

#include "guarda.h"
#include "verbix_interno.h"
#include "verbix.h"

namespace {

using verbix::kUbicacion;

// Runs cuerpo behind the siblings' guard: an exception (only
// std::bad_alloc can come from building a line) is reported once and
// nothing more is written.
template <class F>
void protegido(F &&cuerpo) {
  zundra_guarda::guarda_sin_valor(kUbicacion, __LINE__, std::forward<F>(cuerpo), "la linea");
}

// The narrow literal of texto.
std::string literal(const std::string &texto) {
  const auto *t = reinterpret_cast<const unsigned char *>(texto.data());
  std::string r(verbix::longitud_literal(t, texto.size()), '\0');
  verbix::escribe_literal(t, texto.size(), r.data());
  return r;
}

bool es_letra(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool es_cifra(unsigned char c) {
  return c >= '0' && c <= '9';
}

// nombre as a C identifier: letters (in capitals when mayusculas), digits
// and "_" kept, every other byte "_", and a leading "_" before a digit.
std::string identificador(const char *nombre, bool mayusculas) {
  std::string r;
  if (es_cifra(static_cast<unsigned char>(nombre[0]))) r += '_';
  for (const char *p = nombre; *p != '\0'; ++p) {
    auto c = static_cast<unsigned char>(*p);
    if (es_letra(c)) {
      r += mayusculas && c >= 'a' ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
    } else {
      r += es_cifra(c) ? static_cast<char>(c) : '_';
    }
  }
  return r;
}

// A name that #define may take: not empty, not "defined", and none of
// the names the language keeps for the compiler (a leading "__", or "_"
// and a capital), among which are all that gcc and mingw gcc predefine.
bool definible(const std::string &n) {
  if (n.empty() || n == "defined") return false;
  return !(n[0] == '_' && n.size() > 1 && (n[1] == '_' || (n[1] >= 'A' && n[1] <= 'Z')));
}

// c ends a trigraph after "??".
bool cierra_trigrafo(char c) {
  switch (c) {
    case '=':
    case '(':
    case '/':
    case ')':
    case '\'':
    case '<':
    case '!':
    case '>':
    case '-':
      return true;
    default:
      return false;
  }
}

// The text of an include line for nombre, or "" when it cannot be one.
std::string linea_include(const std::string &nombre) {
  size_t n = nombre.size();
  bool angulos = n >= 2 && nombre[0] == '<' && nombre[n - 1] == '>';
  std::string escrito = angulos ? nombre.substr(1, n - 2) : nombre;
  if (escrito.empty()) return "";
  for (char &c : escrito) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || c == '"' || (angulos && c == '>')) return "";
    if (c == '\\') c = '/';
  }
  // A trigraph would be replaced before the name is read, and a header
  // name has no escape for it.
  for (size_t i = 0; i + 2 < escrito.size(); ++i) {
    if (escrito[i] == '?' && escrito[i + 1] == '?' && cierra_trigrafo(escrito[i + 2])) return "";
  }
  return angulos ? "#include <" + escrito + ">" : "#include \"" + escrito + "\"";
}

void escribe_include(ctxt_escritor *h, const std::string &nombre, ctxt_func_escribe linea,
                     const char *comprobacion) {
  std::string l = linea_include(nombre);
  if (ZUNDRA_COMPRUEBA_TEXTO(kUbicacion, !l.empty(), comprobacion)) linea(l.c_str(), h);
}

const char *o_guion(const char *texto) {
  return texto != nullptr ? texto : "-";
}

void escribe_pragma_usuario(ctxt_escritor *h, const std::string &texto, ctxt_func_escribe linea) {
  // Built before the first line is written: memory that runs out leaves
  // no #if open.
  const std::string pragma = "#pragma comment(user, " + literal(texto) + ")";
  linea("#if defined(_MSC_VER)", h);
  linea(pragma.c_str(), h);
  linea("#endif", h);
}

// The one line that texto_de(texto) gives, through escribe (a line or an
// inline writer), for the writers of one line from one text; the entry
// has checked h, texto and escribe.
template <class Texto>
void escribe_una_linea(ctxt_escritor *h, const char *texto, ctxt_func_escribe escribe,
                       Texto &&texto_de) {
  protegido([&] { escribe(texto_de(texto).c_str(), h); });
}

// A #define of nombre as an identifier (in capitals when mayusculas),
// followed by what resto() gives: "#define " inline, then the rest as one
// line.  A name that #define may not take is reported and nothing is
// written.
template <class Resto>
void escribe_define(ctxt_escritor *h, const char *nombre, bool mayusculas, ctxt_func_escribe linea,
                    ctxt_func_escribe en_linea, Resto &&resto) {
  if (!ZUNDRA_NO_NULO(kUbicacion, h) || !ZUNDRA_NO_NULO(kUbicacion, nombre) ||
      !ZUNDRA_NO_NULO(kUbicacion, linea) || !ZUNDRA_NO_NULO(kUbicacion, en_linea)) {
    return;
  }
  protegido([&] {
    std::string n = identificador(nombre, mayusculas);
    if (!ZUNDRA_COMPRUEBA_TEXTO(kUbicacion, definible(n), "macro_definible(nombre)")) return;
    const std::string resto_linea = n + resto();  // before "#define " is written
    en_linea("#define ", h);
    linea(resto_linea.c_str(), h);
  });
}

}  // namespace

extern "C" {

void utilagco_escribe_separacion_funciones(ctxt_escritor *h, ctxt_func_escribe linea) {
  if (!ZUNDRA_NO_NULO(kUbicacion, h) || !ZUNDRA_NO_NULO(kUbicacion, linea)) return;
  static constexpr char kSeparador[] =
      "/*************************************************************"
      "***************/";
  static_assert(sizeof kSeparador == 79, "/ + 76 * + /");
  linea("", h);
  linea(kSeparador, h);
  linea("", h);
}

void utilagco_escribe_include(ctxt_escritor *h, const char *nombre_fichero,
                              ctxt_func_escribe linea) {
  if (!ZUNDRA_NO_NULO(kUbicacion, h) || !ZUNDRA_NO_NULO(kUbicacion, nombre_fichero) ||
      !ZUNDRA_NO_NULO(kUbicacion, linea)) {
    return;
  }
  protegido(
      [&] { escribe_include(h, nombre_fichero, linea, "include_escribible(nombre_fichero)"); });
}

void utilagco_escribe_include_con_ext(ctxt_escritor *h, const char *nombre, const char *extension,
                                      ctxt_func_escribe linea) {
  if (!ZUNDRA_NO_NULO(kUbicacion, h) || !ZUNDRA_NO_NULO(kUbicacion, nombre) ||
      !ZUNDRA_NO_NULO(kUbicacion, extension) || !ZUNDRA_NO_NULO(kUbicacion, linea)) {
    return;
  }
  protegido([&] {
    std::string compuesto = nombre;
    if (extension[0] != '\0' && std::strcmp(extension, ".") != 0) {
      if (extension[0] != '.') compuesto += '.';
      compuesto += extension;
    }
    escribe_include(h, compuesto, linea, "include_escribible(nombre.extension)");
  });
}

void utilagco_escribe_pragma_version(ctxt_escritor *h, const char *version, ctxt_func_escribe linea,
                                     ctxt_func_escribe en_linea) {
  if (!ZUNDRA_NO_NULO(kUbicacion, h) || !ZUNDRA_NO_NULO(kUbicacion, version) ||
      !ZUNDRA_NO_NULO(kUbicacion, linea) || !ZUNDRA_NO_NULO(kUbicacion, en_linea)) {
    return;
  }
  protegido([&] {
    std::string l = literal(std::string("version ") + version);
    linea("#if defined(_MSC_VER)", h);
    en_linea("#pragma comment(user, ", h);
    en_linea(l.c_str(), h);
    linea(")", h);
    linea("#endif", h);
  });
}

void utilagco_escribe_pragma_acceso_fichero(ctxt_escritor *h, const char *fichero, uint32_t valor,
                                            const char *unidad_red, ctxt_func_escribe linea) {
  if (!ZUNDRA_NO_NULO(kUbicacion, h) || !ZUNDRA_NO_NULO(kUbicacion, linea)) return;
  protegido([&] {
    escribe_pragma_usuario(h,
                           std::string("acceso_fichero ") + o_guion(unidad_red) + " " +
                               o_guion(fichero) + " " + std::to_string(valor),
                           linea);
  });
}

void utilagco_escribe_pragma_acceso_linea_fichero(ctxt_escritor *h, const char *fichero,
                                                  uint32_t valor1, uint32_t valor2,
                                                  const char *unidad_red, ctxt_func_escribe linea) {
  if (!ZUNDRA_NO_NULO(kUbicacion, h) || !ZUNDRA_NO_NULO(kUbicacion, linea)) return;
  protegido([&] {
    escribe_pragma_usuario(h,
                           std::string("acceso_linea_fichero ") + o_guion(unidad_red) + " " +
                               o_guion(fichero) + " " + std::to_string(valor1) + " " +
                               std::to_string(valor2),
                           linea);
  });
}

void utilagco_escribe_pragma_message(ctxt_escritor *h, const char *mensaje,
                                     ctxt_func_escribe linea) {
  if (!ZUNDRA_NO_NULO(kUbicacion, h) || !ZUNDRA_NO_NULO(kUbicacion, mensaje) ||
      !ZUNDRA_NO_NULO(kUbicacion, linea)) {
    return;
  }
  escribe_una_linea(h, mensaje, linea,
                    [](const char *t) { return "#pragma message(" + literal(t) + ")"; });
}

void utilagco_escribe_error(ctxt_escritor *h, const char *texto, ctxt_func_escribe linea) {
  if (!ZUNDRA_NO_NULO(kUbicacion, h) || !ZUNDRA_NO_NULO(kUbicacion, texto) ||
      !ZUNDRA_NO_NULO(kUbicacion, linea)) {
    return;
  }
  escribe_una_linea(h, texto, linea, [](const char *t) { return "#error " + literal(t); });
}

void utilagco_escribe_macro_dll(ctxt_escritor *h, const char *proyecto,
                                ctxt_func_escribe en_linea) {
  if (!ZUNDRA_NO_NULO(kUbicacion, h) || !ZUNDRA_NO_NULO(kUbicacion, proyecto) ||
      !ZUNDRA_NO_NULO(kUbicacion, en_linea)) {
    return;
  }
  escribe_una_linea(h, proyecto, en_linea,
                    [](const char *t) { return "DLL_" + identificador(t, true); });
}

void utilagco_escribe_define_unsigned_long(ctxt_escritor *h, const char *nombre, uint32_t valor,
                                           ctxt_func_escribe linea, ctxt_func_escribe en_linea) {
  escribe_define(h, nombre, false, linea, en_linea, [valor] {
    std::string resto = " ";  // appended: gcc 12 misjudges " " + string at -O3
    resto += std::to_string(valor);
    return resto + "UL";
  });
}

void utilagco_escribe_define_macro_mayusculas(ctxt_escritor *h, const char *nombre,
                                              ctxt_func_escribe linea, ctxt_func_escribe en_linea) {
  escribe_define(h, nombre, true, linea, en_linea, [] { return std::string(); });
}

void utilagco_escribe_uso_macro_recurso_mayusculas(ctxt_escritor *h, const char *nombre,
                                                   ctxt_func_escribe linea) {
  if (!ZUNDRA_NO_NULO(kUbicacion, h) || !ZUNDRA_NO_NULO(kUbicacion, nombre) ||
      !ZUNDRA_NO_NULO(kUbicacion, linea)) {
    return;
  }
  escribe_una_linea(h, nombre, linea,
                    [](const char *t) { return "RECURSO(" + identificador(t, true) + ")"; });
}

void utilagco_escribe_msglocal_original(ctxt_escritor *h, uint32_t valor,
                                        ctxt_func_escribe en_linea) {
  if (!ZUNDRA_NO_NULO(kUbicacion, h) || !ZUNDRA_NO_NULO(kUbicacion, en_linea)) return;
  protegido([&] { en_linea(("MSGLOCAL_ORIGINAL(" + std::to_string(valor) + "U)").c_str(), h); });
}

void utilagco_escribe_msg_original(ctxt_escritor *h, uint32_t valor1, uint32_t valor2,
                                   ctxt_func_escribe en_linea) {
  if (!ZUNDRA_NO_NULO(kUbicacion, h) || !ZUNDRA_NO_NULO(kUbicacion, en_linea)) return;
  protegido([&] {
    en_linea(
        ("MSG_ORIGINAL(" + std::to_string(valor1) + "U, " + std::to_string(valor2) + "U)").c_str(),
        h);
  });
}

}  // extern "C"
