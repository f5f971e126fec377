// The record benchmarks, shared by the Linux program (Google Benchmark)
// and the Windows one (self-timed): a record of 10 integers, 10 doubles, 5
// short strings and a sequence of doubles, and every operation timed on it:
//  - ours: binary write and read through a memory file, editable-text
//    write and read through a file, equality and checksum of a record of
//    1 MiB, all through our write and read callbacks (the sequence through
//    the bulk field quibsave_array_double);
//  - a hand-written memcpy encoder and decoder of the same fields (the
//    fastest an encoder can be: one allocation, one memcpy a field), and
//    equality and checksum by encoding with it and comparing or
//    checksumming the bytes;
//  - cereal (when BENCH_CON_CEREAL is defined): the same record, with the
//    same field names, through its binary archive (in memory) and its JSON
//    archive (to a file).
// The drivers walk the table of operations (Banco::operaciones): they run
// an operation's check once, and time it only when the check passes.
#ifndef BENCH_REGISTRO_COMUN_H
#define BENCH_REGISTRO_COMUN_H

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fundix.h"
#include "quibio.h"
#include "quibstr.h"
#include "temporal.h"
#include "zundra.h"

#ifdef BENCH_CON_CEREAL
#include <cereal/archives/binary.hpp>
#include <cereal/archives/json.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>
#endif

