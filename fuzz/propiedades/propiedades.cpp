// propiedades.cpp - property-based libFuzzer target for fundix's record
// writer and readers.  The input is decoded into a program of field calls
// (every field kind, nested sequences, counts, names, values at their
// edges), which is written in both encodings through a file, a memory file
// and a socket frame, and read back:
//  - with the same calls: either the write failed (reported, the old file
//    byte for byte with no temporary beside it, the memory file refused by
//    every reader with one report, nothing put on the wire), or every value
//    comes back identical with no report and every closing succeeds;
//  - with other calls (one field of another kind or name, a field more, an
//    element more or fewer, the last field left unread): the read reports
//    once, or - only where editable text cannot tell (integer width and
//    sign, integer against double, an empty list) - hands out exactly the
//    value written; a value read while the context is not in error is
//    never a wrong one.
//
// Switches, each an environment variable read at start-up (1 on, 0 off)
// over a compile-time default of the same name:
//  - ZUNDRA_FUZZ_MAL_USO (on): programs also misuse the writer (an element
//    that registers no field, a count that does not match the elements, a
//    sequence left open or a closing with none open, a bad name, a write
//    callback that marks its record failed);
//  - ZUNDRA_FUZZ_SOBRANTE (on): a file read with the closing at the end
//    must report a field left unread (corpus/propiedades/sin_ultimo_fichero
//    once showed a binary file that did not);
//  - ZUNDRA_FUZZ_ENTERO_EXACTO (on): an integer written in editable text
//    and read as a double must come back exactly or be reported
//    (corpus/propiedades/entero_a_double once showed an int64 read back
//    rounded, with no report).
#include "propiedades.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#ifndef ZUNDRA_FUZZ_MAL_USO
#define ZUNDRA_FUZZ_MAL_USO 1
#endif
#ifndef ZUNDRA_FUZZ_SOBRANTE
#define ZUNDRA_FUZZ_SOBRANTE 1
#endif
#ifndef ZUNDRA_FUZZ_ENTERO_EXACTO
#define ZUNDRA_FUZZ_ENTERO_EXACTO 1
#endif

namespace propiedades {

bool mal_uso = ZUNDRA_FUZZ_MAL_USO;
bool sobrante = ZUNDRA_FUZZ_SOBRANTE;
bool entero_exacto = ZUNDRA_FUZZ_ENTERO_EXACTO;
std::string carpeta;

}  // namespace propiedades

using namespace propiedades;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  for (auto [nombre, valor] :
       {std::pair{"ZUNDRA_FUZZ_MAL_USO", &mal_uso}, std::pair{"ZUNDRA_FUZZ_SOBRANTE", &sobrante},
        std::pair{"ZUNDRA_FUZZ_ENTERO_EXACTO", &entero_exacto}}) {
    if (const char *e = std::getenv(nombre)) *valor = std::strcmp(e, "0") != 0;
  }
  const char *base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  carpeta = std::string(base) + "/fuzz_propiedades_" + std::to_string(getpid());
  mkdir(carpeta.c_str(), 0700);
  fuzz::limpia_informes();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *datos, size_t n) {
  if (n < 2 || n > 8192) return 0;
  const fuzz::Vivos antes = fuzz::vivos();
  Generador g(datos + 2, n - 2);
  const Programa p = g.programa();
  const std::optional<Otra> otra = otra_lectura(p, datos[0], datos[1]);

  for (bool texto : {false, true}) {
    const std::string ruta = carpeta + (texto ? "/r.txt" : "/r.bin");
    Escrito ef = escribe_fichero(p, ruta, texto);
    fichmem *fm = nullptr;
    Escrito em = escribe_fichmem(p, texto, &fm);
    Enviado t = envia(fm);
    const std::string donde = std::string(texto ? "texto" : "binario");
    // The same calls make the same record whatever the medium.
    FUZZ_VERIFICA(ef.fallo == em.fallo, donde + ": el fichero y el fichmem no fallan igual");
    if (em.fallo) {
      FUZZ_VERIFICA(t.bytes.empty() && !t.enviado, donde + ": se envia un registro fallido");
      for (Medio m : {Medio::fichmem, Medio::trama}) lee_rechazado(m, texto, em.bytes, p);
    } else {
      FUZZ_VERIFICA(ef.bytes == em.bytes, donde + ": el fichero y el fichmem difieren");
      FUZZ_VERIFICA(t.enviado && t.bytes.size() == em.bytes.size() + 12 &&
                        t.bytes.compare(12, std::string::npos, em.bytes) == 0,
                    donde + ": la trama no lleva el fichmem (enviado " + std::to_string(t.enviado) +
                        ", " + std::to_string(t.bytes.size()) + " bytes de trama, " +
                        std::to_string(em.bytes.size()) + " de fichmem)");
      const std::string contenido = t.bytes.substr(12);
      lee_igual(Medio::fichero, texto, ruta, "", p);
      lee_igual(Medio::fichmem, texto, "", em.bytes, p);
      lee_igual(Medio::trama, texto, "", contenido, p);
      if (otra) {
        for (Medio m : {Medio::fichero, Medio::fichmem, Medio::trama}) {
          if (otra->cambio == Cambio::sin_ultimo && m == Medio::fichero && !sobrante) continue;
          lee_otra(m, texto, ruta, m == Medio::fichmem ? em.bytes : contenido, *otra);
        }
      }
    }
    fichmem_destruye(&fm);
  }
  FUZZ_VERIFICA(fuzz::vivos() == antes, "queda algo vivo: " + fuzz::describe(antes) + " -> " +
                                            fuzz::describe(fuzz::vivos()));
  return 0;
}
