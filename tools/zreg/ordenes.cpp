// ordenes.cpp - the tool's subcommands and its command line.
#include <cinttypes>
#include <cstdio>
#include <optional>

#include "campos.h"
#include "quibio.h"
#include "zreg.h"
#include "zundra.h"
#include "zundra_version.h"

namespace zreg {

namespace {

const char kAyuda[] =
    "uso: zreg ORDEN [OPCIONES] [FICHERO...]\n"
    "Registros de fundix sin su esquema: el binario lleva el tipo y el nombre de cada campo.\n"
    "FICHERO es un fichero o '-', la entrada estandar (por omision, si falta).\n"
    "\n"
    "ordenes:\n"
    "  muestra [-o SALIDA] BINARIO\n"
    "      el registro binario (o la trama que lo lleva) como texto editable, byte a\n"
    "      byte lo que escribe el escritor de texto con las mismas llamadas\n"
    "  escribe --forma FORMA [-o SALIDA] TEXTO\n"
    "      el texto editable como registro binario, con los tipos del registro binario\n"
    "      FORMA, de la misma forma (una secuencia puede tener otra cuenta si sus\n"
    "      elementos se distinguen en FORMA); lo que el escritor rechaza, se rechaza\n"
    "  comprueba [--forma FORMA] FICHERO...\n"
    "      cada registro binario o trama, entero; cada texto editable por su gramatica,\n"
    "      o entero con --forma; dice 'correcto' o el informe del lector\n"
    "  compara [--forma FORMA] A B\n"
    "      el veredicto de fichmem_sonIguales sobre sus formas binarias (un texto pasa a\n"
    "      binario con --forma) y, si difieren, el primer campo distinto\n"
    "  crc [--forma FORMA] FICHERO\n"
    "      el CRC-32 que fistruct_nousar_calcula_crc32 da para el registro\n"
    "\n"
    "opciones:\n"
    "  -o SALIDA       escribe en SALIDA (solo si todo fue bien) y no en la salida estandar\n"
    "  --forma FORMA   el registro binario del que se toman los tipos\n"
    "  -h, --help      esta ayuda;  --version  la version\n"
    "\n"
    "estado de salida: 0 bien (o registros iguales), 1 registros distintos,\n"
    "2 registro, texto o trama rechazado, 3 fichero que no se puede leer o escribir,\n"
    "64 orden mal escrita.\n";

struct Orden {
  std::string nombre;
  std::vector<std::string> ficheros;
  std::optional<std::string> forma;
  std::optional<std::string> salida;
};

int uso(Entorno &e, const std::string &porque) {
  *e.errores += "zreg: " + porque + "\n(zreg --help da la ayuda)\n";
  return kUso;
}

// Writes bytes to the output chosen.
int entrega(Entorno &e, const Orden &o, const std::string &bytes) {
  if (!o.salida) {
    *e.salida += bytes;
    return kBien;
  }
  if (!e.escribe_fichero(*o.salida, bytes)) {
    *e.errores += "zreg: " + *o.salida + ": no se puede escribir\n";
    return kSinFichero;
  }
  return kBien;
}

// A binary record's fields, walked in full; nothing when it is refused.
std::optional<Campos> campos_de(const Fuente &f) {
  Campos campos;
  if (!lee(f, [&](quibsave *c) { return recorre(c, &campos); })) return std::nullopt;
  return campos;
}

// The bytes of a memory file, taken and destroyed; nothing for a failed one.
std::optional<std::string> toma(fichmem *fm) {
  std::optional<std::string> r;
  if (!fichmem_fallido(fm)) {
    r.emplace(reinterpret_cast<const char *>(fichmem_datos(fm)), fichmem_longitud(fm));
  }
  fichmem_destruye(&fm);
  return r;
}

// A text read with the kinds of a binary record of the same shape: the
// fields read, for the binary writer to write once the whole text read
// well (so that each refusal is reported once, by the reader or by the
// writer).
class Conversion {
 public:
  Conversion(quibsave *texto, const Campos &forma, const Campos &lineas)
      : texto_(texto), forma_(forma), lineas_(lineas) {}

