// The property target's writing: a program's field calls on a writing
// context (propiedades.h).
#include <cstring>
#include <string>
#include <vector>

#include "propiedades.h"

namespace propiedades {

// Makes one field call per field, in program order, recursing for the elements of a sequence. Each
// case passes the address of a local copy, so the const program stays intact for the later
// comparison with what is read. Failures are not checked here; they show in the reports and at the
// closing.
void escribe(quibsave *c, const Programa &p) {
  for (const Campo &k : p) {
    const char *n = k.nombre.c_str();
    __int128 v = k.entero;
    switch (k.tipo) {
#define FUZZ_ENTERO(T, tipo, f) \
  case Tipo::tipo: {            \
    T x = static_cast<T>(v);    \
    f(c, n, &x);                \
    break;                      \
  }
      // Each integer kind gets its own case, which narrows the 128-bit value to the type its call
      // takes.
      FUZZ_ENTEROS
#undef FUZZ_ENTERO
      case Tipo::real: {
        double d;
        // Copied as bits because the reading side compares bits, so -0.0 and 0.0 count as
        // different.
        std::memcpy(&d, &k.real, sizeof d);
        quibsave_double(c, n, &d);
        break;
      }
      case Tipo::cadena: {
        std::string copia = k.cadena.value_or("");
        // An absent string goes as NULL, distinct from an empty one.
        char *s = k.cadena ? copia.data() : nullptr;
        quibsave_cadena(c, n, &s);
        break;
      }
      case Tipo::cadena_u: {
        std::u16string copia = k.ancha.value_or(u"");
        qb_wchar *s = k.ancha ? copia.data() : nullptr;
        quibsave_cadena_u(c, n, &s);
        break;
      }
      case Tipo::bytes: {
        std::string copia = k.bloque;
        void *d = copia.data();
        uint32_t num = static_cast<uint32_t>(copia.size());
        quibsave_bytes(c, n, &d, &num);
        break;
      }
      case Tipo::array_double: {
        std::vector<double> d(k.reales.size());
        // An empty vector may give a null data(), which memcpy must not receive even for zero
        // bytes.
        if (!d.empty()) std::memcpy(d.data(), k.reales.data(), d.size() * sizeof(double));
        double *p = d.data();
        uint32_t num = static_cast<uint32_t>(d.size());
        quibsave_array_double(c, n, &p, &num);
        break;
      }
      case Tipo::array_int32: {
        std::vector<int32_t> e = k.enteros;
        int32_t *p = e.data();
        uint32_t num = static_cast<uint32_t>(e.size());
        quibsave_array_int32(c, n, &p, &num);
        break;
      }
      case Tipo::secuencia: {
        // The announced count comes from cuenta, not from elementos.size(), so the two can
        // disagree.
        uint32_t num = k.cuenta;
        quibsave_secuencia(c, n, &num);
        for (const Programa &e : k.elementos) escribe(c, e);
        if (!k.sin_fin) quibsave_fin_secuencia(c);
        break;
      }
      case Tipo::fin_suelto:
        quibsave_fin_secuencia(c);
        break;
      case Tipo::marca_error:
        quibsave_marca_error(c, "el registro no se puede completar");
        break;
    }
  }
}

}  // namespace propiedades
