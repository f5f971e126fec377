// decimal.h - the double formatter of the editable text encoding: the
// shortest decimal that reads back to the same bits, written character for
// character as std::to_chars(first, last, double) writes it with no format
// argument, in less time (Schubfach: one product by a 128-bit approximation
// of a power of ten per double, then the digits in whole words).
#ifndef FUNDIX_DECIMAL_H
#define FUNDIX_DECIMAL_H

#include <cstddef>
#include <cstdint>

namespace fundix {

// The room escribe_double may need (the longest form takes 24 bytes,
// "-2.2250738585072014e-308").
inline constexpr size_t kLargoDouble = 32;

// Writes v at destino (at least kLargoDouble bytes, no NUL added) and
// returns the length of the text; the bytes after the text, up to
// kLargoDouble, may be overwritten (the digits are stored in whole words).
// The digits are the fewest that read back to v's bits under
// round-to-nearest-even; among equally short candidates the one nearest to
// v, and of two equally near the one with the even last digit.  The
// notation is fixed when that is no longer than scientific (d.ddde+XX: the
// exponent always signed, at least two digits), else scientific.  A whole
// number written in fixed notation is written as its exact value (2^60
// gives "1152921504606846976", not the shortest digits padded with zeros).
// Zero is "0" or "-0"; infinities "inf" and "-inf".  NaN is not this
// function's to spell (the encoding writes its own forms): it gives "nan",
// or "-nan" with the sign bit set, whatever the payload.
size_t escribe_double(double v, char *destino);

// The exponent arithmetic of the formatter, here so that its test can
// check each function over its whole domain against exact arithmetic.
namespace decimal {

// floor(q * log10(2)), for q in [-1074, 971].
constexpr int log10_pot2(int q) {
  return (q * 1262611) >> 22;
}
// floor(log10(3/4 * 2^q)), for q in [-1073, 971].
constexpr int log10_tres_cuartos_pot2(int q) {
  return (q * 1262611 - 524031) >> 22;
}
// floor(j * log2(10)), for j in [-292, 324].
constexpr int log2_pot10(int j) {
  return (j * 1741647) >> 19;
}

}  // namespace decimal

}  // namespace fundix

#endif
