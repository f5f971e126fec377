// One core's read rate: the sum of a buffer's 64-bit words, read at the
// widest vector width the processor runs (512, 256 or 128 bits, chosen at
// run time from cpuid and what the system saves), the bound of any single
// pass over memory such as a CRC-32.  Used by the Linux program
// (bench_memoria) and by the Windows one, built with the same flags as
// the libraries.
#ifndef BENCH_LECTURA_H
#define BENCH_LECTURA_H

#include <cstddef>
#include <cstdint>

namespace bench {

// One width of the read loop.  suma adds the num bytes at datos as 64-bit
// words (num a multiple of 64); hay says whether this processor runs it.
struct AnchoLectura {
  const char *nombre;  // "512", "256", "128"
  bool (*hay)();
  uint64_t (*suma)(const uint8_t *datos, size_t num);
};

// Every width compiled in, widest first.
extern const AnchoLectura *const kAnchosLectura[];
extern const size_t kNumAnchosLectura;

// The widest width this processor runs (128 bits at the least).
const AnchoLectura &ancho_lectura();

// The same sum, one word at a time: the expected value of every width.
uint64_t suma_palabras(const uint8_t *datos, size_t num);

}  // namespace bench

#endif
