// sistema.h - the system layer under the siblings: every call that a
// sibling makes to the system's files, file dates, sockets and random
// source, one implementation per system (sistema_posix.cpp,
// sistema_windows.cpp; CMake compiles the one of the target), in the
// manner of a VFS.  Callers reach the system through the table of
// methods (Metodos), which tests swap or wrap to inject faults; each
// library that links this static layer has its own table.  What is
// common to both systems (the reading of names, the temporaries' names,
// the commit of a write) is in rutas.cpp, temporales.cpp and escritura.cpp,
// and the table that the callers go through in metodos.cpp.
#ifndef ZUNDRA_SISTEMA_H
#define ZUNDRA_SISTEMA_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "qbtipos.h"

namespace zundra_sistema {

// A path as the system takes it: UTF-16 on Windows, UTF-8 elsewhere.
#if defined(_WIN32)
using Ruta = std::wstring;
#else
using Ruta = std::string;
#endif

// ---- names (rutas.cpp and the system's file) ---------------------------

// The path of a file name given wide, read as a Windows path ("\\" and
// "/" both separate components, nombre_ruta.h), in *ruta; NULL, or the
// reason the name has no path: an empty name; a name that nombre_ruta.h's
// a_sistema refuses (a folder, a drive on Linux, a device name); on Linux
// a name with a lone surrogate, which has no UTF-8 form, or with U+FFFD,
// what a conversion leaves of narrow bytes that were not UTF-8 (opening
// it would open another file than the one the bytes named).  The one
// place where names become paths.
const char *ruta_de(const qb_wchar *nombre, Ruta &ruta);

// As ruta_de for a narrow name (UTF-8 on Linux, the ANSI code page on
// Windows), converted to wide as the narrow entries of the siblings
// convert theirs: bytes that are not text give U+FFFD, refused as above.
const char *ruta_de_estrecho(const char *nombre, Ruta &ruta);

// The system's conversion of a wide name to its path, in one pass: the
// first step of ruta_de, before the name rule.
const char *convierte(const qb_wchar *nombre, Ruta &ruta);

// Where the last component of a path begins.
size_t inicio_componente(const Ruta &ruta);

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

// Where a socket call left its transfer or wait.
enum class Estado {
  hecho,         // bytes moved (a wait: the socket is ready)
  cerrado,       // a receive found the peer's end of the stream
  interrumpido,  // a signal cut the call short: call again
  esperar,       // nothing can move yet without blocking: wait, then call again
  plazo,         // the caller's limit on the socket (SO_RCVTIMEO, SO_SNDTIMEO) ran out;
                 // a wait: its own time ran out
  fallo,         // the call failed (a reset, a socket that is none)
};

// A stream socket as the system names it: a SOCKET, or a descriptor.
#if defined(_WIN32)
using Zocalo = uintptr_t;
#else
using Zocalo = int;
#endif

// One piece of a gathered send.
struct Pieza {
  const void *datos;
  size_t largo;
};

// The methods through which a library reaches the system.  Each entry is
// one system operation; metodos() holds the system's own (del_sistema())
// until a test swaps or wraps an entry to make it fail, or stall, or move
// fewer bytes: the callers cannot tell.  Entries that report a failure
// give its reason in motivo.
struct Metodos {
  // ---- files

  // Opens a regular file for reading, shared with writers and with the
  // replacement of its name: t.mango, and its size in *tam.  False with
  // motivo for a file that cannot be opened or is not a regular file.
  bool (*abre_lectura)(const Ruta &ruta, Abierto &t, uint64_t *tam, std::string &motivo);

  // Reads up to num bytes into destino, fewer only at the end of the
  // file: *leidos.  False on a read error (*leidos then says what came
  // first).
  bool (*lee)(Abierto &t, void *destino, size_t num, size_t *leidos);

  // Writes all num bytes; false with motivo.
  bool (*escribe)(Abierto &t, const void *origen, size_t num, std::string &motivo);

  // Closes t.mango (then kSinMango); false, with *motivo unless it is
  // NULL (then nothing allocates), when the system reports a failure.
  bool (*cierra)(Abierto &t, std::string *motivo);

