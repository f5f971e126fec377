// The property target's programs: decoding the fuzzer's bytes into a
// program of field calls (propiedades.h).
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "propiedades.h"

namespace propiedades {

// The table is indexed by the enum's numeric value, so its order must follow Tipo exactly, with
// the two misuse kinds last.
const char *nombre_tipo(Tipo t) {
  static const char *const n[] = {
      "int8",   "int16",     "int32",        "int64",       "uint8",      "uint16",
      "uint32", "uint64",    "logico",       "double",      "cadena",     "cadena_u",
      "bytes",  "secuencia", "array_double", "array_int32", "fin_suelto", "marca_error"};
  return n[static_cast<int>(t)];
}

// The value of an integer kind held in v, as that kind stores it.
__int128 ajusta(Tipo t, __int128 v) {
  // Narrowing wraps: 255 held as i8 becomes -1, and -1 held as u8 becomes 255. The logical kind
  // shares the 16-bit case, and u64 falls to the default.
  switch (t) {
    case Tipo::i8:
      return static_cast<int8_t>(v);
    case Tipo::i16:
    case Tipo::logico:
      return static_cast<int16_t>(v);
    case Tipo::i32:
      return static_cast<int32_t>(v);
    case Tipo::i64:
      return static_cast<int64_t>(v);
    case Tipo::u8:
      return static_cast<uint8_t>(v);
    case Tipo::u16:
      return static_cast<uint16_t>(v);
    case Tipo::u32:
      return static_cast<uint32_t>(v);
    default:
      return static_cast<uint64_t>(v);
  }
}

namespace {

// Bit patterns, kept as integers like Campo::real. campo() picks with % 20, so that number must
// change along with the table.
const uint64_t kReales[] = {
    0x0000000000000000, 0x8000000000000000, 0x3FF0000000000000, 0x3FB999999999999A,
    0x0000000000000001, 0x000FFFFFFFFFFFFF, 0x0010000000000000, 0x7FEFFFFFFFFFFFFF,
    0x7FF0000000000000, 0xFFF0000000000000, 0x7FF8000000000000, 0xFFF8000000000000,
    0x7FF0000000000001, 0x7FF8000000000001, 0xFFFFFFFFFFFFFFFF, 0x4340000000000001,
    0x43E0000000000000, 0xC3E0000000000000, 0x43F0000000000000, 0x4014000000000000,
};

}  // namespace

// The top level asks for no minimum, so the program may be empty. A misuse field goes in only
// here, at the top level: campo() draws its kind below kTiposCampo and cannot make one.
Programa Generador::programa() {
  Programa p = campos(0, 0);
  if (mal_uso && l_.byte() % 8 == 0) {
    Campo c;
    c.tipo = c.leido = l_.byte() % 2 ? Tipo::fin_suelto : Tipo::marca_error;
    // The modulus is size + 1, so the field can also land after the last one, and an empty program
    // does not divide by zero.
    p.insert(p.begin() + static_cast<long>(l_.byte() % (p.size() + 1)), c);
  }
  return p;
}

uint64_t Generador::u64() {
  uint64_t v = 0;
  // The first byte read is the lowest: 01 02 followed by zeros gives 0x0201, 513. Widening before
  // the shift is what allows shifts past 31.
  for (int i = 0; i < 8; ++i) v |= uint64_t{l_.byte()} << (8 * i);
  return v;
}

std::string Generador::nombre() {
  uint8_t b = l_.byte();
  if (mal_uso && b % 32 == 31) {
    static const char *const malos[] = {"", "a b", "a=b", "\xc3\xa9", "#", "x\"y"};
    uint8_t k = l_.byte() % 7;
    // One character longer than the longest name made below.
    return k == 6 ? std::string(256, 'm') : malos[k];
  }
  // The repeated letter comes from the high half of b: 32 gives 255 times 'c'.
  if (b % 16 == 0) return std::string(255, static_cast<char>('a' + b / 16 % 16));
  // Letters a to p and the other signs a name may hold; never "zz",
  // which a read with other calls uses for a field of its own.
  static const char alfabeto[] = "abcdefghijklmnopABCXYZ0123456789_.-";
  std::string r;
  for (int i = 0, n = 1 + b % 4; i < n; ++i) r += alfabeto[l_.byte() % (sizeof alfabeto - 1)];
  return r;
}

Campo Generador::campo(int profundidad) {
  Campo c;
  c.tipo = static_cast<Tipo>(l_.byte() % kTiposCampo);
  // Bounds the recursion: sequences open only at depths 0, 1 and 2.
  if (c.tipo == Tipo::secuencia && profundidad >= 3) c.tipo = Tipo::i32;
  c.leido = c.tipo;
  c.nombre = c.nombre_leido = nombre();
  uint8_t b = l_.byte();
  if (es_entero(c.tipo)) {
    static const __int128 extremos[] = {0,         1,          -1,        INT8_MIN,   INT8_MAX,
                                        UINT8_MAX, INT16_MIN,  INT16_MAX, UINT16_MAX, INT32_MIN,
                                        INT32_MAX, UINT32_MAX, INT64_MIN, INT64_MAX,  UINT64_MAX};
    // __int128 holds both INT64_MIN and UINT64_MAX, so one table serves every integer kind;
    // ajusta() then wraps the pick to the field's own range.
    __int128 v = b % 2 ? extremos[l_.byte() % 15] : static_cast<int64_t>(u64());
    c.entero = ajusta(c.tipo, v);
    return c;
  }
  switch (c.tipo) {
    case Tipo::real:
      c.real = b % 2 ? kReales[l_.byte() % 20] : u64();
      break;
    case Tipo::cadena:
      // When b is a multiple of 8 the optional stays unset, which is distinct from an empty
      // string.
      if (b % 8 != 0) c.cadena = l_.texto().substr(0, 300);
      break;
    case Tipo::cadena_u:
      if (b % 8 != 0) {
        std::u16string w;
        for (char16_t u;
             w.size() < 200 && (u = static_cast<char16_t>(l_.byte() | (l_.byte() << 8))) != 0;) {
          w += u;
        }
        c.ancha = w;
      }
      break;
    case Tipo::bytes:
      for (int i = 0; i < b % 64; ++i) c.bloque += static_cast<char>(l_.byte());
      break;
    case Tipo::array_double:
      for (int i = 0; i < b % 24; ++i) {
        c.reales.push_back(l_.byte() % 2 ? kReales[l_.byte() % 20] : u64());
      }
      break;
    case Tipo::array_int32:
      for (int i = 0; i < b % 24; ++i) c.enteros.push_back(static_cast<int32_t>(u64()));
      break;
    case Tipo::secuencia: {
      int n = b % 4;
      for (int i = 0; i < n; ++i) {
        // The marker byte is read only with mal_uso on, so the same input decodes differently when
        // that switch changes.
        c.elementos.push_back(mal_uso && l_.byte() % 16 == 0 ? Programa{}
                                                             : campos(profundidad + 1, 1));
      }
      c.cuenta = static_cast<uint32_t>(n);
      if (mal_uso) {
        uint8_t m = l_.byte() % 16;
        if (m == 0) c.cuenta += 1 + l_.byte() % 2;
        // Without the n > 0 guard, the unsigned count would wrap from 0 to 4294967295.
        if (m == 1 && n > 0) c.cuenta -= 1;
        if (m == 2) c.sin_fin = true;
      }
      break;
    }
    default:
      break;
  }
  return c;
}

Programa Generador::campos(int profundidad, int minimo) {
  Programa p;
  int n = minimo + l_.byte() % (profundidad == 0 ? 8 : 3);
  // campos_ is shared by the whole recursion and grows after campo() returns, so nested fields
  // count before their sequence. The limit is therefore soft: a sequence begun at 59 can hold the
  // field that reaches 60 and itself make 61.
  for (int i = 0; i < n && campos_ < 60; ++i, ++campos_) p.push_back(campo(profundidad));
  // This int8 field of value 0 keeps the promised minimum, so an element without fields comes only
  // from deliberate misuse. It is not counted in campos_.
  if (p.empty() && minimo > 0) {  // the field budget ran out
    Campo c;
    c.nombre = c.nombre_leido = "e";
    p.push_back(c);
  }
  return p;
}

}  // namespace propiedades
