// hermanos_grabados.cpp - the recording fake of the record siblings (and
// the text, conversion, context and report functions fistruct uses).
// f_lc_fopen_u gives NULL for names beginning with "falta";
// fichsock_lee_fichmem_de_socket gives NULL for socket 0.
#include "hermanos_grabados.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "ambix.h"
#include "fundix.h"
#include "qbassert.h"
#include "quibio.h"
#include "quibstr.h"
#include "wideox.h"

namespace fake {

namespace {

// Stands in for the sibling libraries by doing none of their work: the extern "C" functions below
// hand out small heap blocks as handles, write what was asked of them to a log, and report success
// except in the failures chosen by argument. All of them share this one state, reached through
// estado(). crea makes and labels a block, suelta frees it, and etiqueta turns a pointer back into
// its label when a log line is built. A test calls reinicia first, runs the code, then compares
// llamadas() and checks vivos() for handles left unreleased.
struct Estado {
  std::vector<std::string> log;
  // Labels outlive the blocks: suelta leaves them here, so a pointer logged after its release
  // still shows its old label until the address is used again.
  std::map<const void *, std::string> etiquetas;
  // Last number given out for each kind letter; a missing letter starts at 0, so its first label
  // ends in 1.
  std::map<char, int> cuentas;
  std::map<const void *, std::unique_ptr<char[]>> memoria;  // handles and texts made here
  int linea = 0;
};
// Built on first use and shared by both namespaces and the C functions.
Estado &estado() {
  static Estado e;
  return e;
}

// A new handle of kind k ('F', 'C', 'M', 'T', 'W') of n bytes.
void *crea(char k, size_t n = 1) {
  // The address is taken before the block moves into the map, which then owns it. The label is
  // assigned, not inserted, so a recycled address loses its earlier label. A second 'C' after C1
  // becomes C2, whatever other kinds were made in between.
  Estado &e = estado();
  auto bloque = std::make_unique<char[]>(n);
  void *p = bloque.get();
  e.memoria[p] = std::move(bloque);
  e.etiquetas[p] = std::string(1, k) + std::to_string(++e.cuentas[k]);
  return p;
}

// Frees the block if it was made here; for NULL or a pointer only named with nombra, erase finds
// nothing and does nothing.
void suelta(const void *p) {
  estado().memoria.erase(p);
}

// Keeps the low byte of each unit, so only plain single-byte text survives; NULL gives "".
std::string ancho_a_texto(const qb_wchar *w) {
  std::string r;
  for (; w != nullptr && *w != 0; ++w) r += static_cast<char>(*w);
  return r;
}

// A wide text for the log: its label when it has one, else its content.
std::string ancho(const qb_wchar *w) {
  std::string e = etiqueta(w);
  return e != "?" ? e : ancho_a_texto(w);
}

qb_wchar *copia_ancha(const std::u16string &t) {
  qb_wchar *w = static_cast<qb_wchar *>(crea('W', (t.size() + 1) * sizeof(qb_wchar)));
  // Runs one step past the text to write the terminating 0: "ab" fills three units.
  for (size_t i = 0; i <= t.size(); ++i) w[i] = i < t.size() ? static_cast<qb_wchar>(t[i]) : 0;
  return w;
}

}  // namespace

const std::vector<std::string> &llamadas() {
  return estado().log;
}
void anota(const std::string &linea) {
  estado().log.push_back(linea);
}
// Also frees the blocks still held, so handles and texts obtained earlier must not be used
// afterwards. Numbering starts again at 1.
void reinicia() {
  Estado &e = estado();
  e.log.clear();
  e.etiquetas.clear();
  e.cuentas.clear();
  e.memoria.clear();
  e.linea = 0;
}
// Adds a label but no block, so a named pointer does not count in vivos.
void nombra(const void *p, const std::string &etiqueta) {
  estado().etiquetas[p] = etiqueta;
}
std::string etiqueta(const void *p) {
  if (p == nullptr) return "NULL";
  // Uses find rather than [] so that asking about an unknown pointer does not add an empty label
  // for it.
  auto i = estado().etiquetas.find(p);
  return i == estado().etiquetas.end() ? "?" : i->second;
}
int ultima_linea() {
  return estado().linea;
}
int vivos() {
  return static_cast<int>(estado().memoria.size());
}

}  // namespace fake

using fake::anota;
using fake::etiqueta;

