// escritura.cpp - the commit of a file written to a temporary beside its
// target, the same for every writer of the siblings: flushed to disk,
// named, renamed over the target; removed instead when anything failed.
#include <string>

#include "sistema.h"

namespace zundra_sistema {

bool confirma(Abierto &t, bool escrito, std::string &fallo) {
  const Metodos &m = metodos();
  const char *paso = nullptr;
  std::string motivo;
  // The temporary stays open (and marked) until it has its final name.
  if (escrito) {
    if (!m.vacia_a_disco(t, motivo)) {
      paso = "fallo al vaciar a disco";
    } else if (!m.nombra_temporal(t, motivo)) {
      paso = "fallo al nombrar el temporal";
    } else if (!m.reemplaza(t, motivo)) {
      paso = "fallo al renombrar el temporal";
    }
  }
  const bool bien = escrito && paso == nullptr;
  if (t.mango != kSinMango) {
    // Data already on disk: a failing close loses nothing of it, but it
    // is a failure when nothing was committed yet.
    std::string al_cerrar;
    if (!m.cierra(t, &al_cerrar) && !bien && paso == nullptr) {
      paso = "fallo al escribir";
      motivo = al_cerrar;
    }
  }
  if (!bien) m.borra_temporal(t);
  if (paso != nullptr) fallo = std::string(paso) + " (" + motivo + ")";
  return bien;
}

}  // namespace zundra_sistema
