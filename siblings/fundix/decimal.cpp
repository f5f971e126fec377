// decimal.cpp - the double formatter (decimal.h): Schubfach (R. Giulietti,
// "The Schubfach way to render doubles") for the shortest digits, then the
// fixed or scientific form that std::to_chars chooses.
//
// A finite non-zero double is v = c * 2^q.  Any decimal strictly inside
// (or, for an even c, on the edge of) the rounding interval R =
// [v - 2^(q-1), v + 2^(q-1)] reads back as v; at the bottom of a binade
// (c = 2^52 above the first binade) the lower edge is v - 2^(q-2).  For
// k = floor(log10 of R's width), R holds at least one multiple of 10^k and
// at most one of 10^(k+1).  So: if a multiple of 10^(k+1) lies in R it is
// the shortest (strip its trailing zeros); otherwise the nearer to v of
// the two multiples of 10^k around v that lie in R (the even one on a
// tie).  The comparisons need v, R's edges and the midpoint between those
// multiples in units of 10^k/4: each is floor(x) plus a sticky bit of
// x = C * 2^q * 10^-k (C = 4c, 4c - 2 or 4c - 1, 4c + 2), computed from a
// 128-bit over-estimate of 10^-k (decimal_tabla.h).  The sticky bit
// ("x is not an integer") keeps every comparison with an even integer
// exact; scripts/genera_decimal.py proves that the computed value gives
// exactly floor(x) and that bit for every exponent.
#include "decimal.h"

#include <array>
#include <bit>
#include <cstring>

#include "decimal_tabla.h"

