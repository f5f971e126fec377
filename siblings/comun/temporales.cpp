// temporales.cpp - the names of the writers' temporaries, the same on every
// system: a dot, the target's name, a random tail; and the words of the
// reasons the system layers give.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "sistema.h"

namespace zundra_sistema {

namespace {

// The tail of every temporary's name: ".zq", 16 lower-case hexadecimal
// digits of a random number, ".tmp".
constexpr size_t kCola = 3 + 16 + 4;

std::atomic<uint64_t> temporales{0};

// The system's random bits mixed with a counter (splitmix64), so that two
// names never repeat within the process even without the system's source:
// a name that nobody can guess cannot be planted in advance.
uint64_t aleatorio() {
  uint64_t v = metodos().azar();
  v += 0x9E3779B97F4A7C15ull * (temporales.fetch_add(1, std::memory_order_relaxed) + 1);
  v = (v ^ (v >> 30)) * 0xBF58476D1CE4E5B9ull;
  v = (v ^ (v >> 27)) * 0x94D049BB133111EBull;
  return v ^ (v >> 31);
}

// Units of a cut at largo that do not split a character: UTF-16 keeps a
// surrogate pair whole, UTF-8 a sequence.
template <class Caracter>
size_t sin_partir(const std::basic_string<Caracter> &r, size_t base, size_t largo) {
  if constexpr (sizeof(Caracter) == 1) {
    while (largo > 0 && (static_cast<unsigned char>(r[base + largo]) & 0xC0) == 0x80) --largo;
  } else {
    if (r[base + largo - 1] >= 0xD800 && r[base + largo - 1] < 0xDC00) --largo;
  }
  return largo;
}

// Text in the path's character type (the texts here are ASCII).
Ruta en_ruta(const char *ascii) {
  return Ruta(ascii, ascii + std::strlen(ascii));
}

}  // namespace

Ruta nombre_temporal(const Ruta &destino) {
  size_t base = inicio_componente(destino);
  size_t largo = destino.size() - base;
  if (largo > 64) largo = sin_partir(destino, base, 64);
  char cola[kCola + 1];
  std::snprintf(cola, sizeof cola, ".zq%016llx.tmp", static_cast<unsigned long long>(aleatorio()));
  return destino.substr(0, base) + en_ruta(".") + destino.substr(base, largo) + en_ruta(cola);
}

bool es_temporal(const Ruta &n) {
  if (n.size() < 1 + kCola || n[0] != '.') return false;
  size_t c = n.size() - kCola;
  if (n[c] != '.' || n[c + 1] != 'z' || n[c + 2] != 'q') return false;
  for (size_t i = c + 3; i < c + 19; ++i) {
    if (!((n[i] >= '0' && n[i] <= '9') || (n[i] >= 'a' && n[i] <= 'f'))) return false;
  }
  return n.compare(n.size() - 4, 4, en_ruta(".tmp")) == 0;
}

Ruta carpeta_de(const Ruta &ruta) {
  size_t base = inicio_componente(ruta);
  return base == 0 ? en_ruta(".") : ruta.substr(0, base);
}

std::string por_errno(int e) {
  return std::strerror(e);
}

std::string no_es_normal(const char *que) {
  return std::string("no es un fichero normal (") + que + ")";
}

}  // namespace zundra_sistema
