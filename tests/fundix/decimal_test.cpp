// decimal_test.cpp - fundix's double formatter (siblings/fundix/decimal.cpp,
// compiled into this program): its table of powers of ten and its exponent
// arithmetic against exact big-integer arithmetic, then its text against
// std::to_chars (the reference it must equal character for character) on
// hard cases and on sweeps of bit patterns.
#include "decimal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "decimal_tabla.h"

namespace {

using fundix::escribe_double;
using fundix::kLargoDouble;
namespace decimal = fundix::decimal;

// ---- exact arithmetic: non-negative integers as 32-bit limbs --------------

class Grande {
 public:
  explicit Grande(uint64_t v = 0) {
    while (v != 0) {
      l_.push_back(static_cast<uint32_t>(v));
      v >>= 32;
    }
  }
  static Grande potencia(uint32_t base, int n) {
    Grande r(1);
    for (int i = 0; i < n; ++i) r.por(base);
    return r;
  }
  static Grande de_128(uint64_t alto, uint64_t bajo) {
    Grande r(alto);
    r.desplaza(64);
    r.suma(Grande(bajo));
    return r;
  }
  void por(uint32_t m) {
    uint64_t acarreo = 0;
    for (uint32_t &x : l_) {
      const uint64_t t = static_cast<uint64_t>(x) * m + acarreo;
      x = static_cast<uint32_t>(t);
      acarreo = t >> 32;
    }
    if (acarreo != 0) l_.push_back(static_cast<uint32_t>(acarreo));
  }
  void suma(const Grande &o) {
    uint64_t acarreo = 0;
    for (size_t i = 0; i < std::max(l_.size(), o.l_.size()) || acarreo != 0; ++i) {
      if (i == l_.size()) l_.push_back(0);
      const uint64_t t = uint64_t{l_[i]} + (i < o.l_.size() ? o.l_[i] : 0) + acarreo;
      l_[i] = static_cast<uint32_t>(t);
      acarreo = t >> 32;
    }
  }
  void desplaza(int bits) {  // times 2^bits
    if (l_.empty()) return;
    l_.insert(l_.begin(), static_cast<size_t>(bits / 32), 0);
    if (bits % 32 != 0) por(uint32_t{1} << (bits % 32));
  }
  Grande producto(const Grande &o) const {
    Grande r;
    r.l_.assign(l_.size() + o.l_.size(), 0);
    for (size_t i = 0; i < l_.size(); ++i) {
      uint64_t acarreo = 0;
      for (size_t j = 0; j < o.l_.size() || acarreo != 0; ++j) {
        const uint64_t t =
            r.l_[i + j] + uint64_t{l_[i]} * (j < o.l_.size() ? o.l_[j] : 0) + acarreo;
        r.l_[i + j] = static_cast<uint32_t>(t);
        acarreo = t >> 32;
      }
    }
    r.recorta();
    return r;
  }
  friend bool operator<(const Grande &a, const Grande &b) {
    if (a.l_.size() != b.l_.size()) return a.l_.size() < b.l_.size();
    return std::lexicographical_compare(a.l_.rbegin(), a.l_.rend(), b.l_.rbegin(), b.l_.rend());
  }
  friend bool operator<=(const Grande &a, const Grande &b) { return !(b < a); }

