// fuentes.cpp - reading the tool's inputs: files, standard input, frames.
#include "fuentes.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "qbassert.h"
#include "quibio.h"
#include "zundra.h"

namespace zreg {

namespace {

// The handler's destination and the input being read.
std::string *g_errores = nullptr;
std::string g_nombre;

bool g_callado = false;

// Dropping a report here affects the text alone; lee judges success by the library's own count.
void informa(const char *expresion, const char *, int) {
  if (g_errores == nullptr || g_callado) return;
  *g_errores += "zreg: " + g_nombre + ": " + expresion + "\n";
}

// The reader a fistruct read calls: the tool's lector of the moment.
const std::function<bool(quibsave *)> *g_lector = nullptr;
// Carries the lector's result back to lee, since the callback's return value is a pointer and is
// null here.
bool g_leido = false;

void *llama_lector(quibsave *c) {
  g_leido = (*g_lector)(c);
  return nullptr;
}

bool es_de_nombre(unsigned char b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_' ||
         b == '.' || b == '-';
}

// Whether bytes begin with the 4-byte magic in a way no text record does.
bool empieza_por(const std::string &bytes, const char *magia, size_t cabecera) {
  // An input shorter than four bytes compares unequal, so bytes[4] below is reached with at least
  // five bytes.
  if (bytes.compare(0, 4, magia) != 0) return false;
  if (bytes.size() == 4) return true;
  if (std::memchr(bytes.data(), 0, bytes.size() < cabecera ? bytes.size() : cabecera) != nullptr)
    return true;
  // With no zero in the header, the fifth byte decides: "QBSV=1" counts as text, while "QBSV"
  // followed by byte 1 does not.
  unsigned char b = static_cast<unsigned char>(bytes[4]);
  return !(es_de_nombre(b) || b == ' ' || b == '\t' || b == '=');
}

// An empty input comes out as text.
Forma forma_de(const std::string &bytes) {
  if (std::memchr(bytes.data(), 0, bytes.size() < 16 ? bytes.size() : 16) != nullptr)
    return Forma::binaria;
  return empieza_por(bytes, "QBSV", 16) ? Forma::binaria : Forma::texto;
}

// Least significant byte first: 10 02 00 00 in hex gives 528. The caller must make sure that four
// bytes exist from i. The cast to unsigned char keeps bytes from 0x80 up from extending their
// sign.
uint32_t le32(const std::string &b, size_t i) {
  uint32_t v = 0;
  for (size_t k = 0; k < 4; ++k) v |= uint32_t{static_cast<unsigned char>(b[i + k])} << (8 * k);
  return v;
}

// The frame's content, after checking its header and length; false with
// a message when it is no whole frame.
bool desenvuelve(Entorno &e, Fuente *f) {
  const std::string &b = f->bytes;
  // Returns false so that a failed check can report and leave in one statement.
  auto mal = [&](const std::string &porque) {
    *e.errores += "zreg: " + f->nombre + ": trama no valida: " + porque + "\n";
    return false;
  };
  // Must come first: le32 reads up to byte 11, and the later size() - 12 would wrap on a shorter
  // input.
  if (b.size() < 12)
    return mal("la cabecera tiene 12 bytes y solo hay " + std::to_string(b.size()));
  uint32_t longitud = le32(b, 4), crc = le32(b, 8);
  if (longitud > FICHSOCK_MAX_LONGITUD)
    return mal("anuncia " + std::to_string(longitud) + " bytes, mas de " +
               std::to_string(FICHSOCK_MAX_LONGITUD));
  if (b.size() - 12 < longitud)
    return mal("anuncia " + std::to_string(longitud) + " bytes y solo hay " +
               std::to_string(b.size() - 12));
  // With 20 bytes and an announced length of 5, 3 bytes are left over, starting at byte 17.
  if (b.size() - 12 > longitud)
    return mal("quedan " + std::to_string(b.size() - 12 - longitud) +
               " bytes tras la trama, desde el byte " + std::to_string(12 + longitud));
  // The sum covers the content without the 12 header bytes.
  uint32_t calculado = quibio_crc32(0, b.data() + 12, longitud);
  if (calculado != crc) {
    char t[96];
    std::snprintf(t, sizeof t,
                  "suma de control erronea: la trama dice %08" PRIx32
                  " y su contenido da %08" PRIx32,
                  crc, calculado);
    return mal(t);
  }
  // f is changed after the checks have passed. The length matched exactly, so everything from byte
  // 12 on is the content.
  f->trama = true;
  f->contenido = b.substr(12);
  return true;
}

}  // namespace

int carga(Entorno &e, const std::string &nombre, const Forma *forzada, Fuente *f) {
  f->nombre = nombre;
  if (nombre == "-") {
    f->bytes = e.lee_entrada();
  } else if (!e.lee_fichero(nombre, &f->bytes)) {
    *e.errores += "zreg: " + nombre + ": no se puede leer\n";
    return kSinFichero;
  }
  if (empieza_por(f->bytes, "QBFM", 12)) {
    if (!desenvuelve(e, f)) return kRechazado;
  } else {
    f->contenido = f->bytes;
  }
  // Judged on contenido, so a frame that holds text yields Forma::texto.
  f->forma = forzada != nullptr ? *forzada : forma_de(f->contenido);
  return kBien;
}

bool lee(const Fuente &f, const std::function<bool(quibsave *)> &lector) {
  nombra(f.nombre);
  // The library's count is cumulative, so success is measured as no change since this point, which
  // includes silenced reports.
  uint32_t antes = qbassert_num_errores();
  bool leido = false;
  std::error_code error;
  // Other named inputs, such as a pipe, use the bytes that carga already took, as they may not be
  // readable twice. The error_code overload makes a failed query false instead of throwing.
  if (f.nombre != "-" && !f.trama && std::filesystem::is_regular_file(f.nombre, error)) {
    g_lector = &lector;
    // Cleared so that an earlier true does not survive if the library never calls llama_lector.
    // These globals allow one file read at a time.
    g_leido = false;
    if (f.forma == Forma::binaria) {
      fistruct_nousar_lee(f.nombre.c_str(), CIERTO, llama_lector);
    } else {
      fistruct_nousar_lee_texto_editable(f.nombre.c_str(), llama_lector);
    }
    g_lector = nullptr;
    leido = g_leido;
  } else {
    fichmem *fm =
        fichmem_crea_de_bytes(f.contenido.data(), static_cast<uint32_t>(f.contenido.size()));
    quibsave *c = f.forma == Forma::binaria ? quibsave_fichmem_para_lectura(fm)
                                            : quibsave_fichmem_texto_para_lectura(fm);
    leido = lector(c);
    // Closed before the memory file under it is destroyed, and before the final count, so reports
    // made on closing also make the read fail.
    quibsave_cierra_fichmem_para_lectura_al_final(&c);
    fichmem_destruye(&fm);
  }
  return leido && qbassert_num_errores() == antes;
}

void calla(bool callado) {
  g_callado = callado;
}

void nombra(const std::string &nombre) {
  g_nombre = nombre;
}

// The destination is a single global, so only one Informes should live at a time, and *errores
// must outlive it.
Informes::Informes(std::string *errores) {
  g_errores = errores;
  qbassert_instala_manejador(informa);
}

Informes::~Informes() {
  // The handler is removed before its destination is cleared; a handler installed earlier is not
  // restored.
  qbassert_instala_manejador(nullptr);
  g_errores = nullptr;
}

}  // namespace zreg