  bool todo(Campos *leidos) {
    leidos_ = leidos;
    std::vector<size_t> arriba;
    for (size_t j = 0; j < forma_.size();) {
      arriba.push_back(j);
      j = forma_[j].tipo == QUIBSAVE_SECUENCIA ? fin_de(forma_, j) + 1 : j + 1;
    }
    return campos(arriba);
  }

 private:
  bool campos(const std::vector<size_t> &indices) {
    for (size_t i : indices) {
      if (!uno(i)) return false;
    }
    return true;
  }

  bool uno(size_t i) {
    const Campo &f = forma_[i];
    uint32_t linea = cursor_ < lineas_.size() ? lineas_[cursor_].posicion : 0;
    ++cursor_;
    if (f.tipo != QUIBSAVE_SECUENCIA) {
      leidos_->push_back(lee(texto_, f.tipo, f.nombre));
      return quibsave_en_error(texto_) != CIERTO;
    }
    Campo s;
    s.tipo = QUIBSAVE_SECUENCIA;
    s.nombre = f.nombre;
    quibsave_secuencia(texto_, f.nombre.c_str(), &s.num);
    leidos_->push_back(s);
    const uint32_t n = s.num;
    bool ok = quibsave_en_error(texto_) != CIERTO;
    if (ok && n == f.num) {
      ok = campos(hijos(forma_, i));
    } else if (ok && n != 0) {
      // Another count: each element takes the shape of the element of the
      // same index, or of the last one, when elements can be told apart.
      auto e = elementos(forma_, i);
      if (e && !e->empty()) {
        for (uint32_t k = 0; k < n && ok; ++k) ok = campos((*e)[k < e->size() ? k : e->size() - 1]);
      } else {
        std::string motivo =
            "linea " + std::to_string(linea) + ", campo '" + f.nombre + "': la secuencia tiene " +
            std::to_string(n) + " elementos y la de la forma " + std::to_string(f.num) +
            (f.num == 0 ? ", ninguno que tomar de modelo" : ", cuyos elementos no se distinguen");
        quibsave_marca_error(texto_, motivo.c_str());
        ok = false;
      }
    }
    ++cursor_;
    quibsave_fin_secuencia(texto_);
    s.tipo = QUIBSAVE_FIN_SECUENCIA;
    leidos_->push_back(s);
    return ok && quibsave_en_error(texto_) != CIERTO;
  }

