// fallos_prueba.h - what the fault suites of tests/fallos share: records
// read back as their encoding, an old and a new record to write, and the
// frame that carries a memory file over a socket.
#ifndef ZUNDRA_TEST_FALLOS_PRUEBA_H
#define ZUNDRA_TEST_FALLOS_PRUEBA_H

#include <string>
#include <thread>
#include <vector>

#include "fundix.h"
#include "red_prueba.h"
#include "registro_prueba.h"

namespace prueba {

// The encoding of a record in memory (binary), to compare records read.
inline std::string encoding_de(Registro &r) {
  fichmem *fm = escribe(r);
  std::string s = contenido(fm);
  fichmem_destruye(&fm);
  return s;
}

// A record read back by a callback, as its encoding; "" when none.
inline std::string leido(void *r) {
  if (r == nullptr) return "";
  Registro *l = static_cast<Registro *>(r);
  std::string s = encoding_de(*l);
  delete l;
  return s;
}

// Two records: the old one on disk, and the new one written over it.
struct Registros {
  Ejemplo viejo;
  Ejemplo nuevo;
  std::vector<unsigned char> bloque;
  std::string cadena = "el registro nuevo";
  explicit Registros(size_t bytes_del_bloque) : bloque(bytes_del_bloque) {
    for (size_t i = 0; i < bloque.size(); ++i) bloque[i] = static_cast<unsigned char>(i * 7);
    nuevo.r.i32 = -1;
    nuevo.r.cadena = cadena.data();
    nuevo.r.bloque = bloque.data();
    nuevo.r.num_bloque = static_cast<uint32_t>(bloque.size());
  }
};

// The bytes of the frame that carries fm over a socket.
inline std::string trama_de(const fichmem *fm) {
  Conexion k = conecta();
  std::string trama;
  std::thread lector([&] { trama = lee_hasta_el_cierre(k.a); });
  fichsock_graba_a_socket(fm, k.sb());
  cierra_socket(k.b);
  lector.join();
  cierra_socket(k.a);
  return trama;
}

}  // namespace prueba

#endif
