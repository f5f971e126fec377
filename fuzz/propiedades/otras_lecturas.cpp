// The property target's reads with other calls: one field of another kind
// or name, a field more, an element more or fewer, the last field left
// unread (propiedades.h).
#include <optional>
#include <utility>
#include <vector>

#include "propiedades.h"

namespace propiedades {

namespace {

// The fields of p in pre-order, with the list that holds each.
void recorre(Programa &p, std::vector<std::pair<Programa *, size_t>> &todos) {
  for (size_t i = 0; i < p.size(); ++i) {
    todos.emplace_back(&p, i);
    for (Programa &e : p[i].elementos) recorre(e, todos);
  }
}

// The sequences that k leaves open as written, less its closing of one
// with none of its own.
int sin_cerrar(const Campo &k) {
  if (k.tipo == Tipo::fin_suelto) return -1;
  int n = k.sin_fin;
  for (const Programa &e : k.elementos) {
    for (const Campo &c : e) n += sin_cerrar(c);
  }
  return n;
}

// Drops from a reading program the closings that would come with no
// sequence open: a kind change or an element fewer takes away the opening
// of a sequence left open in the record (closed by a later closing), and
// the closing it leaves behind would be a misuse of the reading program
// itself, reported each time on top of the one report of the read.
void quita_fines_sueltos(Programa &p, int &abiertas) {
  for (size_t i = 0; i < p.size();) {
    Campo &k = p[i];
    if (k.leido == Tipo::fin_suelto) {
      if (abiertas == 0) {
        p.erase(p.begin() + static_cast<long>(i));
        continue;
      }
      --abiertas;
    } else if (k.leido == Tipo::secuencia) {
      ++abiertas;
      for (Programa &e : k.elementos) quita_fines_sueltos(e, abiertas);
      if (!k.sin_fin) {
        if (abiertas == 0) {
          k.sin_fin = true;
        } else {
          --abiertas;
        }
      }
    }
    ++i;
  }
}

}  // namespace

std::optional<Otra> otra_lectura(const Programa &original, uint8_t a, uint8_t b) {
  Otra o{original, static_cast<Cambio>(a % 6)};
  std::vector<std::pair<Programa *, size_t>> todos;
  recorre(o.p, todos);
  if (todos.empty()) return std::nullopt;
  auto [lista, i] = todos[b % todos.size()];
  Campo &k = (*lista)[i];
  Campo zz;
  zz.nombre = zz.nombre_leido = "zz";
  zz.extra = true;
  // A bare closing or a failed mark has no kind or name to change.
  const bool es_campo = static_cast<int>(k.tipo) < kTiposCampo;
  switch (o.cambio) {
    case Cambio::tipo:
      if (!es_campo) return std::nullopt;
      k.leido = static_cast<Tipo>((static_cast<int>(k.tipo) + 1 + a / 6 % (kTiposCampo - 1)) %
                                  kTiposCampo);
      o.puede_pasar = true;
      break;
    case Cambio::nombre:
      if (!es_campo) return std::nullopt;
      k.nombre_leido = "zz";
      break;
    case Cambio::campo_mas:
      lista->insert(lista->begin() + static_cast<long>(i + a / 6 % 2), zz);
      break;
    case Cambio::elemento_mas:
    case Cambio::elemento_menos:
      if (k.tipo != Tipo::secuencia) return std::nullopt;
      if (o.cambio == Cambio::elemento_mas) {
        k.elementos.push_back({zz});
      } else {
        // An element that registers no field (a misuse the count hides)
        // makes no call: leaving it out would read with the same calls.
        auto e = k.elementos.end();
        while (e != k.elementos.begin() && (e - 1)->empty()) --e;
        if (e == k.elementos.begin()) return std::nullopt;
        k.elementos.erase(e - 1);
      }
      break;
    case Cambio::sin_ultimo: {
      // The last field written outside every sequence, with what follows
      // it: the fields after a sequence left open, up to the closing that
      // ends it, are that sequence's.
      size_t ultimo = o.p.size();
      int abiertas = 0;
      for (size_t j = 0; j < o.p.size(); ++j) {
        if (abiertas == 0 && static_cast<int>(o.p[j].tipo) < kTiposCampo) ultimo = j;
        abiertas += sin_cerrar(o.p[j]);
      }
      if (ultimo == o.p.size()) return std::nullopt;
      o.p.resize(ultimo);
      break;
    }
  }
  int abiertas = 0;
  quita_fines_sueltos(o.p, abiertas);
  return o;
}

}  // namespace propiedades