 private:
  void recorta() {
    while (!l_.empty() && l_.back() == 0) l_.pop_back();
  }
  std::vector<uint32_t> l_;
};

// 2^a * 10^b * m as the fraction num / den (a and b of any sign).
struct Fraccion {
  Grande num{1}, den{1};
};
Fraccion fraccion(int a, int b, uint32_t m = 1) {
  Fraccion f;
  f.num.por(m);
  (a >= 0 ? f.num : f.den).desplaza(a >= 0 ? a : -a);
  (b >= 0 ? f.num : f.den) =
      (b >= 0 ? f.num : f.den).producto(Grande::potencia(10, b >= 0 ? b : -b));
  return f;
}
// x < y for fractions.
bool menor(const Fraccion &x, const Fraccion &y) {
  return x.num.producto(y.den) < y.num.producto(x.den);
}

// ---- the table and the exponent arithmetic --------------------------------

TEST(DecimalTabla, CadaEntradaEsLaSobreestimacionExactaDeSuPotencia) {
  const Grande dos_127 = Grande::potencia(2, 127);
  const Grande dos_128 = Grande::potencia(2, 128);
  ASSERT_EQ(std::size(decimal::kPotencias),
            static_cast<size_t>(decimal::kUltimaPotencia - decimal::kPrimeraPotencia + 1));
  for (int j = decimal::kPrimeraPotencia; j <= decimal::kUltimaPotencia; ++j) {
    SCOPED_TRACE("10^" + std::to_string(j));
    const uint64_t *e = decimal::kPotencias[j - decimal::kPrimeraPotencia];
    const Grande g = Grande::de_128(e[0], e[1]);
    // g = floor(10^j / 2^r) + 1 with r = floor(log2 10^j) - 127: (g - 1)
    // 2^r <= 10^j < g 2^r, and g - 1 has 128 bits (which also proves r).
    const int r = decimal::log2_pot10(j) - 127;
    const Grande g_menos_1 = Grande::de_128(e[0] - (e[1] == 0), e[1] - 1);
    const Fraccion p = fraccion(-r, j);  // 10^j / 2^r
    EXPECT_TRUE(g_menos_1.producto(p.den) <= p.num);
    EXPECT_TRUE(p.num < g.producto(p.den));
    EXPECT_TRUE(dos_127 <= g_menos_1);
    EXPECT_TRUE(g < dos_128);
  }
}

TEST(DecimalTabla, LogaritmosExactosEnTodoSuDominio) {
  // floor(q log10 2): 10^k <= 2^q < 10^(k+1).
  for (int q = -1074; q <= 971; ++q) {
    const int k = decimal::log10_pot2(q);
    const Fraccion v = fraccion(q, 0);
    ASSERT_FALSE(menor(v, fraccion(0, k))) << q;
    ASSERT_TRUE(menor(v, fraccion(0, k + 1))) << q;
  }
  // floor(log10(3/4 2^q)): 4 10^k <= 3 2^q < 4 10^(k+1).
  for (int q = -1073; q <= 971; ++q) {
    const int k = decimal::log10_tres_cuartos_pot2(q);
    const Fraccion v = fraccion(q, 0, 3);
    ASSERT_FALSE(menor(v, fraccion(0, k, 4))) << q;
    ASSERT_TRUE(menor(v, fraccion(0, k + 1, 4))) << q;
  }
  // floor(j log2 10): 2^f <= 10^j < 2^(f+1).
  for (int j = decimal::kPrimeraPotencia; j <= decimal::kUltimaPotencia; ++j) {
    const int f = decimal::log2_pot10(j);
    const Fraccion v = fraccion(0, j);
    ASSERT_FALSE(menor(v, fraccion(f, 0))) << j;
    ASSERT_TRUE(menor(v, fraccion(f + 1, 0))) << j;
  }
}

// ---- the text ---------------------------------------------------------------

double de_bits(uint64_t b) {
  return std::bit_cast<double>(b);
}

std::string referencia(double v) {
  char t[64];
  const auto r = std::to_chars(t, t + sizeof t, v);
  return std::string(t, r.ptr);
}

// Ours, written into the middle of a guarded buffer: nothing may land
// before destino or past its kLargoDouble bytes.
std::string nuestro(double v) {
  char t[kLargoDouble + 32];
  std::memset(t, '#', sizeof t);
  char *destino = t + 16;
  const size_t n = escribe_double(v, destino);
  for (size_t i = 0; i < 16; ++i) {
    if (t[i] != '#' || destino[kLargoDouble + i] != '#') {
      ADD_FAILURE() << "written outside destino for bits " << std::hex
                    << std::bit_cast<uint64_t>(v);
      break;
    }
  }
  if (n > kLargoDouble) {
    ADD_FAILURE() << "length " << n;
    return {};
  }
  return std::string(destino, n);
}

// Compares every value of a sweep, reporting the first few differences.
class Comparador {
 public:
  void operator()(double v) {
    ++vistos_;
    const std::string a = nuestro(v), b = referencia(v);
    if (a != b && ++fallos_ <= 10) {
      ADD_FAILURE() << "bits " << std::hex << std::bit_cast<uint64_t>(v) << ": \"" << a
                    << "\", to_chars \"" << b << "\"";
    }
  }
  void bits(uint64_t b) {
    const double v = de_bits(b);
    if (v == v) (*this)(v);
  }
  ~Comparador() { EXPECT_EQ(fallos_, 0u) << "of " << vistos_; }

