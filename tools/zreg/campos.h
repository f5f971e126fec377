// campos.h - a record's fields as quibsave_recorre gives them, kept with
// their values: walked from a reading context, written again through the
// field functions into any writing context, and the rule that tells the
// elements of a sequence apart.
#ifndef ZREG_CAMPOS_H
#define ZREG_CAMPOS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fundix.h"

namespace zreg {

// One field, or one sequence's start or end (tipo QUIBSAVE_SECUENCIA,
// QUIBSAVE_FIN_SECUENCIA).
struct Campo {
  uint32_t tipo = 0;
  uint32_t profundidad = 0;
  uint32_t posicion = 0;  // byte offset (binary) or line (text)
  uint32_t num = 0;
  std::string nombre;
  std::string datos;  // the value's bytes (wide strings: 2 bytes a unit); text: the value's text
  bool nulo = false;  // a NULL string
  uint64_t bits = 0;
  bool operator==(const Campo &) const = default;
};

using Campos = std::vector<Campo>;

// Walks what is left of the reading context c into campos; true when the
// walk reached the end with no error (otherwise the library reported it).
bool recorre(quibsave *c, Campos *campos);

// Reads the next field of the reading context c as kind tipo named
// nombre (not a sequence's start or end), with its field function.
Campo lee(quibsave *c, uint32_t tipo, const std::string &nombre);

// Registers campo (a field of a binary record: not QUIBSAVE_SIN_TIPO) in
// the writing context c, with the field function of its kind.
void escribe(quibsave *c, const Campo &campo);

// Registers every field of campos in c.
void escribe_todos(quibsave *c, const Campos &campos);

// The index of the end of the sequence that starts at campos[i].
size_t fin_de(const Campos &campos, size_t i);

// The fields directly inside the sequence that starts at campos[i]: the
// index of each (a nested sequence: its start).
std::vector<size_t> hijos(const Campos &campos, size_t i);

// The elements of the sequence at campos[i], each the indices of its
// fields, when they can be told apart: its fields divide evenly into its
// count and every element then has the same names and kinds, in order.
// An empty list for a count of 0; nothing when they cannot be told.
std::optional<std::vector<std::vector<size_t>>> elementos(const Campos &campos, size_t i);

// Where each field sits, for messages: its name after those of the
// sequences around it, with the element's index where elements can be
// told ("puntos[1].y"), else without ("cadenas.c").  An end gives its
// sequence's path followed by "}".
std::vector<std::string> rutas(const Campos &campos);

// The name of a kind ("int32", "double", ...).
const char *nombre_tipo(uint32_t tipo);

}  // namespace zreg

#endif
