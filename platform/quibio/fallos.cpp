// fallos.cpp - fault injection (quibio_falla_en) and the narrow form of
// wide names used in reports.
#include <atomic>
#include <cstring>

#include "interno.h"
#include "quibio.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace quibio {

namespace {

// For each kind of operation, how many more operations until the one that
// fails (0: none pending).
std::atomic<uint32_t> pendientes[5];

}  // namespace

// Counts down one operation of kind op and tells whether it is the one to fail. With 3 stored,
// successive calls find 3, 2 and 1; the last returns true and leaves 0, so the fault fires once.
bool debe_fallar(Operacion op) {
  std::atomic<uint32_t> &p = pendientes[static_cast<int>(op)];
  uint32_t v = p.load(std::memory_order_relaxed);
  while (v != 0) {
    // A failed exchange reloads v, so the loop retries with the current count; among racing
    // threads just one takes the step from 1 to 0.
    if (p.compare_exchange_weak(v, v - 1, std::memory_order_relaxed)) return v == 1;
  }
  return false;
}

std::string a_estrecho(const qb_wchar *texto) {
  if (texto == nullptr) return "(null)";
#if defined(_WIN32)
  int n = WideCharToMultiByte(CP_ACP, 0, texto, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return "?";
  std::string r(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, texto, -1, r.data(), n, nullptr, nullptr);
  // The length -1 made n count the terminating zero, which the string must not keep as a
  // character.
  r.resize(static_cast<size_t>(n - 1));
  return r;
#else
  std::string r;
  for (const qb_wchar *p = texto; *p != 0; ++p) {
    char32_t c = *p;
    // Reading p[1] stays in bounds: at worst it is the terminator, which fails the range test. The
    // pair D83D DE00 gives 0x1F600, written below as F0 9F 98 80.
    if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;  // a lone surrogate
    }
    if (c < 0x80) {
      r += static_cast<char>(c);
    } else if (c < 0x800) {
      r += static_cast<char>(0xC0 | (c >> 6));
      r += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      r += static_cast<char>(0xE0 | (c >> 12));
      r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      r += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      r += static_cast<char>(0xF0 | (c >> 18));
      r += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      r += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return r;
#endif
}

}  // namespace quibio

// Arms the countdown that debe_fallar consumes: n = 1 fails the next such operation, 0 cancels a
// pending fault, and a new call replaces the previous count.
extern "C" void quibio_falla_en(const char *operacion, uint32_t n) {
  using quibio::Operacion;
  if (!QUIBIO_NO_NULO(operacion)) return;
  static const struct {
    const char *nombre;
    Operacion op;
  } kOperaciones[] = {{"write", Operacion::escritura},
                      {"flush", Operacion::vaciado},
                      {"rename", Operacion::renombrado},
                      {"alloc", Operacion::reserva},
                      {"tmpfile", Operacion::sin_anonimo}};
  for (const auto &o : kOperaciones) {
    if (std::strcmp(operacion, o.nombre) == 0) {
      quibio::pendientes[static_cast<int>(o.op)].store(n, std::memory_order_relaxed);
      return;
    }
  }
  // Reached only when no name matched; no counter has changed.
  QUIBIO_COMPRUEBA(false,
                   "(operacion) es \"write\", \"flush\", \"rename\", \"alloc\" o \"tmpfile\"");
}