 private:
  uint64_t vistos_ = 0, fallos_ = 0;
};

TEST(Decimal, CasosDificiles) {
  struct Caso {
    double v;
    const char *texto;
  };
  const Caso casos[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {de_bits(0x7FF0000000000000), "inf"},
      {de_bits(0xFFF0000000000000), "-inf"},
      {de_bits(1), "5e-324"},  // subnormals: the smallest, a few more, the largest
      {de_bits(2), "1e-323"},
      {de_bits(3), "1.5e-323"},
      {de_bits(0x000FFFFFFFFFFFFF), "2.225073858507201e-308"},
      {de_bits(0x0010000000000000), "2.2250738585072014e-308"},  // smallest normal
      {-de_bits(0x0010000000000000), "-2.2250738585072014e-308"},
      {de_bits(0x7FEFFFFFFFFFFFFF), "1.7976931348623157e+308"},  // largest
      {0.1, "0.1"},
      {0.3, "0.3"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0, "1"},
      {-1.5, "-1.5"},
      {2.0 / 3.0, "0.6666666666666666"},
      {1e-5, "1e-05"},  // where fixed and scientific change places
      {0.0001, "1e-04"},
      {0.00012, "0.00012"},
      {0.001, "0.001"},
      {1.5e-5, "1.5e-05"},
      {1.2345e-4, "0.00012345"},
      {123456.0, "123456"},
      {1e15, "1e+15"},
      {1e16, "1e+16"},
      {1.5e16, "1.5e+16"},
      {123456789012345680.0, "123456789012345680"},
      {1.2345678901234568e17, "123456789012345680"},
      {1e21, "1e+21"},
      {1e22, "1e+22"},
      {1e23, "1e+23"},
      {9007199254740991.0, "9007199254740991"},  // 2^53 - 1, 2^53, 2^53 + 2
      {9007199254740992.0, "9007199254740992"},
      {9007199254740994.0, "9007199254740994"},
      {1152921504606846976.0, "1152921504606846976"},        // 2^60: the exact whole number
      {1180591620717411303424.0, "1180591620717411303424"},  // 2^70: a tie, fixed
      {2361183241434822606848.0, "2361183241434822606848"},  // 2^71
      {1e-300, "1e-300"},
      {1e300, "1e+300"},
      {1.7976931348623157e308 / 3, "5.992310449541053e+307"},
      {4.940656458412465e-322, "4.94e-322"},
      {123.456, "123.456"},
      {999.9999999999999, "999.9999999999999"},
      {1e-100, "1e-100"},
      // Exact ties between the two nearest 17-digit decimals: the even one.
      {1125899906842624.25, "1125899906842624.2"},
      {1125899906842624.75, "1125899906842624.8"},
      {1125899906842625.25, "1125899906842625.2"},
      {1.2e-99, "1.2e-99"},
  };
  for (const Caso &c : casos) {
    EXPECT_EQ(nuestro(c.v), c.texto) << c.texto;
    EXPECT_EQ(nuestro(c.v), referencia(c.v)) << c.texto;
  }
  // NaN is the caller's to spell; the formatter gives a plain form.
  EXPECT_EQ(nuestro(de_bits(0x7FF8000000000000)), "nan");
  EXPECT_EQ(nuestro(de_bits(0xFFF0000000000001)), "-nan");
}

// Every power of two and its neighbours, and the same for powers of ten,
// in both signs: the bottom of each binade (the narrower lower interval),
// the exponent range end to end.
TEST(Decimal, VecindadesDePotencias) {
  Comparador compara;
  for (uint64_t e = 0; e < 2047; ++e) {
    for (int d = -40; d <= 40; ++d) {
      const uint64_t b = (e << 52) + static_cast<uint64_t>(static_cast<int64_t>(d));
      compara.bits(b);
      compara.bits(b | 0x8000000000000000ull);
    }
  }
  for (int k = -325; k <= 309; ++k) {
    const double p = std::strtod(("1e" + std::to_string(k)).c_str(), nullptr);
    const uint64_t b = std::bit_cast<uint64_t>(p);
    for (int d = -20; d <= 20; ++d)
      compara.bits(b + static_cast<uint64_t>(static_cast<int64_t>(d)));
  }
}

// The values whose notation is in question: few digits at every exponent
// where fixed and scientific come close, whole numbers around 2^53 and up
// to 10^22 (written exactly in fixed notation), and 17-digit values.
TEST(Decimal, FronterasDeNotacionYEnteros) {
  Comparador compara;
  for (int x = -7; x <= 23; ++x) {
    for (uint32_t digitos : {1u, 12u, 123u, 1234u, 12345u, 999u, 99999999u, 123456789u}) {
      for (int extra = -10; extra <= 10; ++extra) {
        const std::string t = std::to_string(digitos) + "e" + std::to_string(x - 9);
        const double v = std::stod(t);
        compara.bits(std::bit_cast<uint64_t>(v) +
                     static_cast<uint64_t>(static_cast<int64_t>(extra)));
      }
    }
  }
  double escalas[50];
  for (int i = 0; i < 50; ++i) escalas[i] = std::stod("1e" + std::to_string(i - 25));
  std::mt19937_64 azar(7);
  for (int i = 0; i < 200000; ++i) {
    const uint64_t a = azar(), b = azar(), c = azar();
    compara(static_cast<double>(a >> (b % 64)));          // whole numbers of every size
    compara(static_cast<double>(a % 10000000) / 1000.0);  // short decimals
    compara(static_cast<double>((b >> 11) | (uint64_t{1} << 52)) * escalas[c % 50]);  // 17 digits
  }
  for (uint64_t v = 0; v < 100000; ++v) compara(static_cast<double>(v));
}

// Pseudo-random bit patterns (a fixed seed), and the low subnormals (the
// few-digit outputs) in turn.  Fewer under wine, whose run is slower.
#if defined(_WIN32)
constexpr int kAzar = 1000000, kSubnormales = 200000;
#else
constexpr int kAzar = 3000000, kSubnormales = 1000000;
#endif
TEST(Decimal, BarridoDeBits) {
  Comparador compara;
  std::mt19937_64 azar(20240611);
  for (int i = 0; i < kAzar; ++i) compara.bits(azar());
  for (uint64_t c = 1; c <= kSubnormales; ++c) compara.bits(c);
}

}  // namespace
