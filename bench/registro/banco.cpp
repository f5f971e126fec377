// The record benchmarks' operations and their checks (registro_comun.h).
#include <cstdint>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fundix.h"
#include "quibio.h"
#include "registro_comun.h"
#include "zundra.h"

#ifdef BENCH_CON_CEREAL
#include "cereal.h"
#else
namespace bench {
// Prepares sample records, their encoded forms and files in two temporary folders, then runs the
// timed operations over them and checks their results. The constructor builds the inputs once. The
// static table pairs an operation with its check, or with nullptr where there is none, and elige
// sets the folder that the file operations read through sitio_. The checks call the operations, or
// the same library calls, and compare what comes out with the forms kept from construction.
// Several operations write into buffers that the object keeps, so two of them must not run at once
// on the same Banco.
struct EstadoCereal {};
}  // namespace bench
#endif

namespace bench {

// The initialisers depend on the order in which the header declares the members: codificado_ takes
// its size from fuente_, and bloque_ takes its own from codificado_. Moving those declarations
// would size a vector from a member not yet built.
Banco::Banco(FuncionCrc crc_referencia)
    : crc_referencia_(crc_referencia),
      fuente_(kSerie),
      grande_a_(kSerieGrande),
      grande_b_(kSerieGrande),
      codificado_(longitud_codificada(*fuente_.registro())),
      bloque_(codificado_.size()),
      carpetas_{CarpetaTemporal(Sitio::tmpfs), CarpetaTemporal(Sitio::disco)},
      cereal_(std::make_unique<EstadoCereal>()) {
  // Kept for the object's life, as the read operation and two checks go back to these same bytes.
  fm_ = fistruct_nousar_graba_fichmem(fuente_.registro(), graba_registro);
  // codifica leaves the checksum at 0 and returns the length that sella needs, so the encoding is
  // complete before the CRC is taken.
  sella(codificado_.data(), codifica(*fuente_.registro(), codificado_.data()));
#ifdef BENCH_CON_CEREAL
  cereal_->registro = a_cereal(fuente_);
  {
    std::ostringstream os;
    {
      cereal::BinaryOutputArchive ar(os);
      ar(cereal_->registro);
    }
    cereal_->binario = os.str();
    // The buffer only points into binario, so this must follow the assignment above, and binario
    // must not change afterwards.
    cereal_->buffer_lectura.apunta(cereal_->binario.data(), cereal_->binario.size());
  }
  {
    std::ostringstream os;
    {
      // The archive writes the end of its JSON object in its destructor, so the text is whole only
      // once this inner block has closed.
      cereal::JSONOutputArchive ar(os);
      ar(cereal::make_nvp("registro", cereal_->registro));
    }
    cereal_->json = os.str();
  }
#endif
  // The index here must equal the numeric value of Sitio, because elige and carpeta() index the
  // same arrays with the cast enumerator.
  for (int i = 0; i < 2; ++i) {
    Rutas &r = rutas_[i];
    const CarpetaTemporal &c = carpetas_[i];
    r.escribe = c.fichero("escribe.txt");
    r.lee = c.fichero("lee.txt");
    r.durable = c.fichero("durable.txt");
    r.json_escribe = c.fichero("escribe.json");
    r.json_lee = c.fichero("lee.json");
    r.json_durable = c.fichero("durable.json");
    // The read operations get a file of their own, written here, so they do not depend on a write
    // operation having run first.
    fistruct_nousar_graba_texto_editable(fuente_.registro(), r.lee.c_str(), graba_registro);
#ifdef BENCH_CON_CEREAL
    // The stream is closed at the end of the iteration, which puts the JSON in the file before an
    // operation opens it.
    std::ofstream os(r.json_lee, std::ios::binary | std::ios::trunc);
    os << cereal_->json;
#endif
  }
  // Must follow the loop that writes the file. This text is both the payload of the durable writes
  // and the reference that the text checks compare with, in either folder.
  texto_nuestro_ = lee_fichero(rutas_[0].lee);
}

// Defined here and not in the header because the unique_ptr needs the complete EstadoCereal to
// delete it, and the header only declares that type.
Banco::~Banco() {
  fichmem_destruye(&fm_);
}

namespace {

// The file rows of this system alone: the unnamed temporary is Linux's.
#if defined(__linux__)
std::vector<Operacion> ficheros_del_sistema() {
  // The member functions named here are defined only on Linux, so the row must stay under the same
  // condition or the program would not link.
  return {{"BM_texto_escribe_durable_tmpfile", &Banco::texto_escribe_durable_tmpfile,
           &Banco::comprueba_durable_tmpfile, 0}};
}
#else
// An empty list lets operaciones() append the rows without a condition of its own.
std::vector<Operacion> ficheros_del_sistema() {
  return {};
}
#endif

}  // namespace

// The table is built on the first call and shared by later ones, so the reference stays valid and
// the rows hold member pointers, not a particular Banco.
const std::vector<Operacion> &Banco::operaciones() {
  static const std::vector<Operacion> lista = [] {
    using B = Banco;
    // The last value of a row is the bytes moved per run. The large record's sequence is 131072
    // doubles of 8 bytes, which gives the 1 << 20 of the equality and checksum rows.
    std::vector<Operacion> l = {
        {"BM_bin_escribe_nuestro", &B::bin_escribe_nuestro, &B::comprueba_bin_escribe, 0},
        {"BM_bin_lee_nuestro", &B::bin_lee_nuestro, &B::comprueba_bin_lee, 0},
        {"BM_bin_escribe_memcpy", &B::bin_escribe_memcpy, nullptr, 0},
        {"BM_bin_escribe_memcpy_crc", &B::bin_escribe_memcpy_crc, &B::comprueba_memcpy_crc, 0},
        {"BM_bin_escribe_memcpy_crc_reusa", &B::bin_escribe_memcpy_crc_reusa,
         &B::comprueba_memcpy_crc, 0},
        {"BM_bin_lee_memcpy", &B::bin_lee_memcpy, &B::comprueba_lee_memcpy, 0},
#ifdef BENCH_CON_CEREAL
        {"BM_bin_escribe_cereal_reusa", &B::bin_escribe_cereal_reusa, &B::comprueba_cereal_reusa,
         0},
        {"BM_bin_escribe_cereal_cadena", &B::bin_escribe_cereal_cadena, &B::comprueba_cereal_cadena,
         0},
        {"BM_bin_escribe_cereal_nuevo", &B::bin_escribe_cereal_nuevo, nullptr, 0},
        {"BM_bin_lee_cereal", &B::bin_lee_cereal, nullptr, 0},
        {"BM_bin_lee_cereal_flujo", &B::bin_lee_cereal_flujo, &B::comprueba_cereal_flujo, 0},
        {"BM_bin_lee_cereal_reusa", &B::bin_lee_cereal_reusa, nullptr, 0},
#endif
        {"BM_iguales_nuestro", &B::iguales_nuestro, &B::comprueba_iguales, 1 << 20},
        {"BM_iguales_memcpy", &B::iguales_memcpy, nullptr, 1 << 20},
        {"BM_crc_nuestro", &B::crc_nuestro, &B::comprueba_crc, 1 << 20},
        {"BM_crc_memcpy", &B::crc_memcpy, nullptr, 1 << 20},
    };
    // File rows are gathered apart from the others because the loop below repeats them for both
    // folders.
    std::vector<Operacion> ficheros = {
        {"BM_texto_escribe_nuestro", &B::texto_escribe_nuestro, &B::comprueba_texto_escribe, 0},
        {"BM_texto_escribe_durable", &B::texto_escribe_durable, &B::comprueba_durable, 0},
    };
    for (const Operacion &op : ficheros_del_sistema()) ficheros.push_back(op);
    const Operacion mas_ficheros[] = {
        {"BM_texto_lee_nuestro", &B::texto_lee_nuestro, &B::comprueba_texto_lee, 0},
#ifdef BENCH_CON_CEREAL
        {"BM_texto_escribe_cereal", &B::texto_escribe_cereal, nullptr, 0},
        {"BM_texto_escribe_cereal_durable", &B::texto_escribe_cereal_durable,
         &B::comprueba_cereal_durable, 0},
        {"BM_texto_lee_cereal", &B::texto_lee_cereal, nullptr, 0},
#endif
    };
    ficheros.insert(ficheros.end(), std::begin(mas_ficheros), std::end(mas_ficheros));
    // Without cereal on Linux there are 4 file rows, so this adds 8: the four for tmpfs, then the
    // same four for disk.
    for (Sitio s : {Sitio::tmpfs, Sitio::disco}) {
      // Taken by value, since the name, the flag and the site are changed for this folder while
      // the original row must stay plain for the next one.
      for (Operacion op : ficheros) {
        op.nombre += std::string("/") + nombre_sitio(s);
        op.con_ficheros = true;
        op.sitio = s;
        l.push_back(op);
      }
    }
    return l;
  }();
  return lista;
}

const char *Banco::elige(Sitio s) {
  // The site is stored even when the answer below is a refusal, so a caller has to look at the
  // result before running file operations.
  sitio_ = static_cast<int>(s);
  // Only the tmpfs choice is tested; the disk folder is accepted whatever file system holds it.
  if (s == Sitio::tmpfs && !es_memoria(carpetas_[0].sistema()))
    return "no RAM file system here (set ZUNDRA_BENCH_TMP)";
  return nullptr;
}

// Binary, through a memory file.
size_t Banco::bin_escribe_nuestro() {
  fichmem *fm = fistruct_nousar_graba_fichmem(fuente_.registro(), graba_registro);
  // The length is read before the memory file is destroyed, and creation and destruction are both
  // part of the timed work.
  const size_t r = fichmem_longitud(fm);
  fichmem_destruye(&fm);
  return r;
}
size_t Banco::bin_lee_nuestro() {
  auto *r = static_cast<Registro *>(fistruct_nousar_lee_fichmem(fm_, lee_registro));
  // The count is copied out before the record is released; a failed read gives 0.
  const size_t n = r == nullptr ? 0 : r->num_serie;
  libera_leido(r);
  return n;
}
size_t Banco::bin_escribe_memcpy() {
  // The block is allocated and freed within the call. If the allocation fails, longitud keeps its
  // initial 0 and that is the result.
  const Codificado c(*fuente_.registro());
  return c.longitud;
}
// The floor of our record: the memcpy encoder, then our fastest CRC-32
// into its header; into a new block per record, and into one block kept.
size_t Banco::bin_escribe_memcpy_crc() {
  const Codificado c(*fuente_.registro());
  if (c.datos == nullptr) return 0;
  sella(c.datos, c.longitud);
  // Byte 12 is the first byte of the stored CRC, so the result depends on the seal and is not a
  // plain length.
  return c.longitud + c.datos[12];
}
size_t Banco::bin_escribe_memcpy_crc_reusa() {
  // The block fits exactly, as it was sized from the encoding of this same record, which does not
  // change.
  const size_t n = codifica(*fuente_.registro(), bloque_.data());
  sella(bloque_.data(), n);
  return n + bloque_[12];
}
size_t Banco::bin_lee_memcpy() {
  // The decoder verifies the CRC and copies the strings and the sequence, so this row covers
  // validation and allocation as well as copying.
  Registro *r = decodifica(codificado_.data(), codificado_.size());
  const size_t n = r == nullptr ? 0 : r->num_serie;
  libera_decodificado(r);
  return n;
}

// Editable text, through a file.
size_t Banco::texto_escribe_nuestro() {
  // The result is 1 whatever happens to the file; only the check, which reads the file back, tells
  // whether the write worked.
  fistruct_nousar_graba_texto_editable(fuente_.registro(), rutas().escribe.c_str(), graba_registro);
  return 1;
}
size_t Banco::texto_escribe_durable() {
  // The bytes were formatted in the constructor, so this times the replacement of the file and no
  // formatting.
  return escribe_durable(carpetas_[sitio_].ruta(), rutas().durable, texto_nuestro_.data(),
                         texto_nuestro_.size());
}
#if defined(__linux__)
size_t Banco::texto_escribe_durable_tmpfile() {
  return escribe_durable_sin_nombre(carpetas_[sitio_].ruta(), rutas().durable,
                                    texto_nuestro_.data(), texto_nuestro_.size());
}
#endif
size_t Banco::texto_lee_nuestro() {
  auto *r = static_cast<Registro *>(
      fistruct_nousar_lee_texto_editable(rutas().lee.c_str(), lee_registro));
  const size_t n = r == nullptr ? 0 : r->num_serie;
  libera_leido(r);
  return n;
}

#ifdef BENCH_CON_CEREAL
// Binary: into one std::ostringstream kept from record to record
// (str("") keeps its room), into a string kept likewise (BufferCadena),
// and, for information, into a new stream per record.
size_t Banco::bin_escribe_cereal_reusa() {
  // Emptying the stream also puts its write position back to 0, so tellp below gives the length of
  // this record alone.
  cereal_->flujo_reusado.str("");
  {
    cereal::BinaryOutputArchive ar(cereal_->flujo_reusado);
    ar(cereal_->registro);
  }
  return static_cast<size_t>(cereal_->flujo_reusado.tellp());
}
size_t Banco::bin_escribe_cereal_cadena() {
  // Without this the new record would be appended to the previous one and longitud would count
  // both.
  cereal_->cadena_reusada.vacia();
  std::ostream os(&cereal_->cadena_reusada);
  {
    cereal::BinaryOutputArchive ar(os);
    ar(cereal_->registro);
  }
  return cereal_->cadena_reusada.longitud();
}
size_t Banco::bin_escribe_cereal_nuevo() {
  std::ostringstream os;
  {
    cereal::BinaryOutputArchive ar(os);
    ar(cereal_->registro);
  }
  return static_cast<size_t>(os.tellp());
}
// Reading: into a new record each time (as ours returns), and, for
// information, into one record kept from read to read.
size_t Banco::bin_lee_cereal() {
  // The buffer and stream are built anew per call over the kept bytes, so reading starts at the
  // first byte with no flags to reset.
  BufferLectura buf(cereal_->binario.data(), cereal_->binario.size());
  std::istream is(&buf);
  RegistroCereal r;
  {
    cereal::BinaryInputArchive ar(is);
    ar(r);
  }
  return r.serie.size();
}
size_t Banco::bin_lee_cereal_flujo() {
  // The read position lives in the buffer and the state flags in the stream, so a second read
  // through the pair resets both.
  cereal_->buffer_lectura.rebobina();
  cereal_->flujo_lectura.clear();
  RegistroCereal r;
  {
    cereal::BinaryInputArchive ar(cereal_->flujo_lectura);
    ar(r);
  }
  return r.serie.size();
}
size_t Banco::bin_lee_cereal_reusa() {
  BufferLectura buf(cereal_->binario.data(), cereal_->binario.size());
  std::istream is(&buf);
  {
    cereal::BinaryInputArchive ar(is);
    // Loading over the same record lets its strings and vector use the room they got in an earlier
    // read.
    ar(cereal_->lectura_reusada);
  }
  return cereal_->lectura_reusada.serie.size();
}
size_t Banco::texto_escribe_cereal() {
  std::ofstream os(rutas().json_escribe, std::ios::binary | std::ios::trunc);
  {
    // The inner block ends the archive, and with it the JSON object, while the file stream is
    // still open.
    cereal::JSONOutputArchive ar(os);
    ar(cereal::make_nvp("registro", cereal_->registro));
  }
  return 1;
}
// cereal's JSON made as durable as ours: formatted into a string it
// reuses, then replaced by hand.
size_t Banco::texto_escribe_cereal_durable() {
  cereal_->json_reusado.vacia();
  {
    // The archive is declared after the stream, so it is destroyed first and its closing text
    // still reaches the buffer.
    std::ostream os(&cereal_->json_reusado);
    cereal::JSONOutputArchive ar(os);
    ar(cereal::make_nvp("registro", cereal_->registro));
  }
  // The pointer is fetched only after formatting, because the buffer may have moved its string
  // while growing.
  return escribe_durable(carpetas_[sitio_].ruta(), rutas().json_durable,
                         cereal_->json_reusado.datos(), cereal_->json_reusado.longitud());
}
size_t Banco::texto_lee_cereal() {
  std::ifstream is(rutas().json_lee, std::ios::binary);
  RegistroCereal r;
  {
    cereal::JSONInputArchive ar(is);
    // The name must be the one used when the file was written, as the JSON archive looks values up
    // by name.
    ar(cereal::make_nvp("registro", r));
  }
  return r.serie.size();
}
#endif

// Equality and checksum of a record of 1 MiB.
size_t Banco::iguales_nuestro() {
  return static_cast<size_t>(
      fistruct_nousar_son_iguales(grande_a_.registro(), grande_b_.registro(), graba_registro));
}
size_t Banco::iguales_memcpy() {
  const Codificado x(*grande_a_.registro());
  const Codificado y(*grande_b_.registro());
  // The null and length tests come first, so memcmp reads only bytes that both blocks hold.
  return x.datos != nullptr && y.datos != nullptr && x.longitud == y.longitud &&
         std::memcmp(x.datos, y.datos, x.longitud) == 0;
}
size_t Banco::crc_nuestro() {
  return fistruct_nousar_calcula_crc32(grande_a_.registro(), graba_registro);
}
size_t Banco::crc_memcpy() {
  const Codificado x(*grande_a_.registro());
  if (x.datos == nullptr) return 0;
  // Sealing makes the block equal to what the memory file would hold, CRC field included, so the
  // reference runs over the same bytes. It costs one CRC pass before the reference's own.
  sella(x.datos, x.longitud);
  return crc_referencia_(x.datos, x.longitud);
}

// ---- checks ----
const char *Banco::comprueba_bin_escribe() {
  // The bound is the sequence alone, 1000 * 8 = 8000 bytes; names, header and the other fields
  // come on top of it.
  return bin_escribe_nuestro() >= kSerie * sizeof(double)
             ? nullptr
             : "the memory file cannot hold the record";
}
const char *Banco::comprueba_bin_lee() {
  auto *r = static_cast<Registro *>(fistruct_nousar_lee_fichmem(fm_, lee_registro));
  // igual_a_fuente takes a null record as a mismatch, so a failed read needs no separate branch.
  const bool bien = igual_a_fuente(r, fuente_);
  libera_leido(r);
  return bien ? nullptr : "the record read back differs from the one written";
}
// The floor writes our record's very bytes (names, kinds, header and
// CRC-32), into a new block and into the reused one.
const char *Banco::comprueba_memcpy_crc() {
  const std::vector<uint8_t> nuestro(fichmem_datos(fm_),
                                     fichmem_datos(fm_) + fichmem_longitud(fm_));
  const Codificado c(*fuente_.registro());
  if (c.datos == nullptr) return "out of memory";
  sella(c.datos, c.longitud);
  // Called for its effect on bloque_, which is compared below; the returned number is not needed.
  bin_escribe_memcpy_crc_reusa();
  // Three encodings must match the memory file: the fresh block, the reused block and the one made
  // in the constructor that the decoder rows read.
  return std::vector<uint8_t>(c.datos, c.datos + c.longitud) == nuestro && bloque_ == nuestro &&
                 codificado_ == nuestro
             ? nullptr
             : "the memcpy encoder does not write our record's bytes";
}
const char *Banco::comprueba_lee_memcpy() {
  Registro *r = decodifica(codificado_.data(), codificado_.size());
  const bool bien = igual_a_fuente(r, fuente_);
  libera_decodificado(r);
  return bien ? nullptr : "the memcpy decoder does not read the record back";
}
const char *Banco::comprueba_texto_escribe() {
  // lee_fichero gives an empty string for an unreadable file, so two failures would compare equal;
  // the size test rules that out.
  return texto_escribe_nuestro() == 1 && lee_fichero(rutas().escribe) == texto_nuestro_ &&
                 texto_nuestro_.size() > 1000
             ? nullptr
             : "the file written does not hold the record";
}
const char *Banco::comprueba_durable() {
  return texto_escribe_durable() == 1 && lee_fichero(rutas().durable) == texto_nuestro_
             ? nullptr
             : "the durable replacement failed";
}
#if defined(__linux__)
const char *Banco::comprueba_durable_tmpfile() {
  return texto_escribe_durable_tmpfile() == 1 && lee_fichero(rutas().durable) == texto_nuestro_
             ? nullptr
             : "the durable replacement failed";
}
#endif
const char *Banco::comprueba_texto_lee() {
  auto *r = static_cast<Registro *>(
      fistruct_nousar_lee_texto_editable(rutas().lee.c_str(), lee_registro));
  const bool bien = igual_a_fuente(r, fuente_);
  libera_leido(r);
  return bien ? nullptr : "the record read back differs from the one written";
}
#ifdef BENCH_CON_CEREAL
const char *Banco::comprueba_cereal_reusa() {
  bin_escribe_cereal_reusa();
  const bool una = cereal_->flujo_reusado.str() == cereal_->binario;
  // The second run shows that nothing of the first record is left in the stream and that the
  // length has not grown.
  bin_escribe_cereal_reusa();
  return una && cereal_->flujo_reusado.str() == cereal_->binario
             ? nullptr
             : "the reused stream does not hold the record alone";
}
const char *Banco::comprueba_cereal_cadena() {
  bin_escribe_cereal_cadena();
  bin_escribe_cereal_cadena();
  // The string has room beyond the record, so the comparison takes longitud() bytes and not the
  // whole string.
  return std::string(cereal_->cadena_reusada.datos(), cereal_->cadena_reusada.longitud()) ==
                 cereal_->binario
             ? nullptr
             : "the reused string does not hold the record alone";
}
// Two reads through the same stream, each the whole record (cereal
// throws when its input runs short).
const char *Banco::comprueba_cereal_flujo() {
  try {
    // The series count must be 1000 both times; the second read succeeds only if the stream was
    // taken back to its start.
    const bool una = bin_lee_cereal_flujo() == kSerie;
    if (una && bin_lee_cereal_flujo() == kSerie) return nullptr;
  } catch (const std::exception &) {
  }
  return "the reused stream does not read the record";
}
const char *Banco::comprueba_cereal_durable() {
  return texto_escribe_cereal_durable() == 1 && lee_fichero(rutas().json_durable) == cereal_->json
             ? nullptr
             : "the durable replacement failed";
}
#endif
const char *Banco::comprueba_iguales() {
  Fuente otro(kSerieGrande);
  // Only the last of 131072 doubles differs and the lengths agree, so a comparison that stops
  // early or looks at sizes alone would fail this check.
  otro.registro()->serie[kSerieGrande - 1] += 1.0;
  const bool bien =
      iguales_nuestro() == 1 &&
      fistruct_nousar_son_iguales(grande_a_.registro(), otro.registro(), graba_registro) == FALSO;
  return bien ? nullptr : "equality does not follow the records' content";
}
const char *Banco::comprueba_crc() {
  fichmem *fm = fistruct_nousar_graba_fichmem(grande_a_.registro(), graba_registro);
  // The reference runs before the memory file is destroyed. A null file gives 0, which the test
  // below refuses as an expected value.
  const uint32_t esperado =
      fm == nullptr ? 0 : crc_referencia_(fichmem_datos(fm), fichmem_longitud(fm));
  fichmem_destruye(&fm);
  return esperado != 0 && crc_nuestro() == esperado
             ? nullptr
             : "the checksum is not the CRC-32 of the written record";
}

}  // namespace bench