namespace bench {

constexpr int kEnteros = 10;
constexpr int kReales = 10;
constexpr int kCadenas = 5;
// The sequence of the ordinary record, and of the record of 1 MiB.
constexpr uint32_t kSerie = 1000;
constexpr uint32_t kSerieGrande = (1u << 20) / sizeof(double);

inline const char *const kNombresEnteros[kEnteros] = {
    "entero_0", "entero_1", "entero_2", "entero_3", "entero_4",
    "entero_5", "entero_6", "entero_7", "entero_8", "entero_9"};
inline const char *const kNombresReales[kReales] = {"real_0", "real_1", "real_2", "real_3",
                                                    "real_4", "real_5", "real_6", "real_7",
                                                    "real_8", "real_9"};
inline const char *const kNombresCadenas[kCadenas] = {"cadena_0", "cadena_1", "cadena_2",
                                                      "cadena_3", "cadena_4"};

// The record as our callbacks see it.  A record read by lee_registro owns
// its strings (quibstr) and its sequence (malloc); one decoded by
// decodifica owns them through malloc; a record made by Fuente borrows
// them from it.
struct Registro {
  int32_t enteros[kEnteros];
  double reales[kReales];
  char *cadenas[kCadenas];
  double *serie;
  uint32_t num_serie;
};

// The values of a sample record, and a Registro that borrows them.
class Fuente {
 public:
  explicit Fuente(uint32_t num_serie) : serie_(num_serie) {
    static const char *const textos[kCadenas] = {"alfa", "nombre del campo", "x",
                                                 "ruta/al/fichero.h", "valor_por_defecto"};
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
  Fuente(const Fuente &) = delete;
  Fuente &operator=(const Fuente &) = delete;

  Registro *registro() { return &registro_; }
  const Registro *registro() const { return &registro_; }
  const std::string &cadena(int i) const { return cadenas_[i]; }
  const std::vector<double> &serie() const { return serie_; }

 private:
  Registro registro_{};
  std::string cadenas_[kCadenas];
  std::vector<double> serie_;
};

// ---- our callbacks ----------------------------------------------------

// Registers every field of the record: the write callback, and the body of
// the read one.
inline void registra_campos(Registro *r, quibsave *c) {
  for (int i = 0; i < kEnteros; ++i) quibsave_int32(c, kNombresEnteros[i], &r->enteros[i]);
  for (int i = 0; i < kReales; ++i) quibsave_double(c, kNombresReales[i], &r->reales[i]);
  for (int i = 0; i < kCadenas; ++i) quibsave_cadena(c, kNombresCadenas[i], &r->cadenas[i]);
  quibsave_array_double(c, "serie", &r->serie, &r->num_serie);
}

inline void graba_registro(void *estructura, quibsave *c) {
  registra_campos(static_cast<Registro *>(estructura), c);
}

inline void *lee_registro(quibsave *c) {
  auto *r = static_cast<Registro *>(std::calloc(1, sizeof(Registro)));
  if (r != nullptr) registra_campos(r, c);
  return r;
}

// Releases a record made by lee_registro.
inline void libera_leido(Registro *r) {
  if (r == nullptr) return;
  for (char *&s : r->cadenas) quibstr_destruye_opcional(&s);
  std::free(r->serie);
  std::free(r);
}

// Whether a record read holds the source's values.
inline bool igual_a_fuente(const Registro *r, const Fuente &f) {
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
// Layout: the integers and doubles as they lie in memory, each string as a
// 32-bit length and its bytes, the sequence as a 32-bit count and its
// doubles.

inline std::vector<uint8_t> codifica(const Registro &r) {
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
inline void libera_decodificado(Registro *r) {
  if (r == nullptr) return;
  for (char *s : r->cadenas) std::free(s);
  std::free(r->serie);
  std::free(r);
}

// Decodes what codifica wrote, checking every length against the input;
// nullptr for input that does not hold a whole record.
inline Registro *decodifica(const uint8_t *p, size_t n) {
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

#ifdef BENCH_CON_CEREAL
// ---- the same record for cereal ----------------------------------------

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
  BufferLectura(const char *datos, size_t num) {
    char *p = const_cast<char *>(datos);
    setg(p, p, p + num);
  }
};
#endif

// ---- the operations ----------------------------------------------------------

// A CRC-32 of a block (zlib's), the reference that the checksum row uses.
using FuncionCrc = uint32_t (*)(const void *datos, size_t num);

class Banco;

// One timed operation: its result is only there to be kept from the
// optimiser.  comprueba gives nullptr when the operation does its work
// right, or what is wrong.
struct Operacion {
  const char *nombre;
  size_t (Banco::*hace)();
  const char *(Banco::*comprueba)();
  // Bytes of record each run moves (0: the figure is records per second).
  double bytes;
  // Whether it touches files (timed by the clock, not CPU time).
  bool con_ficheros;
};

class Banco {
 public:
  explicit Banco(FuncionCrc crc_referencia)
      : crc_referencia_(crc_referencia),
        fuente_(kSerie),
        grande_a_(kSerieGrande),
        grande_b_(kSerieGrande),
        codificado_(codifica(*fuente_.registro())),
        ruta_escribe_(carpeta_.fichero("escribe.txt")),
        ruta_lee_(carpeta_.fichero("lee.txt")) {
    fm_ = fistruct_nousar_graba_fichmem(fuente_.registro(), graba_registro);
    fistruct_nousar_graba_texto_editable(fuente_.registro(), ruta_lee_.c_str(), graba_registro);
#ifdef BENCH_CON_CEREAL
    cereal_ = a_cereal(fuente_);
    ruta_json_escribe_ = carpeta_.fichero("escribe.json");
    ruta_json_lee_ = carpeta_.fichero("lee.json");
    {
      std::ostringstream os;
      {
        cereal::BinaryOutputArchive ar(os);
        ar(cereal_);
      }
      binario_cereal_ = os.str();
    }
    std::ofstream os(ruta_json_lee_, std::ios::binary | std::ios::trunc);
    cereal::JSONOutputArchive ar(os);
    ar(cereal::make_nvp("registro", cereal_));
#endif
  }
  ~Banco() {
    fichmem_destruye(&fm_);
  }
  Banco(const Banco &) = delete;
  Banco &operator=(const Banco &) = delete;

  static const std::vector<Operacion> &operaciones() {
    static const std::vector<Operacion> lista = {
        {"BM_bin_escribe_nuestro", &Banco::bin_escribe_nuestro, &Banco::comprueba_bin_escribe, 0,
         false},
        {"BM_bin_lee_nuestro", &Banco::bin_lee_nuestro, &Banco::comprueba_bin_lee, 0, false},
        {"BM_bin_escribe_memcpy", &Banco::bin_escribe_memcpy, nullptr, 0, false},
        {"BM_bin_lee_memcpy", &Banco::bin_lee_memcpy, nullptr, 0, false},
#ifdef BENCH_CON_CEREAL
        {"BM_bin_escribe_cereal", &Banco::bin_escribe_cereal, nullptr, 0, false},
        {"BM_bin_lee_cereal", &Banco::bin_lee_cereal, nullptr, 0, false},
#endif
        {"BM_texto_escribe_nuestro", &Banco::texto_escribe_nuestro, &Banco::comprueba_texto_escribe,
         0, true},
        {"BM_texto_lee_nuestro", &Banco::texto_lee_nuestro, &Banco::comprueba_texto_lee, 0, true},
#ifdef BENCH_CON_CEREAL
        {"BM_texto_escribe_cereal", &Banco::texto_escribe_cereal, nullptr, 0, true},
        {"BM_texto_lee_cereal", &Banco::texto_lee_cereal, nullptr, 0, true},
#endif
        {"BM_iguales_nuestro", &Banco::iguales_nuestro, &Banco::comprueba_iguales, 1 << 20, false},
        {"BM_iguales_memcpy", &Banco::iguales_memcpy, nullptr, 1 << 20, false},
        {"BM_crc_nuestro", &Banco::crc_nuestro, &Banco::comprueba_crc, 1 << 20, false},
        {"BM_crc_memcpy", &Banco::crc_memcpy, nullptr, 1 << 20, false},
    };
    return lista;
  }

  // Binary, through a memory file.
  size_t bin_escribe_nuestro() {
    fichmem *fm = fistruct_nousar_graba_fichmem(fuente_.registro(), graba_registro);
    const size_t r = fichmem_longitud(fm);
    fichmem_destruye(&fm);
    return r;
  }
  size_t bin_lee_nuestro() {
    auto *r = static_cast<Registro *>(fistruct_nousar_lee_fichmem(fm_, lee_registro));
    const size_t n = r == nullptr ? 0 : r->num_serie;
    libera_leido(r);
    return n;
  }
  size_t bin_escribe_memcpy() {
    return codifica(*fuente_.registro()).size();
  }
  size_t bin_lee_memcpy() {
    Registro *r = decodifica(codificado_.data(), codificado_.size());
    const size_t n = r == nullptr ? 0 : r->num_serie;
    libera_decodificado(r);
    return n;
  }

  // Editable text, through a file.
  size_t texto_escribe_nuestro() {
    fistruct_nousar_graba_texto_editable(fuente_.registro(), ruta_escribe_.c_str(), graba_registro);
    return 1;
  }
  size_t texto_lee_nuestro() {
    auto *r = static_cast<Registro *>(
        fistruct_nousar_lee_texto_editable(ruta_lee_.c_str(), lee_registro));
    const size_t n = r == nullptr ? 0 : r->num_serie;
    libera_leido(r);
    return n;
  }

#ifdef BENCH_CON_CEREAL
  size_t bin_escribe_cereal() {
    std::ostringstream os;
    {
      cereal::BinaryOutputArchive ar(os);
      ar(cereal_);
    }
    return static_cast<size_t>(os.tellp());
  }
  size_t bin_lee_cereal() {
    BufferLectura buf(binario_cereal_.data(), binario_cereal_.size());
    std::istream is(&buf);
    RegistroCereal r;
    {
      cereal::BinaryInputArchive ar(is);
      ar(r);
    }
    return r.serie.size();
  }
  size_t texto_escribe_cereal() {
    std::ofstream os(ruta_json_escribe_, std::ios::binary | std::ios::trunc);
    {
      cereal::JSONOutputArchive ar(os);
      ar(cereal::make_nvp("registro", cereal_));
    }
    return 1;
  }
  size_t texto_lee_cereal() {
    std::ifstream is(ruta_json_lee_, std::ios::binary);
    RegistroCereal r;
    {
      cereal::JSONInputArchive ar(is);
      ar(cereal::make_nvp("registro", r));
    }
    return r.serie.size();
  }
#endif

  // Equality and checksum of a record of 1 MiB.
  size_t iguales_nuestro() {
    return static_cast<size_t>(
        fistruct_nousar_son_iguales(grande_a_.registro(), grande_b_.registro(), graba_registro));
  }
  size_t iguales_memcpy() {
    const std::vector<uint8_t> x = codifica(*grande_a_.registro());
    const std::vector<uint8_t> y = codifica(*grande_b_.registro());
    return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size()) == 0;
  }
  size_t crc_nuestro() {
    return fistruct_nousar_calcula_crc32(grande_a_.registro(), graba_registro);
  }
  size_t crc_memcpy() {
    const std::vector<uint8_t> x = codifica(*grande_a_.registro());
    return crc_referencia_(x.data(), x.size());
  }

  // ---- checks ----
  const char *comprueba_bin_escribe() {
    return bin_escribe_nuestro() >= kSerie * sizeof(double)
               ? nullptr
               : "the memory file cannot hold the record";
  }
  const char *comprueba_bin_lee() {
    auto *r = static_cast<Registro *>(fistruct_nousar_lee_fichmem(fm_, lee_registro));
    const bool bien = igual_a_fuente(r, fuente_);
    libera_leido(r);
    return bien ? nullptr : "the record read back differs from the one written";
  }
  const char *comprueba_texto_escribe() {
    texto_escribe_nuestro();
    std::ifstream is(ruta_escribe_, std::ios::binary | std::ios::ate);
    return is && is.tellg() > 1000 ? nullptr : "the file written cannot hold the record";
  }
  const char *comprueba_texto_lee() {
    auto *r = static_cast<Registro *>(
        fistruct_nousar_lee_texto_editable(ruta_lee_.c_str(), lee_registro));
    const bool bien = igual_a_fuente(r, fuente_);
    libera_leido(r);
    return bien ? nullptr : "the record read back differs from the one written";
  }
  const char *comprueba_iguales() {
    Fuente otro(kSerieGrande);
    otro.registro()->serie[kSerieGrande - 1] += 1.0;
    const bool bien =
        iguales_nuestro() == 1 &&
        fistruct_nousar_son_iguales(grande_a_.registro(), otro.registro(), graba_registro) == FALSO;
    return bien ? nullptr : "equality does not follow the records' content";
  }
  const char *comprueba_crc() {
    fichmem *fm = fistruct_nousar_graba_fichmem(grande_a_.registro(), graba_registro);
    const uint32_t esperado =
        fm == nullptr ? 0 : crc_referencia_(fichmem_datos(fm), fichmem_longitud(fm));
    fichmem_destruye(&fm);
    return esperado != 0 && crc_nuestro() == esperado
               ? nullptr
               : "the checksum is not the CRC-32 of the written record";
  }

 private:
  FuncionCrc crc_referencia_;
  CarpetaTemporal carpeta_;
  Fuente fuente_;
  Fuente grande_a_, grande_b_;
  std::vector<uint8_t> codificado_;
  std::string ruta_escribe_, ruta_lee_;
  fichmem *fm_ = nullptr;
#ifdef BENCH_CON_CEREAL
  RegistroCereal cereal_;
  std::string binario_cereal_;
  std::string ruta_json_escribe_, ruta_json_lee_;
#endif
};

}  // namespace bench

#endif
