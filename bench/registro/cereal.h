// cereal's side of the record benchmarks (registro_comun.h): the same
// record for cereal, with the same field names, the stream buffers its
// rows write into and read from, and what the Banco keeps for them.
// Included by banco.cpp alone, with BENCH_CON_CEREAL.
#ifndef BENCH_REGISTRO_CEREAL_H
#define BENCH_REGISTRO_CEREAL_H

#include <cereal/archives/binary.hpp>
#include <cereal/archives/json.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>
#include <cstring>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "registro_comun.h"

namespace bench {

struct RegistroCereal {
  int32_t enteros[kEnteros];
  double reales[kReales];
  std::string cadenas[kCadenas];
  std::vector<double> serie;

  template <class Archivo>
  void serialize(Archivo &ar) {
    for (int i = 0; i < kEnteros; ++i) ar(cereal::make_nvp(kNombresEnteros[i], enteros[i]));
    for (int i = 0; i < kReales; ++i) ar(cereal::make_nvp(kNombresReales[i], reales[i]));
    for (int i = 0; i < kCadenas; ++i) ar(cereal::make_nvp(kNombresCadenas[i], cadenas[i]));
    ar(cereal::make_nvp("serie", serie));
  }
};

inline RegistroCereal a_cereal(const Fuente &f) {
  RegistroCereal c;
  const Registro *r = f.registro();
  std::memcpy(c.enteros, r->enteros, sizeof c.enteros);
  std::memcpy(c.reales, r->reales, sizeof c.reales);
  for (int i = 0; i < kCadenas; ++i) c.cadenas[i] = f.cadena(i);
  c.serie = f.serie();
  return c;
}

// A read-only stream buffer over bytes already in memory, so that reading
// with cereal costs no copy of its input.
class BufferLectura : public std::streambuf {
 public:
  BufferLectura() = default;
  BufferLectura(const char *datos, size_t num) { apunta(datos, num); }
  void apunta(const char *datos, size_t num) {
    char *p = const_cast<char *>(datos);
    setg(p, p, p + num);
  }
  // Back to the first byte, for the next read through the same stream.
  void rebobina() { setg(eback(), eback(), egptr()); }
};

// A write stream buffer over a string that it keeps from one record to the
// next: the put area is the string's room, grown by doubling when a record
// does not fit, so a record after the first allocates nothing.
class BufferCadena : public std::streambuf {
 public:
  explicit BufferCadena(size_t reserva) : s_(reserva, '\0') { vacia(); }
  // Starts the next record at the beginning of the same room.
  void vacia() { setp(&s_[0], &s_[0] + s_.size()); }
  size_t longitud() const { return static_cast<size_t>(pptr() - pbase()); }
  const char *datos() const { return s_.data(); }

 protected:
  int_type overflow(int_type c) override {
    const size_t n = longitud();
    s_.resize(2 * s_.size() + 1);
    setp(&s_[0], &s_[0] + s_.size());
    pbump(static_cast<int>(n));
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

 private:
  std::string s_;
};
// What the cereal rows keep from one run to the next: the record, its
// binary and JSON forms, and the streams, buffers and record they reuse.
struct EstadoCereal {
  RegistroCereal registro;
  std::string binario, json;
  std::ostringstream flujo_reusado;
  BufferCadena cadena_reusada{64 << 10}, json_reusado{64 << 10};
  RegistroCereal lectura_reusada;
  // One input stream kept from read to read over the binary form.
  BufferLectura buffer_lectura;
  std::istream flujo_lectura{&buffer_lectura};
};

}  // namespace bench

#endif