extern "C" {

// ---- reports, contexts, texts -------------------------------------------

int error_interno(const char *expresion, const char *ubicacion, int linea) {
  // The line number is kept out of the log text and read through ultima_linea, so expected logs do
  // not depend on where the report sits in its source.
  fake::estado().linea = linea;
  anota(std::string("error_interno(") + expresion + ", " + ubicacion + ")");
  return 0;
}

void qbassert_dentroDeContexto(const char *texto) {
  anota("qbassert_dentroDeContexto(" + etiqueta(texto) + ")");
}
void qbassert_fueraDeContexto(const char *texto) {
  anota("qbassert_fueraDeContexto(" + etiqueta(texto) + ")");
}
void contexto_dentroDeContexto_u(const qb_wchar *texto) {
  anota("contexto_dentroDeContexto_u(" + etiqueta(texto) + ")");
}
void contexto_fueraDeContexto_u(const qb_wchar *texto) {
  anota("contexto_fueraDeContexto_u(" + etiqueta(texto) + ")");
}

char *nousar_formatea(const char *formato, ...) {
  char b[512];
  va_list a;
  va_start(a, formato);
  // Output longer than 511 characters is cut to fit b.
  std::vsnprintf(b, sizeof b, formato, a);
  va_end(a);
  std::string t = b;
  char *r = static_cast<char *>(fake::crea('T', t.size() + 1));
  std::memcpy(r, t.c_str(), t.size() + 1);
  anota(std::string("nousar_formatea(") + formato + ") -> " + etiqueta(r) + " \"" + t + "\"");
  return r;
}

// Only "%s" with a wide argument, which is all fistruct asks of it.
qb_wchar *copiaforu_nousar_formatea(const qb_wchar *formato, ...) {
  va_list a;
  va_start(a, formato);
  const qb_wchar *arg = va_arg(a, const qb_wchar *);
  va_end(a);
  std::string f = fake::ancho_a_texto(formato);
  // Text after the first "%s" is dropped: "no %s aqui" with "x" gives "no x". Without a "%s", the
  // argument is still read and appended.
  std::string t = f.substr(0, f.find("%s")) + fake::ancho_a_texto(arg);
  std::u16string u(t.begin(), t.end());
  qb_wchar *r = fake::copia_ancha(u);
  anota("copiaforu_nousar_formatea(" + f + ", " + fake::ancho(arg) + ") -> " + etiqueta(r) + " \"" +
        t + "\"");
  return r;
}

void quibstr_destruye(char **cadena) {
  // Logged before the release, as the pointer is set to NULL afterwards; the other destroying
  // functions keep this order.
  anota("quibstr_destruye(" + etiqueta(*cadena) + ")");
  fake::suelta(*cadena);
  *cadena = nullptr;
}

qb_wchar *utunicode_ANSI_a_UNICODE(const char *texto) {
  // NULL is treated as an empty text, and still yields a new labelled one.
  std::string t = texto != nullptr ? texto : "";
  qb_wchar *r = fake::copia_ancha(std::u16string(t.begin(), t.end()));
  anota("utunicode_ANSI_a_UNICODE(" + t + ") -> " + etiqueta(r));
  return r;
}

void widestr_nousar_destruye(qb_wchar **cadena, const char *ubicacion, int) {
  anota("widestr_nousar_destruye(" + etiqueta(*cadena) + ", " + ubicacion + ")");
  fake::suelta(*cadena);
  *cadena = nullptr;
}

void widestr_nousar_destruye_opcional(qb_wchar **cadena, const char *ubicacion, int) {
  anota("widestr_nousar_destruye_opcional(" + etiqueta(*cadena) + ", " + ubicacion + ")");
  fake::suelta(*cadena);
  *cadena = nullptr;
}

// ---- files ------------------------------------------------------------------

lc_fichero *f_lc_fopen_u(const qb_wchar *nombre, const qb_wchar *modo, const char *ubicacion,
                         int linea) {
  std::string n = fake::ancho(nombre);
  // Tests the content of the name, not its label, so a name labelled with nombra can still ask for
  // the failure. A refused opening creates no block and uses up no F number.
  bool falta = fake::ancho_a_texto(nombre).rfind("falta", 0) == 0;
  lc_fichero *f = falta ? nullptr : static_cast<lc_fichero *>(fake::crea('F'));
  // The line number itself is not logged; only a value of 0 or less leaves a mark.
  anota("f_lc_fopen_u(" + n + ", " + fake::ancho_a_texto(modo) + ", " + ubicacion +
        (linea > 0 ? "" : ", linea mala") + ") -> " + etiqueta(f));
  return f;
}

qb_logico lc_fclose(lc_fichero *fichero) {
  anota("lc_fclose(" + etiqueta(fichero) + ")");
  fake::suelta(fichero);
  return CIERTO;
}

qb_logico lc_fclose_al_final(lc_fichero *fichero) {
  anota("lc_fclose_al_final(" + etiqueta(fichero) + ")");
  fake::suelta(fichero);
  return CIERTO;
}

// ---- registration contexts ---------------------------------------------------

static quibsave *contexto_sobre(const char *funcion, const void *sobre) {
  // A null sobre logs empty parentheses, not "NULL", which also serves the function that takes no
  // argument.
  quibsave *c = static_cast<quibsave *>(fake::crea('C'));
  anota(std::string(funcion) + "(" + (sobre != nullptr ? etiqueta(sobre) : "") + ") -> " +
        etiqueta(c));
  return c;
}

quibsave *quibsave_registra_bin(lc_fichero *fichero) {
  return contexto_sobre("quibsave_registra_bin", fichero);
}
quibsave *quibsave_registra_texto_editable(lc_fichero *fichero) {
  return contexto_sobre("quibsave_registra_texto_editable", fichero);
}
quibsave *quibsave_fichmem_para_lectura(const fichmem *fm) {
  return contexto_sobre("quibsave_fichmem_para_lectura", fm);
}
quibsave *quibsave_fichmem_para_escritura(void) {
  return contexto_sobre("quibsave_fichmem_para_escritura", nullptr);
}

// Shared by the closings that return only a result; funcion keeps them apart in the log.
static qb_logico cierra(const char *funcion, quibsave **contexto) {
  anota(std::string(funcion) + "(" + etiqueta(*contexto) + ")");
  fake::suelta(*contexto);
  *contexto = nullptr;
  return CIERTO;
}

void quibsave_marca_error_informado(quibsave *contexto) {
  anota("quibsave_marca_error_informado(" + etiqueta(contexto) + ")");
}

qb_logico quibsave_libera(quibsave **contexto) {
  return cierra("quibsave_libera", contexto);
}
qb_logico quibsave_cierra_fichmem_para_lectura(quibsave **contexto) {
  return cierra("quibsave_cierra_fichmem_para_lectura", contexto);
}
qb_logico quibsave_cierra_fichmem_para_lectura_al_final(quibsave **contexto) {
  return cierra("quibsave_cierra_fichmem_para_lectura_al_final", contexto);
}

fichmem *quibsave_cierra_fichmem_para_escritura(quibsave **contexto) {
  // The label is copied first because the memory file made below may get the address just freed,
  // and crea would then replace the context's label.
  std::string c = etiqueta(*contexto);
  fake::suelta(*contexto);
  *contexto = nullptr;
  fichmem *fm = static_cast<fichmem *>(fake::crea('M'));
  anota("quibsave_cierra_fichmem_para_escritura(" + c + ") -> " + etiqueta(fm));
  return fm;
}

// ---- memory files and sockets -----------------------------------------------

fichmem *fichsock_lee_fichmem_de_socket(uint32_t sock) {
  // Socket 0 makes no block, and the log line ends in "-> NULL".
  fichmem *fm = sock == 0 ? nullptr : static_cast<fichmem *>(fake::crea('M'));
  anota("fichsock_lee_fichmem_de_socket(" + std::to_string(sock) + ") -> " + etiqueta(fm));
  return fm;
}

qb_logico fichsock_graba_a_socket(const fichmem *fm, uint32_t sock) {
  anota("fichsock_graba_a_socket(" + etiqueta(fm) + ", " + std::to_string(sock) + ")");
  return CIERTO;
}

// Contents are not compared: the answer is CIERTO for whatever pair is given.
qb_logico fichmem_sonIguales(const fichmem *a, const fichmem *b) {
  anota("fichmem_sonIguales(" + etiqueta(a) + ", " + etiqueta(b) + ")");
  return CIERTO;
}

uint32_t fichmem_calcula_crc32(const fichmem *fm) {
  anota("fichmem_calcula_crc32(" + etiqueta(fm) + ")");
  // A fixed value, whatever the memory file, so a test can recognise it where it is passed on.
  return 0xDEADBEEFu;
}

void fichmem_destruye(fichmem **fm) {
  anota("fichmem_destruye(" + etiqueta(*fm) + ")");
  fake::suelta(*fm);
  *fm = nullptr;
}

}  // extern "C"
