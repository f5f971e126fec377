// sistema.h - the system calls under quibio's files, one implementation
// per system (sistema_posix.cpp, sistema_windows.cpp; CMake compiles the
// one of the target): opening a regular file for reading, reads and
// writes straight on the system's handle (quibio buffers them itself), the
// exclusive temporary beside a target, its flush to disk and the
// replacement of the target by it, removal, and the cleanup of temporaries
// left by writers that died.  The temporaries' names are common
// (temporales.cpp).
#ifndef QUIBIO_SISTEMA_H
#define QUIBIO_SISTEMA_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "qbtipos.h"

namespace quibio::sistema {

// A path as the system takes it: UTF-16 on Windows, UTF-8 elsewhere.
#if defined(_WIN32)
using Ruta = std::wstring;
#else
using Ruta = std::string;
#endif

// The path of a file name given wide, before it is read as a Windows
// path, in *ruta; NULL, or the reason the name has no path (on Linux, a
// name with a lone surrogate, which has no UTF-8 form, or with U+FFFD,
// what a conversion leaves of narrow bytes that were not UTF-8: opening it
// would open another file than the one the bytes named).
const char *ruta_de(const qb_wchar *nombre, Ruta &ruta);

// Where the last component of a path begins.
size_t inicio_componente(const Ruta &ruta);

// 64 bits from the system's random source, or, without it, from the
// process and the clock.
uint64_t azar();

// The system's handle of an open file: a descriptor, or a Windows HANDLE.
#if defined(_WIN32)
using Mango = void *;
inline constexpr Mango kSinMango = nullptr;
#else
using Mango = int;
inline constexpr Mango kSinMango = -1;
#endif

// An open file: for reading, only mango; for writing, the temporary
// beside the file it replaces, in the folder fixed when the write opened.
struct Abierto {
  Mango mango = kSinMango;  // the file, or the temporary open for writing
  // The folder of the file replaced, open from the opening of the write
  // to its end: the temporary is made, named, renamed and removed in it,
  // whatever happens to its path meanwhile.  POSIX: destino and temporal
  // are names within it; Windows: full paths, of which the system is
  // given the last component relative to this handle.
  Mango carpeta = kSinMango;
  Ruta destino;   // the file replaced (symbolic links followed)
  Ruta temporal;  // the temporary's name ("" while it has none)
  // POSIX: the old file's permissions, given to the temporary once its
  // data is written (a write by its owner would drop set-id bits); 0 when
  // it was created with them.
  uint32_t permisos = 0;
};

// Opens a regular file for reading, shared with writers and with the
// replacement of its name: t.mango, and its size in *tam.  False with
// motivo for a file that cannot be opened or is not a regular file.
bool abre_lectura(const Ruta &ruta, Abierto &t, uint64_t *tam, std::string &motivo);

// Reads up to num bytes into destino, fewer only at the end of the file:
// *leidos.  False on a read error (*leidos then says what came first).
bool lee(Abierto &t, void *destino, size_t num, size_t *leidos);

// Writes all num bytes; false with motivo.
bool escribe(Abierto &t, const void *origen, size_t num, std::string &motivo);

// Closes t.mango (then kSinMango); false, with *motivo unless it is NULL
// (then nothing allocates), when the system reports a failure.
bool cierra(Abierto &t, std::string *motivo = nullptr);

// Checks the target as "w+" would (not a folder, writable) and creates
// the temporary, marked as the live writer's: t.mango, t.carpeta,
// t.destino and t.temporal.  Symbolic links are followed by the system,
// so that its protections and permissions decide.  An existing target's
// permissions carry over.  False with motivo (nothing then stays open).
bool crea_temporal(const Ruta &destino, Abierto &t, std::string &motivo);

// Flushes the temporary's data to the disk.
bool vacia_a_disco(Abierto &t, std::string &motivo);

// Gives an unnamed temporary its name beside the target (nothing to do
// when it has one).
bool nombra_temporal(Abierto &t, std::string &motivo);

// Renames the temporary over the target.  May close t.mango (then
// kSinMango).
bool reemplaza(Abierto &t, std::string &motivo);

// Removes the temporary (nothing when it has no name yet), in its folder.
void borra_temporal(Abierto &t);

// At the end of a write, in its folder: makes the rename durable (when
// confirmado) and, once per folder and process, removes the temporaries
// whose writers are gone.
void termina_carpeta(Abierto &t, bool confirmado);

// Closes t.carpeta, if open (then kSinMango).
void suelta_carpeta(Abierto &t);

// ---- common to both systems (temporales.cpp) ---------------------------

// A fresh temporary name beside destino: the same folder, a dot, the
// target's name (cut to 64 units without splitting a character), ".zq",
// 16 lower-case hexadecimal digits of a random number, ".tmp".
Ruta nombre_temporal(const Ruta &destino);

// True when a file name (no folder) has the form of a temporary.
bool es_temporal(const Ruta &nombre);

// The folder of a path, as the system takes it ("." for a bare name).
Ruta carpeta_de(const Ruta &ruta);

// The reason for errno e, in words.
std::string por_errno(int e);

// A system file of any other kind than a regular file, in words.
std::string no_es_normal(const char *que);

}  // namespace quibio::sistema

#endif