namespace fundix {

namespace {

using decimal::kPotencias;
using decimal::kPrimeraPotencia;

// 64 x 64 -> 128-bit product.
struct Producto {
  uint64_t alto, bajo;
};

inline Producto multiplica(uint64_t a, uint64_t b) {
#ifdef __SIZEOF_INT128__
  __extension__ using U128 = unsigned __int128;
  U128 p = static_cast<U128>(a) * b;
  return {static_cast<uint64_t>(p >> 64), static_cast<uint64_t>(p)};
#else
  const uint64_t a0 = static_cast<uint32_t>(a), a1 = a >> 32;
  const uint64_t b0 = static_cast<uint32_t>(b), b1 = b >> 32;
  const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const uint64_t medio = (p00 >> 32) + static_cast<uint32_t>(p01) + static_cast<uint32_t>(p10);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (medio >> 32),
          (medio << 32) | static_cast<uint32_t>(p00)};
#endif
}

// Divisions by constants through the high half of a product (a 32-bit
// target would otherwise call a 64-bit division routine).
inline uint64_t entre_10(uint64_t x) {  // any x
  return multiplica(x, 0xCCCCCCCCCCCCCCCDull).alto >> 3;
}
inline uint64_t entre_1e8(uint64_t x) {  // x < 2^57
  // M = ceil(2^84 / 10^8): exact while x * (M * 10^8 - 2^84) < 2^84.
  return multiplica(x, 0x02AF31DC4611873Cull).alto >> 20;
}

// A value of the comparisons from the top 128 bits Y = (alto, medio) of
// the 192-bit product, which stands for 8x: floor(x), with bit 0 set when
// x is not whole.  Y is within 1 of 2^64 * 8x (the low words dropped) plus
// the error of g (under 2^-66 in 8x), so a whole x leaves at most 1 in
// Y's low bits, and any other x at least 2 (no x that is not whole lies
// within 2^-66 of a whole number: the generator proves it).
inline uint64_t redondea(uint64_t alto, uint64_t medio) {
  return (alto >> 3) | static_cast<uint64_t>(((alto << 61) | (medio >> 1)) != 0);
}

// 1 when a <= b, for a, b < 2^63.
inline uint64_t no_mayor(uint64_t a, uint64_t b) {
  return ((b - a) >> 63) ^ 1;
}

constexpr std::array<uint64_t, 18> kPotencias10 = [] {
  std::array<uint64_t, 18> t{};
  uint64_t p = 1;
  for (uint64_t &x : t) x = p, p *= 10;
  return t;
}();

// The number of decimal digits of m (1 <= m < 10^17).
inline int cuenta_digitos(uint64_t m) {
  const int t = ((64 - std::countl_zero(m)) * 1233) >> 12;
  return t + (m >= kPotencias10[t]);
}

// The shortest decimal m * 10^e that reads back as c * 2^q; m has n digits.
struct Decimal {
  uint64_t m;
  int e, n;
};

// The values of the comparisons for v and R's edges, in units of 10^k / 4.
struct Escalados {
  uint64_t vb, vbl, vbr;
};

// h (1..4) aligns C * 2^q * 10^-k with the table's scale: x = C * 2^h * g /
// 2^128, with C = 4c for v, 4c + 2 for R's upper edge, 4c - 2 (4c - 1 at the
// bottom of a binade) for its lower edge.  The product below is 8x, and the
// edges are 8 * 2 * 2^h * g above and below (8 * 2^h * g below at the bottom
// of a binade), their top 128 bits; the sum gains 1 for the carry it may
// have lost, so both stay within 1 of the exact value.  An odd c leaves R's
// edges out: vbl and vbr come moved by one so that every test below is "<=".
[[gnu::always_inline]] inline Escalados escala(uint64_t c, int q, int k, int abajo) {
  const int h = q + decimal::log2_pot10(-k) + 1;
  const uint64_t g1 = kPotencias[-k - kPrimeraPotencia][0];
  const uint64_t g0 = kPotencias[-k - kPrimeraPotencia][1];
  const uint64_t cp = c << (h + 5);  // 8 * 4c * 2^h < 2^62
  const Producto a = multiplica(cp, g1);
  const uint64_t p1 = a.bajo + multiplica(cp, g0).alto;
  const uint64_t p2 = a.alto + (p1 < a.bajo);
  const int sr = h + 4, sl = h + 3 + abajo;
  const uint64_t r1 = (g1 << sr) | (g0 >> (64 - sr)), r2 = g1 >> (64 - sr);
  const uint64_t l1 = (g1 << sl) | (g0 >> (64 - sl)), l2 = g1 >> (64 - sl);
  const uint64_t pr1a = p1 + r1;
  const uint64_t pr1 = pr1a + 1;
  const uint64_t pr2 = p2 + r2 + (pr1a < p1) + (pr1 == 0);
  const uint64_t pl1 = p1 - l1;
  const uint64_t pl2 = p2 - l2 - (p1 < l1);
  const uint64_t fuera = c & 1;
  return {redondea(p2, p1), redondea(pl2, pl1) + fuera, redondea(pr2, pr1) - fuera};
}

// Strips the trailing zeros of m (m < 10^17).
[[gnu::noinline]] Decimal sin_ceros(uint64_t m, int e) {
  for (uint64_t t = entre_10(m); t * 10 == m; t = entre_10(m)) {
    m = t;
    ++e;
  }
  return {m, e, cuenta_digitos(m)};
}

// The general case, exact for every c and q: at the bottom of a binade R
// is not centred on v, so the nearer multiple of 10^k need not lie in R.
[[gnu::noinline]] Decimal mas_corto_general(uint64_t c, int q, bool asimetrico) {
  const int k = asimetrico ? decimal::log10_tres_cuartos_pot2(q) : decimal::log10_pot2(q);
  const Escalados x = escala(c, q, k, asimetrico ? 0 : 1);
  const uint64_t s = x.vb >> 2;
  const uint64_t s10 = entre_10(s);
  const uint64_t u10 = s10 * 40;
  const bool u10_dentro = x.vbl <= u10, w10_dentro = u10 + 40 <= x.vbr;
  if (u10_dentro || w10_dentro) return sin_ceros(s10 + w10_dentro, k + 1);
  const uint64_t u = s << 2;
  const bool u_dentro = x.vbl <= u, w_dentro = u + 4 <= x.vbr;
  const uint64_t m =
      u_dentro != w_dentro ? s + w_dentro : s + (x.vb > u + 2 || (x.vb == u + 2 && (s & 1) != 0));
  return {m, k, cuenta_digitos(m)};
}

// The common case, R centred on v: if a multiple of 10^(k+1) lies in R it
// is the shortest (then its trailing zeros go); otherwise the multiple of
// 10^k nearest to v, which lies in R as R's half-width 2^(q-1) is at least
// half of 10^k (the even one on a tie).  None ends in 0 but the first.
[[gnu::always_inline]] inline Decimal mas_corto(uint64_t c, int q) {
  const int k = decimal::log10_pot2(q);
  const Escalados x = escala(c, q, k, 1);
  const uint64_t s = x.vb >> 2;  // floor(v / 10^k)
  const uint64_t s10 = entre_10(s);
  const uint64_t u10 = s10 * 40;
  const bool u10_dentro = x.vbl <= u10, w10_dentro = u10 + 40 <= x.vbr;
  // The digit count comes from s, off the path of the choices below; m
  // has one more only when rounding up reaches a power of ten.
  int n = cuenta_digitos(s);
  if (u10_dentro || w10_dentro) {
    const uint64_t m = s10 + w10_dentro;
    --n;
    if (m == kPotencias10[n]) [[unlikely]]
      ++n;
    if (entre_10(m) * 10 == m) [[unlikely]]
      return sin_ceros(m, k + 1);
    return {m, k + 1, n};
  }
  const uint64_t medio = (s << 2) + 2;
  const uint64_t m =
      s + ((no_mayor(x.vb, medio) ^ 1) | (static_cast<uint64_t>(x.vb == medio) & s & 1));
  if (m == kPotencias10[n]) [[unlikely]]
    ++n;
  return {m, k, n};
}

static_assert(std::endian::native == std::endian::little, "the digit words are little-endian");

// The 8 digits of x < 10^8 as ASCII, the first in the lowest byte: halves
// of 4 digits, quarters of 2, bytes of 1.  Each step splits every lane of
// w into q = w / d (a multiply-shift exact over the lane's range: x *
// 3518437209 >> 45 is x / 10^4 for every x < 10^8, w * 5243 >> 19 is w / 100
// for w < 43699, w * 103 >> 10 is w / 10 for w < 179) and w - q d, which
// goes into the upper half of the lane: (w << b) + q (1 - d 2^b) in one
// multiply-add.
inline uint64_t ocho_digitos(uint32_t x) {
  const uint64_t q4 = (uint64_t{x} * 3518437209u) >> 45;
  uint64_t v = (uint64_t{x} << 32) + q4 * (1 - (uint64_t{10000} << 32));
  const uint64_t q2 = ((v * 5243) >> 19) & 0x0000007F0000007Full;
  v = (v << 16) + q2 * (1 - (uint64_t{100} << 16));
  const uint64_t q1 = ((v * 103) >> 10) & 0x000F000F000F000Full;
  v = (v << 8) + q1 * (1 - (uint64_t{10} << 8));
  return v | 0x3030303030303030ull;
}

inline void dos(char *d, uint32_t x) {  // x < 100
  d[0] = static_cast<char>('0' + x / 10);
  d[1] = static_cast<char>('0' + x % 10);
}

// 16 bytes of text in a register pair, the first in the lowest byte of
// bajo: the digits are moved with shifts and stored whole, never read back
// from memory (a load from several fresh smaller stores stalls).
struct Bloque {
  uint64_t bajo, alto;
};

// The bytes from the i-th on (0 <= i <= 16), zeros after.
inline Bloque desde(Bloque b, int i) {
#ifdef __SIZEOF_INT128__
  __extension__ using U128 = unsigned __int128;
  const U128 v = (static_cast<U128>(b.alto) << 64) | b.bajo;
  const U128 r = i == 16 ? 0 : v >> (8 * i);
  return {static_cast<uint64_t>(r), static_cast<uint64_t>(r >> 64)};
#else
  if (i >= 8) return {i == 16 ? 0 : b.alto >> (8 * (i - 8)), 0};
  if (i == 0) return b;
  return {(b.bajo >> (8 * i)) | (b.alto << (64 - 8 * i)), b.alto >> (8 * i)};
#endif
}

inline void guarda(char *d, Bloque b) {
  std::memcpy(d, &b.bajo, 8);
  std::memcpy(d + 8, &b.alto, 8);
}

// Writes the whole number c * 2^q (1 <= q, below 10^22) in its n digits.
void escribe_entero_exacto(char *d, uint64_t c, int q, int n) {
  uint32_t trozos[3] = {static_cast<uint32_t>(c >> (64 - q)), static_cast<uint32_t>((c << q) >> 32),
                        static_cast<uint32_t>(c << q)};
  char t[27];
  char *e = t + sizeof t;
  do {
    uint64_t resto = 0;
    for (uint32_t &trozo : trozos) {
      const uint64_t x = (resto << 32) | trozo;
      trozo = static_cast<uint32_t>(x / 1000000000);
      resto = x % 1000000000;
    }
    uint32_t r = static_cast<uint32_t>(resto);
    for (int i = 0; i < 9; ++i) {
      *--e = static_cast<char>('0' + r % 10);
      r /= 10;
    }
  } while ((trozos[0] | trozos[1] | trozos[2]) != 0);
  std::memcpy(d, t + sizeof t - n, static_cast<size_t>(n));
}

}  // namespace

