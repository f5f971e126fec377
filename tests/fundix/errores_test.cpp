// errores_test.cpp - fundix on bad input and misuse: every corrupt binary
// record and malformed text is reported once with a message that names
// the field (and the line), the context enters error state, later fields
// read as zeros, the closings fail, and nothing is left alive.
#include <gtest/gtest.h>

#include <functional>

#include "fundix.h"
#include "quibio.h"
#include "registro_prueba.h"
#include "soporte.h"

namespace prueba {
namespace {

// The outcome of reading an Ejemplo-shaped record from some bytes.
struct Lectura {
  // Copied out of the capture, so they can still be checked after lee_fichmem has returned and its
  // CapturaInformes is gone.
  std::vector<Informe> informes;
  // Taken after the last field and before the closing, so it shows what reading alone did to the
  // context.
  bool en_error = false;
  // True when the closing returned nonzero, that is, when it accepted the record.
  bool cierre = false;
  bool ultimo_vacio = false;  // the last field read as NULL / 0
};

// Reads the record in fm; *nada, when given, says whether every value
// read was zero or NULL (no value reached the record).
Lectura lee_fichmem(const fichmem *fm, bool texto, bool al_final = true, bool *nada = nullptr) {
  // The capture is built before the context is opened, so a report made while opening is collected
  // together with those of the fields and the closing.
  Lectura l;
  CapturaInformes informes;
  Registro r;
  r.leido = true;
  quibsave *c = texto ? quibsave_fichmem_texto_para_lectura(fm) : quibsave_fichmem_para_lectura(fm);
  registra(c, r);
  l.en_error = quibsave_en_error(c) != 0;
  // enteros is the last field, so an error in an earlier field must have carried on to here for it
  // to read as NULL with a count of 0.
  l.ultimo_vacio = r.enteros == nullptr && r.num_enteros == 0;
  // The closing "al final" also demands that nothing be left unread after the record; the plain
  // one accepts leftovers. Both take the address of c.
  l.cierre = (al_final ? quibsave_cierra_fichmem_para_lectura_al_final(&c)
                       : quibsave_cierra_fichmem_para_lectura(&c)) != 0;
  // Fetched only after the closing, because the closing can make a report of its own, as it does
  // for unread leftovers.
  l.informes = informes.informes();
  // The integers are ORed together: a bit set in one of them stays set, so the result is 0 only if
  // they are all 0. Pointers must be NULL and puntos empty as well.
  if (nada != nullptr) {
    *nada = (r.i8 | r.i16 | r.i32 | r.i64 | r.u8 | r.u16 | r.u32 | r.u64 | r.logico) == 0 &&
            bits(r.real) == 0 && r.cadena == nullptr && r.ancha == nullptr && r.bloque == nullptr &&
            r.puntos.empty() && r.reales == nullptr && r.enteros == nullptr;
  }
  return l;
}

// Reads raw bytes through a memory file of their own and checks for leaks. The record and the
// context are gone when lee_fichmem returns and the file is destroyed here, so the count of live
// objects must be back to what it was before. The counts are compared as text, so a failure prints
// both.
Lectura lee_bytes(const std::string &bytes, bool texto, bool al_final = true) {
  Vivos antes = vivos();
  fichmem *fm = fichmem_de(bytes);
  Lectura l = lee_fichmem(fm, texto, al_final);
  fichmem_destruye(&fm);
  EXPECT_EQ(describe(antes), describe(vivos()));
  return l;
}

// One report, from fundix, whose text holds every piece.
void espera_error(const Lectura &l, const std::vector<const char *> &piezas = {}) {
  // These four expectations are the contract for a failed read: context in error, closing refused,
  // last field zeroed, one report. With no pieces given, only that and the origin of the report
  // are checked.
  EXPECT_TRUE(l.en_error);
  EXPECT_FALSE(l.cierre);
  EXPECT_TRUE(l.ultimo_vacio);
  // ASSERT rather than EXPECT, because the lines below index informes[0]. It returns only from
  // this function, so the caller goes on with its next case.
  ASSERT_EQ(1u, l.informes.size());
  EXPECT_EQ("fundix", l.informes[0].ubicacion);
  for (const char *p : piezas) {
    EXPECT_NE(std::string::npos, l.informes[0].expresion.find(p))
        << l.informes[0].expresion << "\n  le falta: " << p;
  }
}

// The bytes are copied into a string before the memory file is destroyed, so each case can change
// its own copy of one good record.
std::string binario_ejemplo() {
  Ejemplo e;
  fichmem *fm = escribe(e.r);
  std::string b = contenido(fm);
  fichmem_destruye(&fm);
  return b;
}

// Puts back a valid checksum (header bytes 0-11, then the fields), so that
// a mutation reaches the fields.
void recalcula_crc(std::string &b) {
  // Bytes 12-15 hold the checksum itself and are skipped: the second call continues from the CRC
  // of bytes 0-11 and takes in everything from byte 16. The string must have at least 16 bytes, or
  // b.size() - 16 would wrap.
  uint32_t crc = quibio_crc32(0, b.data(), 12);
  crc = quibio_crc32(crc, b.data() + 16, static_cast<uint32_t>(b.size() - 16));
  // Stored low byte first: a CRC of 0x11223344 puts 44 33 22 11 in bytes 12 to 15.
  for (int i = 0; i < 4; ++i) b[12 + i] = static_cast<char>(crc >> (8 * i));
}

// Overwrites four bytes in place, low byte first, and inserts nothing, so later fields keep their
// positions. pos + 4 must not pass the end of b.
void pon_u32(std::string &b, size_t pos, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[pos + i] = static_cast<char>(v >> (8 * i));
}

// Where the field of that kind and name starts.
size_t campo(const std::string &b, uint8_t tag, const std::string &nombre) {
  // A field starts with its tag byte, a length byte and the name, so its value comes 2 + name
  // length bytes later: 8 after the start for 'cadena', 7 for 'ancha'. Searching for the whole
  // header keeps the name from matching inside some other data.
  std::string cab =
      std::string(1, static_cast<char>(tag)) + static_cast<char>(nombre.size()) + nombre;
  size_t p = b.find(cab);
  EXPECT_NE(std::string::npos, p) << nombre;
  return p;
}

// The first cases leave the checksum as it was, yet a bad magic, version, reserved byte or length
// must be reported as such, so those are judged before the sum. The flip at byte 20 hits the value
// of i8 (16 + tag, length and two letters), turning -8 into another valid int8 that only the
// checksum can catch. The cases after that repair the sum, otherwise it would be the error
// reported.
TEST(ErroresBinario, CadaDefectoSeNombra) {
  const std::string bueno = binario_ejemplo();
  struct Caso {
    const char *que;
    std::function<void(std::string &)> cambia;
    std::vector<const char *> piezas;
  } casos[] = {
      {"magia", [](std::string &b) { b[0] = 'X'; }, {"no es un registro binario", "XBSV"}},
      {"version", [](std::string &b) { b[4] = 2; }, {"version 2"}},
      {"reservado", [](std::string &b) { b[7] = 1; }, {"cabecera"}},
      {"longitud enorme", [](std::string &b) { pon_u32(b, 8, 0xFFFFFFF0u); }, {"truncado"}},
      {"suma de control", [](std::string &b) { b[20] ^= 0x40; }, {"suma de control"}},
      {"otro tipo",
       [](std::string &b) {
         // Only the tag changes, from int8 to int16; the name still matches, so the report must be
         // about the type. As the first field, i8 starts right after the 16-byte header, hence
         // "byte 16".
         b[campo(b, 1, "i8")] = 2;
         recalcula_crc(b);
       },
       {"campo 'i8'", "se esperaba int8 y hay int16", "byte 16"}},
      {"tipo desconocido",
       [](std::string &b) {
         b[campo(b, 3, "i32")] = 99;
         recalcula_crc(b);
       },
       {"campo 'i32'", "tipo 99"}},
      {"otro nombre",
       [](std::string &b) {
         // The + 2 skips the tag and the length byte and lands on the first letter of the name.
         b[campo(b, 2, "i16") + 2] = 'j';
         recalcula_crc(b);
       },
       {"se esperaba el campo 'i16' y hay 'j16'"}},
      {"nombre cortado",
       [](std::string &b) {
         // The name now claims 200 bytes, but enteros is the last field and the record ends long
         // before that.
         b[campo(b, 17, "enteros") + 1] = static_cast<char>(200);
         recalcula_crc(b);
       },
       {"cortado", "'enteros'"}},
      {"cadena enorme",
       [](std::string &b) {
         // The length follows the tag, the length byte and the six letters. 0x7FFFFFFF is the
         // 2147483647 expected in the message, which must set it against the bytes that are left.
         pon_u32(b, campo(b, 11, "cadena") + 8, 0x7FFFFFFFu);
         recalcula_crc(b);
       },
       {"campo 'cadena'", "2147483647", "solo quedan"}},
      {"cadena ancha enorme",
       [](std::string &b) {
         // The offset is 7 here, not 8, because 'ancha' has five letters.
         pon_u32(b, campo(b, 12, "ancha") + 7, 0x7FFFFFFEu);
         recalcula_crc(b);
       },
       {"campo 'ancha'", "solo quedan"}},
      {"bloque enorme",
       [](std::string &b) {
         // The largest 32-bit length: added to a nonzero position in 32 bits it would wrap to a
         // smaller one, so a check done that way would let it through.
         pon_u32(b, campo(b, 13, "bloque") + 8, 0xFFFFFFFFu);
         recalcula_crc(b);
       },
       {"campo 'bloque'", "solo quedan"}},
      {"array enorme",
       [](std::string &b) {
         // As a count of 8-byte doubles, 0x20000000 makes 2^32 bytes, which is 0 in 32-bit
         // arithmetic. The reader must still see that it does not fit.
         pon_u32(b, campo(b, 16, "reales") + 8, 0x20000000u);
         recalcula_crc(b);
       },
       {"campo 'reales'", "solo quedan"}},
      {"secuencia mas larga que sus elementos",
       [](std::string &b) {
         // The sequence has two elements and now announces three, so the reader looks for a third
         // 'x' and meets the end marker. The message must name the sequence and its count as well
         // as the field that was expected there.
         pon_u32(b, campo(b, 14, "puntos") + 8, 3);
         recalcula_crc(b);
       },
       {"byte 175, campo 'puntos': la secuencia anuncia 3 elementos y acaba antes, en el byte",
        "donde se esperaba el campo 'x' (int32)"}},
      {"secuencia enorme",
       [](std::string &b) {
         pon_u32(b, campo(b, 14, "puntos") + 8, 0xFFFFFFFFu);
         recalcula_crc(b);
       },
       {"campo 'puntos'", "la secuencia anuncia 4294967295"}},
      {"nulo en una cadena",
       [](std::string &b) {
         // 12 is 8 bytes of field header plus 4 of length, so this is the first character. The
         // length still counts it, and a C string would seem to end there.
         b[campo(b, 11, "cadena") + 12] = '\0';
         recalcula_crc(b);
       },
       {"campo 'cadena'", "caracter nulo"}},
      {"fin de secuencia ausente",
       [](std::string &b) {
         // reales comes straight after puntos, so the byte before its tag is the end marker of the
         // sequence.
         b[campo(b, 16, "reales") - 1] = 3;  // the end marker becomes an int32 tag
         recalcula_crc(b);
       },
       {"byte 175, campo 'puntos'", "la secuencia anuncia 2 elementos y no acaba tras ellos",
        "se esperaba su fin"}},
  };
  for (const Caso &k : casos) {
    SCOPED_TRACE(k.que);
    std::string b = bueno;
    k.cambia(b);
    espera_error(lee_bytes(b, false), k.piezas);
  }
}

// No pieces are given because the message depends on where the damage falls; what matters is that
// there is one report and that no damaged record is accepted.
TEST(ErroresBinario, TodoCorteYTodoBitCambiadoSeDetectan) {
  const std::string bueno = binario_ejemplo();
  // n runs from 0, the empty file, to one byte short of the whole record.
  for (size_t n = 0; n < bueno.size(); ++n) {
    SCOPED_TRACE("corte en " + std::to_string(n));
    espera_error(lee_bytes(bueno.substr(0, n), false));
  }
  for (size_t bit = 0; bit < bueno.size() * 8; ++bit) {
    SCOPED_TRACE("bit " + std::to_string(bit));
    std::string b = bueno;
    // Bit 13, for example, is byte 1 with mask 0x20. The checksum is not repaired, so a flip
    // inside a field has to be caught by it even where the value would be valid.
    b[bit / 8] ^= static_cast<char>(1 << (bit % 8));
    espera_error(lee_bytes(b, false));
  }
}

// A memory file written here knows its CRC, and its reader trusts it
// instead of reading the record again; a change made after, in any way
// quibio allows, is seen: the record is refused before any value is read.
TEST(ErroresBinario, UnFicheroDeMemoriaCambiadoTrasSuCrcSeRechaza) {
  // Each row changes one byte of a finished record and leaves its length as it was, so neither the
  // size nor the layout gives the change away. Only a CRC computed again can.
  struct Caso {
    const char *que;
    std::function<void(fichmem *)> cambia;
  } casos[] = {
      {"la suma de la cabecera, en su memoria",
       [](fichmem *fm) { fichmem_nousar_reserva(fm, fichmem_longitud(fm))[12] ^= 0x01; }},
      {"un campo, en su memoria",
       [](fichmem *fm) { fichmem_nousar_reserva(fm, fichmem_longitud(fm))[20] ^= 0x40; }},
      {"el ultimo byte, y su longitud fijada otra vez",
       [](fichmem *fm) {
         // Setting the length to the value it already has must not make the old CRC valid again.
         uint32_t n = fichmem_longitud(fm);
         fichmem_nousar_reserva(fm, n)[n - 1] ^= 0x80;
         fichmem_nousar_fija_longitud(fm, n);
       }},
      {"un campo, tras crecer con fichmem_escribe",
       [](fichmem *fm) {
         // n is taken before the extra byte is written, because it is the length to go back to.
         // After the cut the record is as long as before, with one byte of its last field changed.
         uint32_t n = fichmem_longitud(fm);
         fichmem_escribe(fm, "x", 1);
         // The pointer is asked for again after the write, since growing may have moved the
         // memory.
         fichmem_nousar_reserva(fm, n + 1)[n - 2] ^= 0x02;
         fichmem_nousar_fija_longitud(fm, n);
       }},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.que);
    // lee_bytes is not used here: it would build a new memory file from the bytes, and the case
    // needs the very file the writer filled. So the count of live objects is checked by hand.
    Vivos antes = vivos();
    Ejemplo e;
    fichmem *fm = escribe(e.r);
    c.cambia(fm);
    bool nada = false;
    Lectura l = lee_fichmem(fm, false, true, &nada);
    espera_error(l, {"suma de control erronea"});
    // Stricter than the last field being empty: the first fields must not have been filled either,
    // so the refusal has to come before they are read.
    EXPECT_TRUE(nada);
    fichmem_destruye(&fm);
    EXPECT_EQ(describe(antes), describe(vivos()));
  }
}

// The checksum put together from the fields' CRC as they were written is
// the one of the bytes, whatever mixes of small and bulk fields the record
// holds, and so is the memory file's CRC.
TEST(SumasDeControl, LaDeCadaRegistroEsLaDeSusBytes) {
  // Static because the rows below hold plain function pointers: only a lambda without captures
  // converts to one, and such a lambda can still use static locals.
  static std::vector<double> serie(1000);
  static std::vector<int32_t> enteros(3000);
  static std::string largo(300, 'q'), bloque(5000, '\x7f');
  static std::u16string ancho(200, u'\u00e9');
  for (size_t i = 0; i < serie.size(); ++i) serie[i] = 0.5 * static_cast<double>(i);
  // The product is cut to 32 bits, which spreads the values over both signs: element 1 becomes
  // -1640531535.
  for (size_t i = 0; i < enteros.size(); ++i) enteros[i] = static_cast<int32_t>(i * 2654435761u);
  struct Caso {
    const char *que;
    void (*campos)(quibsave *);
  } casos[] = {
      {"sin campos", [](quibsave *) {}},
      {"solo campos pequenyos, varios bloques",
       [](quibsave *c) {
         // Each field takes 12 bytes (tag, length, six letters, four of value), 3600 in all.
         // Repeating a name is fine when writing.
         for (int32_t i = 0; i < 300; ++i) quibsave_int32(c, "entero", &i);
       }},
      {"pequenyos, una serie y pequenyos",
       [](quibsave *c) {
         // Small fields on both sides of an 8000-byte series, so the running CRC has to be joined
         // correctly going into the bulk data and coming out of it.
         for (int32_t i = 0; i < 10; ++i) quibsave_int32(c, "entero", &i);
         // Passed by address, as are the count and the strings below, because the same field
         // functions serve for reading, where they store the value through these pointers.
         double *p = serie.data();
         uint32_t n = static_cast<uint32_t>(serie.size());
         quibsave_array_double(c, "serie", &p, &n);
         for (int32_t i = 0; i < 100; ++i) quibsave_int32(c, "despues", &i);
       }},
      {"cadenas, bloques y series grandes seguidos",
       [](quibsave *c) {
         char *s = largo.data();
         quibsave_cadena(c, "cadena", &s);
         qb_wchar *w = reinterpret_cast<qb_wchar *>(ancho.data());
         quibsave_cadena_u(c, "ancha", &w);
         void *b = bloque.data();
         uint32_t nb = static_cast<uint32_t>(bloque.size());
         quibsave_bytes(c, "bloque", &b, &nb);
         int32_t *e = enteros.data();
         uint32_t ne = static_cast<uint32_t>(enteros.size());
         quibsave_array_int32(c, "enteros", &e, &ne);
         // Bulk data inside a sequence, between its header and its end marker. The count must
         // match the elements written and the sequence must be closed before the context is.
         uint32_t dos = 2;
         quibsave_secuencia(c, "seq", &dos);
         for (int k = 0; k < 2; ++k) quibsave_array_int32(c, "e", &e, &ne);
         quibsave_fin_secuencia(c);
       }},
  };
  for (const Caso &k : casos) {
    SCOPED_TRACE(k.que);
    quibsave *c = quibsave_fichmem_para_escritura();
    k.campos(c);
    fichmem *fm = quibsave_cierra_fichmem_para_escritura(&c);
    std::string b = contenido(fm);
    // Recomputing on a copy can alter only bytes 12-15, so if the strings are equal the stored
    // checksum was already the one of the bytes.
    std::string recalculado = b;
    recalcula_crc(recalculado);
    EXPECT_EQ(recalculado, b);
    // This CRC covers the whole file, header and stored checksum included, so it is a different
    // sum from the one inside the record.
    EXPECT_EQ(quibio_crc32(0, b.data(), static_cast<uint32_t>(b.size())),
              fichmem_calcula_crc32(fm));
    fichmem_destruye(&fm);
  }
}

// The five extra bytes lie beyond the length in the header and outside its checksum, so all fields
// read well and only the strict closing objects. The expected text stops before the position, so
// as not to depend on the size of the example.
TEST(ErroresBinario, LoQueSobraSoloLoVeElCierreAlFinal) {
  std::string b = binario_ejemplo() + "resto";
  Lectura plano = lee_bytes(b, false, false);
  EXPECT_TRUE(plano.cierre);
  EXPECT_TRUE(plano.informes.empty());
  Lectura al_final = lee_bytes(b, false, true);
  EXPECT_FALSE(al_final.cierre);
  ASSERT_EQ(1u, al_final.informes.size());
  EXPECT_NE(std::string::npos,
            al_final.informes[0].expresion.find(
                "quedan 5 bytes sin leer en el fichero de memoria, desde el byte "));
}

// Replaces the first occurrence of de by a in the example text.
std::string texto_con(const std::string &de, const std::string &a) {
  std::string t = kTextoEjemplo;
  // Only the first match is replaced, so de must be long enough to single out its place. If it is
  // missing, replace throws std::out_of_range on npos, besides the failed expectation.
  size_t p = t.find(de);
  EXPECT_NE(std::string::npos, p) << de;
  return t.replace(p, de.size(), a);
}

TEST(ErroresTexto, CadaDefectoNombraLineaYCampo) {
  // Numbers sit just past their limits: 18446744073709551616 is 2^64, one more than a uint64
  // holds; -1 must not wrap to 255 in u8; 1e400 overflows a double and -1e-400 is refused rather
  // than rounded to zero. nan(0x7ff0000000000000) is the bit pattern of infinity, not of a NaN.
  // Among the UTF-8 cases, \xc0\xae is an overlong form and \xed\xa0\x80 a surrogate.
  struct Caso {
    // Held by value, since texto_con returns a temporary that ends with the initialisation.
    std::string texto;
    std::vector<const char *> piezas;
  } casos[] = {
      {texto_con("i32 = 123456", "i32 = abc"), {"linea 3, campo 'i32'", "int32", "\"abc\""}},
      {texto_con("i8 = -8", "i8 = 200"), {"linea 1, campo 'i8'", "fuera de rango"}},
      {texto_con("u8 = 200", "u8 = -1"), {"linea 5, campo 'u8'"}},
      {texto_con("u64 = 18000000000000000000", "u64 = 18446744073709551616"), {"fuera de rango"}},
      {texto_con("i32 = 123456", "i32 = 12 34"), {"linea 3, campo 'i32'"}},
      {texto_con("i32 = 123456", "i32 = +5"), {"linea 3, campo 'i32'"}},
      {texto_con("i32 = 123456", "i32 ="), {"linea 3, campo 'i32'"}},
      {texto_con("i16 = -300\n", ""), {"linea 2: se esperaba el campo 'i16' y hay 'i32'"}},
      {texto_con("i32 = 123456", "i32 123456"), {"linea 3: se esperaba el campo 'i32'"}},
      {texto_con("logico = cierto", "logico = quizas"),
       {"linea 9, campo 'logico'", "cierto, falso"}},
      {texto_con("real = 0.1", "real = 0.1.2"), {"linea 10, campo 'real'", "double"}},
      {texto_con("real = 0.1", "real = 1e400"), {"linea 10, campo 'real'", "fuera de rango"}},
      {texto_con("real = 0.1", "real = -1e-400"), {"linea 10, campo 'real'", "fuera de rango"}},
      {texto_con("real = 0.1", "real = +inf"), {"linea 10, campo 'real'"}},
      {texto_con("real = 0.1", "real = -nan(0x7ff8000000000001)"), {"linea 10, campo 'real'"}},
      {texto_con("real = 0.1", "real = nan(0x7ff800000000001)"), {"linea 10, campo 'real'"}},
      {texto_con("[0.5, 0.25, -1e-300]", "[0.5, 1e999]"), {"elemento 1 fuera de rango"}},
      {texto_con("u8 = 200", "u8 = -1"), {"linea 5, campo 'u8'", "fuera de rango"}},
      {texto_con("u8 = 200", "u8 = 256"), {"linea 5, campo 'u8'", "fuera de rango"}},
      {texto_con("puntos = 2 {", "puntos = 3 {"),
       {"linea 14, campo 'puntos': la secuencia anuncia 3 elementos y acaba antes, en la linea 19",
        "donde se esperaba el campo 'x' (int32)"}},
      {texto_con("puntos = 2 {", "puntos = 1 {"),
       {"linea 14, campo 'puntos': la secuencia anuncia 1 elementos y no acaba tras ellos",
        "se esperaba el '}' en la linea 17 y hay \"x = 3\""}},
      {texto_con("puntos = 2 {", "puntos = 4294967296 {"),
       {"linea 14, campo 'puntos'", "cuenta fuera de rango"}},
      {texto_con("puntos = 2 {", "puntos = -2 {"), {"linea 14, campo 'puntos'"}},
      {texto_con("real = 0.1", "real = nan(0x7ff0000000000000)"), {"campo 'real'"}},
      {texto_con("real = 0.1", "real = 0x10"), {"campo 'real'"}},
      {texto_con("principal\\\"\"", "principal"), {"linea 11, campo 'cadena'", "falta la comilla"}},
      {texto_con("principal\\\"\"", "principal\\\"\" y mas"), {"texto tras la comilla"}},
      {texto_con("principal", "princ\\qipal"), {"escape desconocida"}},
      {texto_con("principal", "princ\\x4"), {"\\x sin dos cifras"}},
      {texto_con("principal", "princ\\x00ipal"), {"caracter nulo"}},
      {texto_con("principal", "princ\\u00e9ipal"), {"\\u solo vale en una cadena ancha"}},
      {texto_con("cadena = \"", "cadena = '"), {"linea 11, campo 'cadena'"}},
      {texto_con("u\"Men\xc3\xba\"", "u\"Men\xfa\""), {"linea 12, campo 'ancha'", "UTF-8"}},
      {texto_con("u\"Men\xc3\xba\"", "u\"Men\xc0\xae\""), {"UTF-8"}},
      {texto_con("u\"Men\xc3\xba\"", "u\"Men\xed\xa0\x80\""), {"UTF-8"}},
      {texto_con("u\"Men\xc3\xba\"", "\"Men\""), {"linea 12, campo 'ancha'", "cadena ancha"}},
      {texto_con("u\"Men\xc3\xba\"", "u\"\\u12\""), {"cuatro cifras"}},
      {texto_con("x\"00ff10\"", "x\"00f\""), {"linea 13, campo 'bloque'", "impar"}},
      {texto_con("x\"00ff10\"", "x\"zz\""), {"hexadecimales"}},
      {texto_con("x\"00ff10\"", "00ff10"), {"linea 13, campo 'bloque'"}},
      {texto_con("puntos = 2 {", "puntos = 2"), {"linea 14, campo 'puntos'"}},
      {texto_con("puntos = 2 {", "puntos = dos {"), {"linea 14, campo 'puntos'"}},
      {texto_con("puntos = 2 {", "puntos = 99 {"), {"la secuencia anuncia 99", "solo quedan"}},
      {texto_con("puntos = 2 {", "puntos = 1 {"), {"linea 17", "se esperaba el '}'"}},
      {texto_con("}\n", ""), {"linea 19", "se esperaba el '}'"}},
      {texto_con("[0.5, 0.25, -1e-300]", "[0.5, x, 1]"),
       {"linea 20, campo 'reales'", "elemento 1"}},
      {texto_con("[0.5, 0.25, -1e-300]", "[0.5, , 1]"), {"elemento 1"}},
      {texto_con("[0.5, 0.25, -1e-300]", "[0.5,]"), {"elemento 1"}},
      {texto_con("[0.5, 0.25, -1e-300]", "0.5"), {"campo 'reales'", "lista"}},
      {texto_con("[7, -1]", "[7, 3000000000]"), {"linea 21, campo 'enteros'", "elemento 1"}},
      {texto_con("[7, -1]", "[7, -1"), {"campo 'enteros'"}},
      {std::string(kTextoEjemplo).substr(0, std::string(kTextoEjemplo).find("u16")),
       {"falta el campo 'u16'", "linea 5"}},
      {"", {"falta el campo 'i8'"}},
      {"\x01\x02\x03", {"linea 1", "'i8'"}},
  };
  for (const Caso &k : casos) {
    SCOPED_TRACE(k.texto);
    // Uses the strict closing, which must stay silent after a field error: a second report about
    // the unread rest would fail the count of one.
    espera_error(lee_bytes(k.texto, true), k.piezas);
  }
}

TEST(ErroresTexto, CamposDeMasSoloLosVeElCierreAlFinal) {
  // The comment and the blank line stand before the extra field, so the strict closing must look
  // past them to find it.
  std::string t = std::string(kTextoEjemplo) + "# nota\n\nsobra = 1\n";
  Lectura plano = lee_bytes(t, true, false);
  EXPECT_TRUE(plano.cierre);
  EXPECT_TRUE(plano.informes.empty());
  Lectura al_final = lee_bytes(t, true, true);
  EXPECT_FALSE(al_final.cierre);
  ASSERT_EQ(1u, al_final.informes.size());
  EXPECT_NE(std::string::npos, al_final.informes[0].expresion.find("sin leer"));
  // Blank and comment lines left over are not fields.
  EXPECT_TRUE(lee_bytes(std::string(kTextoEjemplo) + "\n# fin\n  \n", true).cierre);
}

// After the first error every field reads as zero or NULL and nothing
// more is reported.
TEST(EstadoDeError, LosCamposSiguientesLeenCeros) {
  for (bool texto : {false, true}) {
    Ejemplo e;
    fichmem *fm = escribe(e.r, texto);
    CapturaInformes informes;
    quibsave *c =
        texto ? quibsave_fichmem_texto_para_lectura(fm) : quibsave_fichmem_para_lectura(fm);
    // Both variables start nonzero, so that a 0 afterwards proves the call stored it and did not
    // just return early.
    int8_t i8 = 1;
    int32_t mal = 1;
    quibsave_int8(c, "i8", &i8);
    EXPECT_EQ(-8, i8);
    // i16 is next in the record, so asking for another name is the first error. The variable is
    // zeroed by the very call that fails.
    quibsave_int32(c, "no_es_i16", &mal);
    EXPECT_EQ(0, mal);
    EXPECT_TRUE(quibsave_en_error(c));
    Registro r;
    r.leido = true;
    // Leftover values, and four elements in puntos, must be overwritten by reads made in error
    // state; a caller can then rely on zeros and NULLs without checking after each field.
    r.i8 = 5;
    r.real = 5;
    r.puntos.resize(4);
    registra(c, r);
    EXPECT_EQ(0, r.i8);
    EXPECT_EQ(0.0, r.real);
    EXPECT_EQ(nullptr, r.cadena);
    EXPECT_EQ(nullptr, r.ancha);
    EXPECT_EQ(nullptr, r.bloque);
    EXPECT_TRUE(r.puntos.empty());
    EXPECT_EQ(nullptr, r.reales);
    // The closing reports failure through its result alone, and still sets c to NULL.
    EXPECT_FALSE(quibsave_cierra_fichmem_para_lectura(&c));
    EXPECT_EQ(nullptr, c);
    // One report covers the mismatch, the whole record read after it and the closing.
    EXPECT_EQ(1u, informes.cuantos());
    fichmem_destruye(&fm);
  }
}

// A callback that cannot complete its record marks the context: the
// memory file given back is a failed one, which no reader takes.
TEST(EstadoDeError, MarcaErrorAlEscribir) {
  for (bool texto : {false, true}) {
    CapturaInformes informes;
    quibsave *c =
        texto ? quibsave_fichmem_texto_para_escritura() : quibsave_fichmem_para_escritura();
    int32_t a = 1, b = 2;
    quibsave_int32(c, "a", &a);
    // This makes the single report, carrying the caller's text; writing 'b' afterwards adds none.
    quibsave_marca_error(c, "falta el dato b");
    quibsave_int32(c, "b", &b);
    EXPECT_TRUE(quibsave_en_error(c));
    // Even after an error the closing gives back a memory file, marked as failed, which the caller
    // has to destroy.
    fichmem *fm = quibsave_cierra_fichmem_para_escritura(&c);
    ASSERT_NE(nullptr, fm);
    EXPECT_TRUE(fichmem_fallido(fm));
    ASSERT_EQ(1u, informes.cuantos());
    EXPECT_NE(std::string::npos, informes.informes()[0].expresion.find("falta el dato b"));
    fichmem_destruye(&fm);
  }
}

// One misuse of fundix a row: the call, a piece of the one report it
// makes, and whether its result is the documented one.  A row made on a
// write context runs on each encoding; a context the call leaves open must
// be in error state (and closes with no further report).  Nothing is left
// alive.
TEST(MalUso, SeInformaYNadaSeRompe) {
  // With nada the call gets a NULL c and runs once; with contexto the loop opens a write context
  // for it in each encoding.
  enum class Con { nada, contexto };
  const struct {
    const char *que;
    Con con;
    // The context comes by reference so that a row that closes it leaves c NULL, which tells the
    // loop there is nothing left to close.
    std::function<bool(quibsave *&c)> llama;
    const char *texto;
  } casos[] = {
      // A NULL context, to every field function: nothing is touched.
      {"int32 sin contexto", Con::nada,
       [](quibsave *&) {
         // Starts at 1 because a failing read stores 0: still finding 1 shows that the variable
         // was not touched.
         int32_t v = 1;
         quibsave_int32(nullptr, "v", &v);
         return v == 1;
       },
       "(c) != NULL"},
      {"double sin contexto", Con::nada,
       [](quibsave *&) {
         double d = 1;
         quibsave_double(nullptr, "d", &d);
         return d == 1;
       },
       "(c) != NULL"},
      {"cadena sin contexto", Con::nada,
       [](quibsave *&) {
         char *t = nullptr;
         quibsave_cadena(nullptr, "s", &t);
         return t == nullptr;
       },
       "(c) != NULL"},
      {"cadena ancha sin contexto", Con::nada,
       [](quibsave *&) {
         qb_wchar *w = nullptr;
         quibsave_cadena_u(nullptr, "w", &w);
         return w == nullptr;
       },
       "(c) != NULL"},
      {"bytes sin contexto", Con::nada,
       [](quibsave *&) {
         void *b = nullptr;
         uint32_t n = 0;
         quibsave_bytes(nullptr, "b", &b, &n);
         return b == nullptr && n == 0;
       },
       "(c) != NULL"},
      {"secuencia sin contexto", Con::nada,
       [](quibsave *&) {
         uint32_t n = 0;
         quibsave_secuencia(nullptr, "q", &n);
         return n == 0;
       },
       "(c) != NULL"},
      {"fin de secuencia sin contexto", Con::nada,
       [](quibsave *&) {
         // No result or variable to look at, so only the report is checked.
         quibsave_fin_secuencia(nullptr);
         return true;
       },
       "(c) != NULL"},
      {"array de double sin contexto", Con::nada,
       [](quibsave *&) {
         double *a = nullptr;
         uint32_t n = 0;
         quibsave_array_double(nullptr, "a", &a, &n);
         return a == nullptr && n == 0;
       },
       "(c) != NULL"},
      {"array de int32 sin contexto", Con::nada,
       [](quibsave *&) {
         int32_t *a = nullptr;
         uint32_t n = 0;
         quibsave_array_int32(nullptr, "a", &a, &n);
         return a == nullptr && n == 0;
       },
       "(c) != NULL"},
      // NULL pointers and invalid names given with a context.
      {"nombre nulo", Con::contexto,
       [](quibsave *&c) {
         // The call returns nothing, so the row just answers true; the loop then checks the error
         // state and the report.
         int32_t x = 0;
         quibsave_int32(c, nullptr, &x);
         return true;
       },
       "(nombre) != NULL"},
      {"valor nulo", Con::contexto,
       [](quibsave *&c) {
         quibsave_double(c, "d", nullptr);
         return true;
       },
       "(valor) != NULL"},
      {"longitud nula", Con::contexto,
       [](quibsave *&c) {
         void *b = nullptr;
         quibsave_bytes(c, "b", &b, nullptr);
         return true;
       },
       "(longitud) != NULL"},
      {"datos nulos", Con::contexto,
       [](quibsave *&c) {
         // A NULL pointer with a length of 3 contradicts itself, so it must be reported and not
         // followed.
         void *b = nullptr;
         uint32_t k = 3;
         quibsave_bytes(c, "b", &b, &k);
         return true;
       },
       "(datos) != NULL"},
      {"array nulo", Con::contexto,
       [](quibsave *&c) {
         double *a = nullptr;
         uint32_t k = 3;
         quibsave_array_double(c, "a", &a, &k);
         return true;
       },
       "(datos) != NULL"},
      {"nombre vacio", Con::contexto,
       [](quibsave *&c) {
         int32_t x = 0;
         quibsave_int32(c, "", &x);
         return true;
       },
       "nombre de campo no valido"},
      {"nombre con blanco", Con::contexto,
       [](quibsave *&c) {
         int32_t x = 0;
         // In the text form a name is followed by " = ", so a blank or '=' within it could not be
         // read back. The rows run on both encodings, so the binary one must refuse such names
         // too.
         quibsave_int32(c, "a b", &x);
         return true;
       },
       "nombre de campo no valido: 'a b'"},
      {"nombre con igual", Con::contexto,
       [](quibsave *&c) {
         int32_t x = 0;
         quibsave_int32(c, "a=b", &x);
         return true;
       },
       "nombre de campo no valido"},
      {"nombre no ASCII", Con::contexto,
       [](quibsave *&c) {
         int32_t x = 0;
         // The message must show the two bytes as the escapes \xc3\xa9, keeping the report in
         // ASCII.
         quibsave_int32(c, "a\xc3\xa9", &x);
         return true;
       },
       "nombre de campo no valido: 'a\\xc3\\xa9'"},
      {"nombre largo", Con::contexto,
       [](quibsave *&c) {
         // The binary header gives the name length one byte, so 255 is the most it can express and
         // 256 is the first length that does not fit.
         int32_t x = 0;
         quibsave_int32(c, std::string(256, 'a').c_str(), &x);
         return true;
       },
       "nombre de campo no valido"},
      {"fin sin secuencia", Con::contexto,
       [](quibsave *&c) {
         quibsave_fin_secuencia(c);
         return true;
       },
       "sin secuencia abierta"},
      // Closings: of a sequence left open, of nothing, and of a context of
      // another kind.
      {"secuencia sin cerrar", Con::contexto,
       [](quibsave *&c) {
         uint32_t n = 0;
         quibsave_secuencia(c, "q", &n);
         fichmem *fm = quibsave_cierra_fichmem_para_escritura(&c);
         // Asked before the file is destroyed. The row closes the context itself, so the loop
         // skips its own closing.
         bool fallido = fichmem_fallido(fm) != 0;
         fichmem_destruye(&fm);
         return fallido && c == nullptr;
       },
       "sin cerrar"},
      {"libera nada", Con::nada, [](quibsave *&) { return quibsave_libera(nullptr) == 0; },
       "(contexto) != NULL"},
      {"libera un contexto nulo", Con::nada,
       [](quibsave *&) {
         // The address is valid but the context in it is NULL, a separate check from a NULL
         // address, with its own text: (*contexto) and not (contexto).
         quibsave *nulo = nullptr;
         return quibsave_libera(&nulo) == 0;
       },
       "(*contexto) != NULL"},
      {"cierra para lectura un contexto nulo", Con::nada,
       [](quibsave *&) {
         quibsave *nulo = nullptr;
         return quibsave_cierra_fichmem_para_lectura(&nulo) == 0;
       },
       "(*contexto) != NULL"},
      {"cierra para lectura al final nada", Con::nada,
       [](quibsave *&) { return quibsave_cierra_fichmem_para_lectura_al_final(nullptr) == 0; },
       "(contexto) != NULL"},
      {"cierra para escritura un contexto nulo", Con::nada,
       [](quibsave *&) {
         quibsave *nulo = nullptr;
         fichmem *fm = quibsave_cierra_fichmem_para_escritura(&nulo);
         bool fallido = fm != nullptr && fichmem_fallido(fm) != 0;  // never NULL
         // The file given back for a NULL context is a real object too, and would show up as alive
         // in the last check if it were not destroyed.
         fichmem_destruye(&fm);
         return fallido;
       },
       "(*contexto) != NULL"},
      {"lectura de ningun fichmem", Con::nada,
       [](quibsave *&) { return quibsave_fichmem_para_lectura(nullptr) == nullptr; },
       "(fm) != NULL"},
      {"registro binario de ningun fichero", Con::nada,
       [](quibsave *&) { return quibsave_registra_bin(nullptr) == nullptr; }, "(fichero) != NULL"},
      {"registro de texto de ningun fichero", Con::nada,
       [](quibsave *&) { return quibsave_registra_texto_editable(nullptr) == nullptr; },
       "(fichero) != NULL"},
      {"escritura cerrada como lectura", Con::contexto,
       [](quibsave *&c) { return quibsave_cierra_fichmem_para_lectura(&c) == 0 && c == nullptr; },
       "no es un contexto de lectura"},
  };
  // Counted once around the whole table, so a leak in one row shows at the end of the test,
  // without naming the row.
  const Vivos antes = vivos();
  for (const auto &k : casos) {
    for (bool texto : {false, true}) {
      // Without a context there is no encoding to vary, so the second pass would repeat the first.
      if (k.con == Con::nada && texto) continue;
      const char *forma = k.con == Con::nada ? "" : texto ? " (texto)" : " (binario)";
      SCOPED_TRACE(std::string(k.que) + forma);
      CapturaInformes informes;
      quibsave *c = nullptr;
      if (k.con == Con::contexto) {
        c = texto ? quibsave_fichmem_texto_para_escritura() : quibsave_fichmem_para_escritura();
      }
      EXPECT_TRUE(k.llama(c));
      // Still open means the row did not close it. It is closed before the reports are counted, so
      // a further report from the closing would break the count of one.
      if (c != nullptr) {
        EXPECT_TRUE(quibsave_en_error(c));
        fichmem *fm = quibsave_cierra_fichmem_para_escritura(&c);
        fichmem_destruye(&fm);
      }
      // Stops the whole test if it fails, since the next lines index the first report; the
      // captured texts are printed to show what came instead.
      ASSERT_EQ(1u, informes.cuantos()) << testing::PrintToString(informes.expresiones());
      EXPECT_NE(std::string::npos, informes.informes()[0].expresion.find(k.texto))
          << informes.informes()[0].expresion;
      EXPECT_EQ("fundix", informes.informes()[0].ubicacion);
    }
  }
  EXPECT_EQ(describe(antes), describe(vivos()));
}

}  // namespace
}  // namespace prueba