  quibsave *texto_;
  const Campos &forma_;
  const Campos &lineas_;
  Campos *leidos_ = nullptr;
  size_t cursor_ = 0;  // the text's field (or sequence end) being read
};

// The binary form of a text: read with the kinds of forma and written by
// the binary writer; nothing when either refuses it.
std::optional<std::string> convierte(const Fuente &texto, const Campos &forma) {
  // The lines of the text's fields, for the tool's own message on a count
  // that the shape cannot follow; a text that is not even well formed is
  // then reported by the reading with the shape's kinds.
  Campos lineas, leidos;
  calla(true);
  lee(texto, [&](quibsave *c) { return recorre(c, &lineas); });
  calla(false);
  if (!lee(texto, [&](quibsave *c) { return Conversion(c, forma, lineas).todo(&leidos); }))
    return std::nullopt;
  nombra(texto.nombre);
  quibsave *b = quibsave_fichmem_para_escritura();
  escribe_todos(b, leidos);
  return toma(quibsave_cierra_fichmem_para_escritura(&b));
}

// The shape named by --forma, walked in full.
std::optional<Campos> forma_de(Entorno &e, const Orden &o, int *estado) {
  Forma binaria = Forma::binaria;
  Fuente f;
  if ((*estado = carga(e, *o.forma, &binaria, &f)) != kBien) return std::nullopt;
  auto campos = campos_de(f);
  if (!campos) *estado = kRechazado;
  return campos;
}

// A record's binary form and its fields: a binary record as it is, a text
// converted with the shape given.
struct Binario {
  std::string bytes;
  Campos campos;
  std::string nombre;
};

std::optional<Binario> binario_de(Entorno &e, const Orden &o, const std::string &nombre,
                                  int *estado) {
  Fuente f;
  if ((*estado = carga(e, nombre, nullptr, &f)) != kBien) return std::nullopt;
  *estado = kRechazado;
  Binario b;
  b.nombre = nombre;
  if (f.forma == Forma::binaria) {
    auto campos = campos_de(f);
    if (!campos) return std::nullopt;
    b.bytes = f.contenido;
    b.campos = std::move(*campos);
    return b;
  }
  if (!o.forma) {
    *e.errores += "zreg: " + nombre + ": es un texto editable: --forma da sus tipos\n";
    return std::nullopt;
  }
  auto forma = forma_de(e, o, estado);
  if (!forma) return std::nullopt;
  auto bytes = convierte(f, *forma);
  if (!bytes) return std::nullopt;
  b.bytes = std::move(*bytes);
  Fuente convertido;
  convertido.nombre = "-";
  convertido.contenido = b.bytes;
  convertido.forma = Forma::binaria;
  b.campos = *campos_de(convertido);
  return b;
}

int muestra(Entorno &e, const Orden &o) {
  Forma binaria = Forma::binaria;
  Fuente f;
  if (int estado = carga(e, o.ficheros[0], &binaria, &f); estado != kBien) return estado;
  auto campos = campos_de(f);
  if (!campos) return kRechazado;
  quibsave *t = quibsave_fichmem_texto_para_escritura();
  escribe_todos(t, *campos);
  auto texto = toma(quibsave_cierra_fichmem_para_escritura(&t));
  if (!texto) return kRechazado;
  return entrega(e, o, *texto);
}

int escribe_orden(Entorno &e, const Orden &o) {
  int estado = kBien;
  auto forma = forma_de(e, o, &estado);
  if (!forma) return estado;
  Forma texto = Forma::texto;
  Fuente f;
  if ((estado = carga(e, o.ficheros[0], &texto, &f)) != kBien) return estado;
  auto binario = convierte(f, *forma);
  if (!binario) return kRechazado;
  return entrega(e, o, *binario);
}

int comprueba(Entorno &e, const Orden &o) {
  int peor = kBien;
  std::optional<Campos> forma;
  if (o.forma) {
    forma = forma_de(e, o, &peor);
    if (!forma) return peor;
  }
  for (const std::string &nombre : o.ficheros) {
    Fuente f;
    if (int estado = carga(e, nombre, nullptr, &f); estado != kBien) {
      peor = std::max(peor, estado);
      continue;
    }
    std::string que = f.trama ? "trama con " : "";
    bool bien;
    if (f.forma == Forma::binaria) {
      bien = campos_de(f).has_value();
      que += "registro binario";
    } else if (forma) {
      bien = convierte(f, *forma).has_value();
      que += "texto editable, con la forma " + *o.forma;
    } else {
      Campos lineas;
      bien = lee(f, [&](quibsave *c) { return recorre(c, &lineas); });
      que += "texto editable, por su gramatica";
    }
    if (bien) {
      *e.salida += nombre + ": correcto (" + que + ")\n";
    } else {
      peor = std::max(peor, kRechazado);
    }
  }
  return peor;
}

// A field as the text writer writes it, on one line; a sequence's start
// and end as their lines.
std::string linea(const Campo &k) {
  if (k.tipo == QUIBSAVE_SECUENCIA) return k.nombre + " = " + std::to_string(k.num) + " {";
  if (k.tipo == QUIBSAVE_FIN_SECUENCIA) return "}";
  quibsave *t = quibsave_fichmem_texto_para_escritura();
  escribe(t, k);
  std::string r = toma(quibsave_cierra_fichmem_para_escritura(&t)).value_or("?\n");
  if (!r.empty() && r.back() == '\n') r.pop_back();
  return r;
}

int compara(Entorno &e, const Orden &o) {
  int estado = kBien;
  auto a = binario_de(e, o, o.ficheros[0], &estado);
  if (!a) return estado;
  auto b = binario_de(e, o, o.ficheros[1], &estado);
  if (!b) return estado;
  fichmem *fa = fichmem_crea_de_bytes(a->bytes.data(), static_cast<uint32_t>(a->bytes.size()));
  fichmem *fb = fichmem_crea_de_bytes(b->bytes.data(), static_cast<uint32_t>(b->bytes.size()));
  bool iguales = fichmem_sonIguales(fa, fb) == CIERTO;
  fichmem_destruye(&fa);
  fichmem_destruye(&fb);
  if (iguales) {
    *e.salida += "iguales\n";
    return kBien;
  }
  *e.salida += "distintos\n";
  std::vector<std::string> ra = rutas(a->campos), rb = rutas(b->campos);
  size_t n = std::min(a->campos.size(), b->campos.size()), i = 0;
  while (i < n && a->campos[i] == b->campos[i]) ++i;
  auto donde = [&](const Binario &r, const std::vector<std::string> &rutas_r) {
    if (i >= r.campos.size()) return r.nombre + ": acaba (sin mas campos)\n";
    const Campo &k = r.campos[i];
    return r.nombre + ": " + rutas_r[i] + " (" + nombre_tipo(k.tipo) + "), byte " +
           std::to_string(k.posicion) + ": " + linea(k) + "\n";
  };
  if (i < a->campos.size() || i < b->campos.size()) {
    *e.salida += "primer campo distinto, el " + std::to_string(i + 1) + ".o:\n";
    *e.salida += "  " + donde(*a, ra) + "  " + donde(*b, rb);
  }
  return kDistintos;
}

// The write callback that fistruct_nousar_calcula_crc32 calls: the
// record's fields registered again.
void graba_campos(void *estructura, quibsave *c) {
  escribe_todos(c, *static_cast<const Campos *>(estructura));
}

int crc(Entorno &e, const Orden &o) {
  int estado = kBien;
  auto b = binario_de(e, o, o.ficheros[0], &estado);
  if (!b) return estado;
  char t[16];
  std::snprintf(t, sizeof t, "%08" PRIx32 "\n",
                fistruct_nousar_calcula_crc32(&b->campos, graba_campos));
  *e.salida += t;
  return kBien;
}

}  // namespace

const char *ayuda() {
  return kAyuda;
}

int ejecuta(const std::vector<std::string> &argumentos, Entorno &e) {
  Informes informes(e.errores);
  Orden o;
  for (size_t i = 0; i < argumentos.size(); ++i) {
    const std::string &a = argumentos[i];
    if (a == "-h" || a == "--help") {
      *e.salida += kAyuda;
      return kBien;
    }
    if (a == "--version") {
      *e.salida += std::string("zreg ") + ZUNDRA_VERSION + "\n";
      return kBien;
    }
    if (a == "-o" || a == "--forma") {
      if (i + 1 == argumentos.size()) return uso(e, a + " necesita un fichero");
      (a == "-o" ? o.salida : o.forma) = argumentos[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      return uso(e, "opcion desconocida: " + a);
    } else if (o.nombre.empty()) {
      o.nombre = a;
    } else {
      o.ficheros.push_back(a);
    }
  }
  // Each command: its files (at least, at most; one file defaults to
  // standard input), whether it takes --forma, and whether it takes -o.
  enum class ConForma { no, puede, debe };
  struct Definicion {
    const char *nombre;
    int (*hace)(Entorno &, const Orden &);
    size_t minimo, maximo;
    ConForma forma;
    bool salida;
  };
  static const Definicion kOrdenes[] = {
      {"muestra", muestra, 1, 1, ConForma::no, true},
      {"escribe", escribe_orden, 1, 1, ConForma::debe, true},
      {"comprueba", comprueba, 1, SIZE_MAX, ConForma::puede, false},
      {"compara", compara, 2, 2, ConForma::puede, false},
      {"crc", crc, 1, 1, ConForma::puede, false},
  };
  if (o.nombre.empty()) return uso(e, "falta la orden");
  for (const Definicion &k : kOrdenes) {
    if (o.nombre != k.nombre) continue;
    if (o.ficheros.empty() && k.minimo == 1) o.ficheros.push_back("-");
    if (o.ficheros.size() < k.minimo || o.ficheros.size() > k.maximo)
      return uso(e, o.nombre + ": numero de ficheros erroneo");
    if (k.forma == ConForma::debe && !o.forma) return uso(e, o.nombre + " necesita --forma");
    if (k.forma == ConForma::no && o.forma) return uso(e, o.nombre + " no toma --forma");
    if (!k.salida && o.salida) return uso(e, o.nombre + " no escribe ficheros: sin -o");
    return k.hace(e, o);
  }
  return uso(e, "orden desconocida: " + o.nombre);
}

}  // namespace zreg