  // Checks the target as "w+" would (not a folder, writable) and creates
  // the temporary, marked as the live writer's: t.mango, t.carpeta,
  // t.destino and t.temporal.  Symbolic links are followed by the
  // system, so that its protections and permissions decide.  An existing
  // target's permissions carry over.  False with motivo (nothing then
  // stays open).
  bool (*crea_temporal)(const Ruta &destino, Abierto &t, std::string &motivo);

  // POSIX: opens an unnamed temporary (O_TMPFILE) in the open folder
  // carpeta with the permissions given, or kSinMango with errno set (a
  // refusal that says the file system makes none is remembered for the
  // folder, and named temporaries are made there instead).  Called by
  // crea_temporal; Windows makes every temporary with its name.
  Mango (*abre_anonimo)(Mango carpeta, uint32_t permisos);

  // Flushes the temporary's data to the disk.
  bool (*vacia_a_disco)(Abierto &t, std::string &motivo);

  // Gives an unnamed temporary its name beside the target (nothing to do
  // when it has one).
  bool (*nombra_temporal)(Abierto &t, std::string &motivo);

  // Renames the temporary over the target.  May close t.mango (then
  // kSinMango).
  bool (*reemplaza)(Abierto &t, std::string &motivo);

  // Removes the temporary (nothing when it has no name yet), in its
  // folder.
  void (*borra_temporal)(Abierto &t);

  // At the end of a write, in its folder: makes the rename durable (when
  // confirmado) and, once per folder and process, removes the
  // temporaries whose writers are gone.
  void (*termina_carpeta)(Abierto &t, bool confirmado);

  // Closes t.carpeta, if open (then kSinMango).
  void (*suelta_carpeta)(Abierto &t);

  // The time of the last write of a file or folder, in Unix seconds;
  // false when it cannot be reached.
  bool (*fecha_de)(const Ruta &ruta, int64_t *segundos);

  // Sets that time (the access time stays as it is); false when the file
  // or folder cannot be reached or changed.
  bool (*pon_fecha)(const Ruta &ruta, int64_t segundos);

  // 64 bits from the system's random source, or, without it, from the
  // process and the clock.
  uint64_t (*azar)();

  // ---- stream sockets

  // Whether the process can use sockets (Windows: Winsock started, once
  // per process, from any thread).
  bool (*sockets_listos)();

  // The caller's time limit on s for receiving (leer) or sending, in
  // milliseconds (rounded up); -1 for none.
  int (*plazo_ms)(Zocalo s, bool leer);

  // One send of the n pieces (at most 4) in order, as much of them as the system
  // takes: hecho with *enviados (at least 1), or why nothing went.  A
  // peer gone never raises a signal.
  Estado (*envia)(Zocalo s, const Pieza *piezas, int n, size_t *enviados);

  // One receive of up to n bytes into destino: hecho with *recibidos (at
  // least 1), cerrado at the peer's end, or why nothing came.
  Estado (*recibe)(Zocalo s, void *destino, size_t n, size_t *recibidos);

  // Waits at most ms milliseconds (-1: no limit) until s can be read
  // (leer) or written: hecho when it can, plazo when the time ran out,
  // interrumpido when a signal came first, fallo when the wait failed.
  Estado (*espera)(Zocalo s, bool leer, int ms);

  // The system's monotonic clock, in milliseconds from an arbitrary
  // start: what the time limits on sockets are counted by.
  int64_t (*ahora_ms)();
};

// The table this library's calls go through: the system's own methods
// unless a test changed an entry.  Change entries only while no other
// thread uses the library.
Metodos &metodos();

// The system's own methods (what a wrapper calls on).
const Metodos &del_sistema();

// ---- the commit of a write (escritura.cpp) ------------------------------

// Ends a write to the temporary t: when escrito, flushes it to disk,
// names it and renames it over the target, so that the target is
// replaced whole or not at all; closes it; removes it when anything
// failed or nothing is to be committed.  True when the target was
// replaced; else, when a step failed, *fallo says which and why ("fallo
// al vaciar a disco (...)").  The folder stays open for termina_carpeta.
bool confirma(Abierto &t, bool escrito, std::string &fallo);

// ---- the temporaries' names and the words of reasons (temporales.cpp) -----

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

}  // namespace zundra_sistema

#endif
