// propiedades.h - what the units of the property target share: its
// switches, the programs of field calls it writes and reads, and each
// part's entry (programa.cpp decodes a program, escritura.cpp writes one,
// lectura.cpp reads one back and checks the values, otras_lecturas.cpp
// makes a read with other calls, medios.cpp runs them through a file, a
// memory file and a socket frame; propiedades.cpp is the target).
#ifndef ZUNDRA_FUZZ_PROPIEDADES_H
#define ZUNDRA_FUZZ_PROPIEDADES_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "comprobacion.h"

// The integer kinds, each with its type and its field call, for the
// dispatches that write and read them (FUZZ_ENTERO is defined at each use).
#define FUZZ_ENTEROS                          \
  FUZZ_ENTERO(int8_t, i8, quibsave_int8)      \
  FUZZ_ENTERO(int16_t, i16, quibsave_int16)   \
  FUZZ_ENTERO(int32_t, i32, quibsave_int32)   \
  FUZZ_ENTERO(int64_t, i64, quibsave_int64)   \
  FUZZ_ENTERO(uint8_t, u8, quibsave_uint8)    \
  FUZZ_ENTERO(uint16_t, u16, quibsave_uint16) \
  FUZZ_ENTERO(uint32_t, u32, quibsave_uint32) \
  FUZZ_ENTERO(uint64_t, u64, quibsave_uint64) \
  FUZZ_ENTERO(qb_logico, logico, quibsave_logico)

namespace propiedades {

// The switches (propiedades.cpp says what each does), and this process's
// scratch folder for files.
extern bool mal_uso;
extern bool sobrante;
extern bool entero_exacto;
extern std::string carpeta;

// ---- programs (programa.cpp) ----------------------------------------------

enum class Tipo : uint8_t {
  i8,
  i16,
  i32,
  i64,
  u8,
  u16,
  u32,
  u64,
  logico,
  real,
  cadena,
  cadena_u,
  bytes,
  secuencia,
  array_double,
  array_int32,
  fin_suelto,   // misuse: quibsave_fin_secuencia with no sequence open
  marca_error,  // the callback marks its record failed
};
constexpr int kTiposCampo = 16;

const char *nombre_tipo(Tipo t);

inline bool es_entero(Tipo t) {
  return t <= Tipo::logico;
}

struct Campo {
  Tipo tipo = Tipo::i8;   // as written
  Tipo leido = Tipo::i8;  // as read (another kind in a read with other calls)
  std::string nombre;
  std::string nombre_leido;
  bool extra = false;  // registered only by the read
  __int128 entero = 0;
  uint64_t real = 0;
  std::optional<std::string> cadena;
  std::optional<std::u16string> ancha;
  std::string bloque;
  std::vector<uint64_t> reales;
  std::vector<int32_t> enteros;
  uint32_t cuenta = 0;                        // a sequence's count as written
  std::vector<std::vector<Campo>> elementos;  // its elements' fields
  bool sin_fin = false;                       // misuse: left open
};

using Programa = std::vector<Campo>;

// The value of an integer kind held in v, as that kind stores it.
__int128 ajusta(Tipo t, __int128 v);

// Decodes the fuzzer's bytes into a program (programa.cpp).
class Generador {
 public:
  Generador(const uint8_t *datos, size_t n) : l_(datos, n) {}

  Programa programa();

 private:
  fuzz::Lector l_;
  int campos_ = 0;

  uint64_t u64();
  std::string nombre();
  Campo campo(int profundidad);
  // At least minimo fields, at most a few, fewer as the program grows.
  Programa campos(int profundidad, int minimo);
};

// ---- writing (escritura.cpp) ----------------------------------------------

void escribe(quibsave *c, const Programa &p);

// ---- reading (lectura.cpp) ------------------------------------------------

struct Lectura {
  bool texto = false;
  std::string donde;  // medium, for messages
  bool mal = false;   // a value was wrong
  std::string que;    // the first wrong value
};

// Reads p's fields as each one's leido, under its nombre_leido, and checks
// what each handed out unless the context is in error after it.
void lee(quibsave *c, const Programa &p, Lectura &r);

// ---- reads with other calls (otras_lecturas.cpp) --------------------------

enum class Cambio { tipo, nombre, campo_mas, elemento_mas, elemento_menos, sin_ultimo };

struct Otra {
  Programa p;
  Cambio cambio;
  bool puede_pasar = false;  // text may read it without a report (kind changes)
};

// The program p read with other calls, chosen by a and b; none when the
// change chosen does not apply to p.
std::optional<Otra> otra_lectura(const Programa &original, uint8_t a, uint8_t b);

// ---- media (medios.cpp) ---------------------------------------------------

struct Escrito {
  bool fallo = false;  // the write failed (reported)
  std::string bytes;   // what it wrote (the file after it, or the memory file)
};

// Writes p into the file ruta (which holds the old content before), and
// checks that the file and its folder are as the outcome says.
Escrito escribe_fichero(const Programa &p, const std::string &ruta, bool texto);
// Writes p into a memory file, *fm.
Escrito escribe_fichmem(const Programa &p, bool texto, fichmem **fm);

// Sends fm over a socket pair from a thread of its own: the bytes that
// arrived (all of them, until the sender closed), and whether a frame was
// received from them.
struct Enviado {
  bool enviado = false;
  std::string bytes;
};
Enviado envia(const fichmem *fm);

enum class Medio { fichero, fichmem, trama };

// The reads of what was written (a file's path, or bytes for a memory file
// or the content of a frame): with the same calls, no report, every value
// back, every closing 1; of a write that failed, every reader refuses it
// with one report; with other calls, one report, or (text, another kind)
// the values written.
void lee_igual(Medio m, bool texto, const std::string &ruta, const std::string &bytes,
               const Programa &p);
void lee_rechazado(Medio m, bool texto, const std::string &bytes, const Programa &p);
void lee_otra(Medio m, bool texto, const std::string &ruta, const std::string &bytes,
              const Otra &o);

}  // namespace propiedades

#endif
