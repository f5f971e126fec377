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

class Frontera {
 public:
  Frontera() {
#if defined(_WIN32)
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    pagina_ = si.dwPageSize;
    base_ = static_cast<char *>(
        VirtualAlloc(nullptr, 2 * pagina_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD antes;
    VirtualProtect(base_ + pagina_, pagina_, PAGE_NOACCESS, &antes);
#else
    pagina_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    base_ = static_cast<char *>(
        mmap(nullptr, 2 * pagina_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(base_ + pagina_, pagina_, PROT_NONE);
#endif
  }
  ~Frontera() {
#if defined(_WIN32)
    VirtualFree(base_, 0, MEM_RELEASE);
#else
    munmap(base_, 2 * pagina_);
#endif
  }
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
  size_t pagina_ = 0;
  char *base_ = nullptr;
};

}  // namespace prueba

#endif