size_t escribe_double(double v, char *destino) {
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  const size_t signo = bits >> 63;
  destino[0] = '-';
  const int exponente = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t fraccion = bits & ((uint64_t{1} << 52) - 1);
  if (exponente == 0x7FF) [[unlikely]] {
    std::memcpy(destino + signo, fraccion == 0 ? "inf" : "nan", 3);
    return signo + 3;
  }
  if (exponente == 0 && fraccion == 0) [[unlikely]] {
    destino[signo] = '0';
    return signo + 1;
  }
  uint64_t c;
  int q;
  if (exponente == 0) [[unlikely]] {
    c = fraccion;
    q = -1074;
  } else {
    c = fraccion | (uint64_t{1} << 52);
    q = exponente - 1075;
  }
  const Decimal d =
      fraccion == 0 && exponente > 1 ? mas_corto_general(c, q, true) : mas_corto(c, q);
  const int n = d.n;
  const int x = d.e + n - 1;  // the scientific exponent

  // The 17 digits of m with leading zeros: cabeza, then the 16 of
  // ultimas; its own n digits are cabeza and ultimas when n = 17, else the
  // last n of ultimas.
  const uint64_t alto = entre_1e8(d.m);  // < 10^9
  const uint32_t cabeza = static_cast<uint32_t>(alto) / 100000000;
  const Bloque ultimas = {ocho_digitos(static_cast<uint32_t>(alto) - cabeza * 100000000),
                          ocho_digitos(static_cast<uint32_t>(d.m - alto * 100000000))};
  const int diecisiete = n > 16;
  const Bloque propias = desde(ultimas, 16 - n + diecisiete);
  const char primera =
      diecisiete ? static_cast<char>('0' + cabeza) : static_cast<char>(propias.bajo);
  // The n digits at d (writes 17 bytes).
  const auto digitos = [&](char *a) {
    a[0] = static_cast<char>('0' + cabeza);
    guarda(a + diecisiete, propias);
  };

  char *p = destino + signo;
  // Every store below stays within kLargoDouble bytes of destino.
  if (static_cast<unsigned>(x) < static_cast<unsigned>(n - 1)) {
    // d.dd (always shorter than scientific): the digits, the point over the
    // first after the whole part, then the rest of them (the last n - x - 1,
    // at most 16) one place on.
    digitos(p);
    p[x + 1] = '.';
    const Bloque resto = desde(ultimas, x + 1 + 16 - n);
    if (x < 13) {
      guarda(p + x + 2, resto);
    } else {  // at most 3 digits after the point, and less room
      std::memcpy(p + x + 2, &resto.bajo, 8);
    }
    return signo + static_cast<size_t>(n + 1);
  }
  // Otherwise the lengths without the sign: fixed 0.000ddd or ddd000,
  // scientific d.ddde+XX.  Fixed wins ties.
  const int fijo = x < 0 ? n + 1 - x : x + 1;
  const int cientifico = n + (n > 1) + (x <= -100 || x >= 100 ? 5 : 4);
  if (fijo <= cientifico) {
    if (x < 0) {
      std::memcpy(p, "0.000000", 8);  // at most three zeros after the point
      digitos(p + 1 - x);
    } else if (q > 0) [[unlikely]] {
      escribe_entero_exacto(p, c, q, fijo);
    } else {
      // A whole number below 2^53: n <= 16 digits, then zeros up to x + 1 <= 16.
      Bloque b = propias;
      if (n < 8) {
        b.bajo |= 0x3030303030303030ull << (8 * n);
        b.alto = 0x3030303030303030ull;
      } else if (n < 16) {
        b.alto |= 0x3030303030303030ull << (8 * (n - 8));
      }
      guarda(p, b);
    }
    return signo + static_cast<size_t>(fijo);
  }
  digitos(p + 1);
  p[0] = primera;
  p[1] = '.';
  p += n + (n > 1);
  p[0] = 'e';
  p[1] = x < 0 ? '-' : '+';
  const uint32_t a = static_cast<uint32_t>(x < 0 ? -x : x);
  const uint32_t cien = a >= 100;
  p[2] = static_cast<char>('0' + a / 100);
  dos(p + 2 + cien, a % 100);
  return static_cast<size_t>(p + 4 + cien - destino);
}

}  // namespace fundix
