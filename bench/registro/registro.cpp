// The benchmarks' record: its sample values, our write and read callbacks
// over it, and the hand-written memcpy encoder of the same fields
// (registro_comun.h).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "quibstr.h"
#include "registro_comun.h"

namespace bench {

const char *const kNombresEnteros[kEnteros] = {"entero_0", "entero_1", "entero_2", "entero_3",
                                               "entero_4", "entero_5", "entero_6", "entero_7",
                                               "entero_8", "entero_9"};
const char *const kNombresReales[kReales] = {"real_0", "real_1", "real_2", "real_3", "real_4",
                                             "real_5", "real_6", "real_7", "real_8", "real_9"};
const char *const kNombresCadenas[kCadenas] = {"cadena_0", "cadena_1", "cadena_2", "cadena_3",
                                               "cadena_4"};

Fuente::Fuente(uint32_t num_serie) : serie_(num_serie) {
  static const char *const textos[kCadenas] = {"alfa", "nombre del campo", "x", "ruta/al/fichero.h",
                                               "valor_por_defecto"};
  for (int i = 0; i < kEnteros; ++i) registro_.enteros[i] = (i - 4) * 98765 + i * i * 7;
  registro_.enteros[0] = INT32_MIN;
  registro_.enteros[kEnteros - 1] = INT32_MAX;
  for (int i = 0; i < kReales; ++i) registro_.reales[i] = 1.0 / (i + 3) + i * 1000.25;
  for (int i = 0; i < kCadenas; ++i) cadenas_[i] = textos[i];
  for (uint32_t i = 0; i < num_serie; ++i) serie_[i] = std::sin(i * 0.001) * 1000.0;
  for (int i = 0; i < kCadenas; ++i) registro_.cadenas[i] = cadenas_[i].data();
  registro_.serie = serie_.data();
  registro_.num_serie = num_serie;
}

// ---- our callbacks ----------------------------------------------------

// Registers every field of the record: the write callback, and the body of
// the read one.
void registra_campos(Registro *r, quibsave *c) {
  for (int i = 0; i < kEnteros; ++i) quibsave_int32(c, kNombresEnteros[i], &r->enteros[i]);
  for (int i = 0; i < kReales; ++i) quibsave_double(c, kNombresReales[i], &r->reales[i]);
  for (int i = 0; i < kCadenas; ++i) quibsave_cadena(c, kNombresCadenas[i], &r->cadenas[i]);
  quibsave_array_double(c, "serie", &r->serie, &r->num_serie);
}

void graba_registro(void *estructura, quibsave *c) {
  registra_campos(static_cast<Registro *>(estructura), c);
}

void *lee_registro(quibsave *c) {
  auto *r = static_cast<Registro *>(std::calloc(1, sizeof(Registro)));
  if (r != nullptr) registra_campos(r, c);
  return r;
}

// Releases a record made by lee_registro.
void libera_leido(Registro *r) {
  if (r == nullptr) return;
  for (char *&s : r->cadenas) quibstr_destruye_opcional(&s);
  std::free(r->serie);
  std::free(r);
}

// Whether a record read holds the source's values.
bool igual_a_fuente(const Registro *r, const Fuente &f) {
  const Registro *o = f.registro();
  if (r == nullptr || r->num_serie != o->num_serie) return false;
  if (std::memcmp(r->enteros, o->enteros, sizeof r->enteros) != 0 ||
      std::memcmp(r->reales, o->reales, sizeof r->reales) != 0)
    return false;
  for (int i = 0; i < kCadenas; ++i)
    if (r->cadenas[i] == nullptr || f.cadena(i) != r->cadenas[i]) return false;
  return r->num_serie == 0 || std::memcmp(r->serie, o->serie, r->num_serie * sizeof(double)) == 0;
}

// ---- the memcpy encoder ------------------------------------------------

std::vector<uint8_t> codifica(const Registro &r) {
  size_t largos[kCadenas];
  size_t total = sizeof r.enteros + sizeof r.reales + 4 + r.num_serie * sizeof(double);
  for (int i = 0; i < kCadenas; ++i) total += 4 + (largos[i] = std::strlen(r.cadenas[i]));
  std::vector<uint8_t> v(total);
  uint8_t *p = v.data();
  std::memcpy(p, r.enteros, sizeof r.enteros);
  p += sizeof r.enteros;
  std::memcpy(p, r.reales, sizeof r.reales);
  p += sizeof r.reales;
  for (int i = 0; i < kCadenas; ++i) {
    const uint32_t n = static_cast<uint32_t>(largos[i]);
    std::memcpy(p, &n, 4);
    std::memcpy(p + 4, r.cadenas[i], n);
    p += 4 + n;
  }
  std::memcpy(p, &r.num_serie, 4);
  std::memcpy(p + 4, r.serie, r.num_serie * sizeof(double));
  return v;
}

// Releases a record made by decodifica.
void libera_decodificado(Registro *r) {
  if (r == nullptr) return;
  for (char *s : r->cadenas) std::free(s);
  std::free(r->serie);
  std::free(r);
}

// Decodes what codifica wrote, checking every length against the input;
// nullptr for input that does not hold a whole record.
Registro *decodifica(const uint8_t *p, size_t n) {
  auto *r = static_cast<Registro *>(std::calloc(1, sizeof(Registro)));
  if (r == nullptr) return nullptr;
  const uint8_t *fin = p + n;
  auto toma = [&](void *destino, size_t num) {
    if (static_cast<size_t>(fin - p) < num) return false;
    std::memcpy(destino, p, num);
    p += num;
    return true;
  };
  bool bien = toma(r->enteros, sizeof r->enteros) && toma(r->reales, sizeof r->reales);
  for (int i = 0; bien && i < kCadenas; ++i) {
    uint32_t largo = 0;
    bien = toma(&largo, 4) && static_cast<size_t>(fin - p) >= largo;
    if (bien) {
      r->cadenas[i] = static_cast<char *>(std::malloc(largo + 1u));
      bien = r->cadenas[i] != nullptr && toma(r->cadenas[i], largo);
      if (bien) r->cadenas[i][largo] = '\0';
    }
  }
  bien = bien && toma(&r->num_serie, 4) &&
         static_cast<size_t>(fin - p) / sizeof(double) >= r->num_serie;
  if (bien) {
    r->serie = static_cast<double *>(std::malloc(r->num_serie * sizeof(double) + 1));
    bien = r->serie != nullptr && toma(r->serie, r->num_serie * sizeof(double));
  }
  if (!bien) {
    libera_decodificado(r);
    return nullptr;
  }
  return r;
}

// The whole content of a file, or "" when it cannot be read.
std::string lee_fichero(const std::string &ruta) {
  std::ifstream is(ruta, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>());
}

}  // namespace bench
