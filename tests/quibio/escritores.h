// escritores.h - the two writers that replace a file whole, for the
// hostile-neighbour tests that each must pass: quibio's file write
// (lc_fopen "w+b") and quibtxt's text writer (ctxt_crea_en_fichero).
#ifndef ZUNDRA_TEST_ESCRITORES_H
#define ZUNDRA_TEST_ESCRITORES_H

#include <cerrno>
#include <cstdint>
#include <string>

#include "quibio.h"
#include "quibtxt.h"
#include "sistema.h"
#include "soporte.h"

namespace prueba {

enum class Escritor { quibio, quibtxt };
inline constexpr Escritor kEscritores[] = {Escritor::quibio, Escritor::quibtxt};

inline const char *nombre_de(Escritor e) {
  return e == Escritor::quibio ? "quibio" : "quibtxt";
}

// Replaces (or creates) the file nombre (ASCII) with datos through e;
// true when the writer says it did.
inline bool graba_con(Escritor e, const std::string &nombre, const std::string &datos) {
  if (e == Escritor::quibio) {
    std::u16string n = u16(nombre);
    lc_fichero *f = f_lc_fopen_u(wc(n), QB_W("w+b"), "prueba (ESCRITORES)", 1);
    if (f == nullptr) return false;
    bool bien = lc_fwrite(f, datos.data(), static_cast<uint32_t>(datos.size())) == 1;
    return lc_fclose(f) == 1 && bien;
  }
  ctxt_escritor *t = ctxt_crea_en_fichero(nombre.c_str(), FALSO);
  if (t == nullptr) return false;
  ctxt_escr_string_sin_salto_de_linea(datos.c_str(), t);
  return ctxt_cierra(&t) == CIERTO;
}

// A write through e, open from its making to cierra: the temporary
// exists meanwhile, and the target is replaced at cierra.
class Escritura {
 public:
  Escritura(Escritor e, const std::string &nombre) {
    if (e == Escritor::quibio) {
      std::u16string n = u16(nombre);
      f_ = f_lc_fopen_u(wc(n), QB_W("w+b"), "prueba (ESCRITORES)", 2);
    } else {
      t_ = ctxt_crea_en_fichero(nombre.c_str(), FALSO);
    }
  }
  ~Escritura() { cierra(); }
  Escritura(const Escritura &) = delete;
  Escritura &operator=(const Escritura &) = delete;

  bool abierta() const { return f_ != nullptr || t_ != nullptr; }
  // Writes datos (text, for quibtxt); true when the writer took them.
  bool escribe(const std::string &datos) {
    if (f_ != nullptr) return lc_fwrite(f_, datos.data(), static_cast<uint32_t>(datos.size())) == 1;
    if (t_ == nullptr) return false;
    ctxt_escr_string_sin_salto_de_linea(datos.c_str(), t_);
    return ctxt_sin_error(t_) == CIERTO;
  }
  // Closes the write; true when the target was replaced.
  bool cierra() {
    bool bien = false;
    if (f_ != nullptr) bien = lc_fclose(f_) == 1;
    if (t_ != nullptr) bien = ctxt_cierra(&t_) == CIERTO;
    f_ = nullptr;
    t_ = nullptr;
    return bien;
  }

 private:
  lc_fichero *f_ = nullptr;
  ctxt_escritor *t_ = nullptr;
};

// While it lives, writes through e name their temporary from the start
// (Linux: as on a file system without O_TMPFILE): quibio's first one by
// quibio_falla_en("tmpfile"), quibtxt's every one through its table.
class SinAnonimo {
 public:
  explicit SinAnonimo(Escritor e)
      : e_(e), tabla_(static_cast<zundra_sistema::Metodos *>(ctxt_nousar_sistema())) {
    if (e_ == Escritor::quibio) {
      quibio_falla_en("tmpfile", 1);
    } else {
      propio_ = tabla_->abre_anonimo;
      tabla_->abre_anonimo = [](zundra_sistema::Mango, uint32_t) {
        errno = EOPNOTSUPP;
        return zundra_sistema::kSinMango;
      };
    }
  }
  ~SinAnonimo() {
    if (e_ == Escritor::quibio) {
      quibio_falla_en("tmpfile", 0);
    } else {
      tabla_->abre_anonimo = propio_;
    }
  }
  SinAnonimo(const SinAnonimo &) = delete;
  SinAnonimo &operator=(const SinAnonimo &) = delete;

 private:
  Escritor e_;
  zundra_sistema::Metodos *tabla_;
  zundra_sistema::Mango (*propio_)(zundra_sistema::Mango, uint32_t) = nullptr;
};

}  // namespace prueba

#endif
