// frontera.h - two pages, the first readable and the second not, for tests
// that place a text so that it ends right before a page that cannot be
// read: a routine that reads blocks past a text's NUL must never cross
// into it.  Header only.
#ifndef PRUEBA_FRONTERA_H
#define PRUEBA_FRONTERA_H

#include <cstddef>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace prueba {

// The system's side: the page size, and two pages whose second cannot be
// read (and their release).
#if defined(_WIN32)
inline size_t tamano_de_pagina() {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  return si.dwPageSize;
}
inline char *dos_paginas_la_segunda_cerrada(size_t pagina) {
  char *base = static_cast<char *>(
      VirtualAlloc(nullptr, 2 * pagina, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  DWORD antes;
  VirtualProtect(base + pagina, pagina, PAGE_NOACCESS, &antes);
  return base;
}
inline void libera_paginas(char *base, size_t) {
  VirtualFree(base, 0, MEM_RELEASE);
}
#else
inline size_t tamano_de_pagina() {
  return static_cast<size_t>(sysconf(_SC_PAGESIZE));
}
inline char *dos_paginas_la_segunda_cerrada(size_t pagina) {
  char *base = static_cast<char *>(
      mmap(nullptr, 2 * pagina, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  mprotect(base + pagina, pagina, PROT_NONE);
  return base;
}
inline void libera_paginas(char *base, size_t pagina) {
  munmap(base, 2 * pagina);
}
#endif

class Frontera {
 public:
  Frontera() : pagina_(tamano_de_pagina()), base_(dos_paginas_la_segunda_cerrada(pagina_)) {}
  ~Frontera() { libera_paginas(base_, pagina_); }
  Frontera(const Frontera &) = delete;
  Frontera &operator=(const Frontera &) = delete;

  // s and its NUL placed so that the NUL is hueco bytes before the end of
  // the readable page.
  const char *pon(const std::string &s, size_t hueco = 0) {
    char *p = base_ + pagina_ - hueco - 1 - s.size();
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
  }

 private:
  size_t pagina_;
  char *base_;
};

}  // namespace prueba

#endif
