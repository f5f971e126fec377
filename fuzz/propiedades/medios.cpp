// The property target's media: a program written and read through a file,
// a memory file and a socket frame, with the checks of each outcome
// (propiedades.h).
#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "propiedades.h"

namespace propiedades {

namespace {

std::u16string ancho(const std::string &s) {
  return std::u16string(s.begin(), s.end());
}

std::string lee_bytes(const std::string &ruta) {
  std::string r;
  if (FILE *f = std::fopen(ruta.c_str(), "rb")) {
    char b[4096];
    for (size_t n; (n = std::fread(b, 1, sizeof b, f)) > 0;) r.append(b, n);
    std::fclose(f);
  }
  return r;
}

void pon_bytes(const std::string &ruta, const std::string &b) {
  FILE *f = std::fopen(ruta.c_str(), "wb");
  if (f == nullptr) std::abort();
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

// The names in the scratch folder.
std::vector<std::string> en_carpeta() {
  std::vector<std::string> r;
  if (DIR *d = opendir(carpeta.c_str())) {
    while (dirent *e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
        r.emplace_back(e->d_name);
      }
    }
    closedir(d);
  }
  return r;
}

// The closings of a sequence with none open in p: a misuse reported each
// time it is made, on top of the one report of a failed record.
uint32_t sueltos(const Programa &p) {
  uint32_t n = 0;
  for (const Campo &k : p) {
    n += k.tipo == Tipo::fin_suelto;
    for (const Programa &e : k.elementos) n += sueltos(e);
  }
  return n;
}

const std::string kViejo = "el fichero de antes\n";

// Reads p from what was written (a file's path, or bytes for a memory
// file or the content of a frame) and gives the reports made.
uint32_t lee_por(Medio m, bool texto, const std::string &ruta, const std::string &bytes,
                 const Programa &p, Lectura &r, bool *cierre) {
  fuzz::limpia_informes();
  r.texto = texto;
  if (m == Medio::fichero) {
    lc_fichero *f =
        f_lc_fopen_u(reinterpret_cast<const qb_wchar *>(ancho(ruta).c_str()),
                     reinterpret_cast<const qb_wchar *>(texto ? u"rt" : u"rb"), "fuzz", __LINE__);
    FUZZ_VERIFICA(f != nullptr, ruta);
    quibsave *c = texto ? quibsave_registra_texto_editable(f) : quibsave_registra_bin(f);
    lee(c, p, r);
    bool libera = quibsave_libera(&c) != 0;
    *cierre = lc_fclose_al_final(f) != 0 && libera;
  } else {
    fichmem *fm = fichmem_crea_de_bytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    quibsave *c =
        texto ? quibsave_fichmem_texto_para_lectura(fm) : quibsave_fichmem_para_lectura(fm);
    lee(c, p, r);
    // A memory file is read with the closing at the end, a frame's content
    // with the plain closing, as fistruct reads them.
    *cierre = (m == Medio::fichmem ? quibsave_cierra_fichmem_para_lectura_al_final(&c)
                                   : quibsave_cierra_fichmem_para_lectura(&c)) != 0;
    fichmem_destruye(&fm);
  }
  return fuzz::informes().cuantos;
}

std::string nombre_medio(Medio m, bool texto) {
  static const char *const n[] = {"fichero", "fichmem", "trama"};
  return std::string(n[static_cast<int>(m)]) + (texto ? " texto" : " binario");
}

}  // namespace

Escrito escribe_fichero(const Programa &p, const std::string &ruta, bool texto) {
  pon_bytes(ruta, kViejo);
  fuzz::limpia_informes();
  lc_fichero *f =
      f_lc_fopen_u(reinterpret_cast<const qb_wchar *>(ancho(ruta).c_str()),
                   reinterpret_cast<const qb_wchar *>(texto ? u"w+t" : u"w+b"), "fuzz", __LINE__);
  FUZZ_VERIFICA(f != nullptr, ruta);
  quibsave *c = texto ? quibsave_registra_texto_editable(f) : quibsave_registra_bin(f);
  escribe(c, p);
  bool libera = quibsave_libera(&c) != 0;
  bool cierra = lc_fclose_al_final(f) != 0;
  Escrito e;
  e.bytes = lee_bytes(ruta);
  uint32_t informes = fuzz::informes().cuantos;
  e.fallo = informes > 0 || !libera || !cierra;
  const std::string donde = std::string("fichero ") + (texto ? "texto" : "binario");
  FUZZ_VERIFICA(informes <= 1 + sueltos(p), donde + ": un informe por escritura fallida");
  FUZZ_VERIFICA(!e.fallo || (!libera || !cierra), donde + ": informa y dice que fue bien");
  FUZZ_VERIFICA(!e.fallo || e.bytes == kViejo, donde + ": un fallo cambia el fichero");
  for (const std::string &f : en_carpeta()) {
    FUZZ_VERIFICA(f == "r.bin" || f == "r.txt", donde + ": queda " + f);
  }
  return e;
}

Escrito escribe_fichmem(const Programa &p, bool texto, fichmem **fm) {
  fuzz::limpia_informes();
  quibsave *c = texto ? quibsave_fichmem_texto_para_escritura() : quibsave_fichmem_para_escritura();
  escribe(c, p);
  *fm = quibsave_cierra_fichmem_para_escritura(&c);
  const std::string donde = std::string("fichmem ") + (texto ? "texto" : "binario");
  FUZZ_VERIFICA(*fm != nullptr, donde + ": el cierre no da fichero en memoria");
  Escrito e;
  e.bytes.assign(reinterpret_cast<const char *>(fichmem_datos(*fm)), fichmem_longitud(*fm));
  e.fallo = fuzz::informes().cuantos > 0;
  FUZZ_VERIFICA(fuzz::informes().cuantos <= 1 + sueltos(p),
                donde + ": un informe por escritura fallida");
  return e;
}

Enviado envia(const fichmem *fm) {
  int par[2];
  FUZZ_VERIFICA(socketpair(AF_UNIX, SOCK_STREAM, 0, par) == 0, "socketpair");
  Enviado r;
  std::thread emisor([&] {
    r.enviado = fichsock_graba_a_socket(fm, static_cast<uint32_t>(par[1])) != 0;
    shutdown(par[1], SHUT_WR);
  });
  char b[65536];
  // libFuzzer's timers interrupt calls now and then.
  for (ssize_t k; (k = recv(par[0], b, sizeof b, 0)) != 0;) {
    if (k > 0) r.bytes.append(b, static_cast<size_t>(k));
    if (k < 0 && errno != EINTR) break;
  }
  emisor.join();
  close(par[0]);
  close(par[1]);
  return r;
}

// The same calls: no report, every value back, every closing 1.
void lee_igual(Medio m, bool texto, const std::string &ruta, const std::string &bytes,
               const Programa &p) {
  Lectura r;
  bool cierre = false;
  uint32_t informes = lee_por(m, texto, ruta, bytes, p, r, &cierre);
  const std::string donde = nombre_medio(m, texto) + ", las mismas llamadas";
  FUZZ_VERIFICA(informes == 0, donde + ": informa");
  FUZZ_VERIFICA(!r.mal, donde + ": " + r.que);
  FUZZ_VERIFICA(cierre, donde + ": el cierre falla");
}

// A write that failed: every reader refuses it with one report.
void lee_rechazado(Medio m, bool texto, const std::string &bytes, const Programa &p) {
  Lectura r;
  bool cierre = true;
  uint32_t informes = lee_por(m, texto, "", bytes, p, r, &cierre);
  const std::string donde = nombre_medio(m, texto) + ", escritura fallida";
  FUZZ_VERIFICA(informes >= 1 && informes <= 1 + sueltos(p),
                donde + ": se lee con " + std::to_string(informes) + " informes");
  FUZZ_VERIFICA(!cierre, donde + ": el cierre no falla");
}

// Other calls: one report, or (text, another kind) the values written.
void lee_otra(Medio m, bool texto, const std::string &ruta, const std::string &bytes,
              const Otra &o) {
  Lectura r;
  bool cierre = false;
  uint32_t informes = lee_por(m, texto, ruta, bytes, o.p, r, &cierre);
  const std::string donde = nombre_medio(m, texto) + ", otras llamadas (" +
                            std::to_string(static_cast<int>(o.cambio)) + ")";
  FUZZ_VERIFICA(!r.mal, donde + ": valor equivocado sin informe: " + r.que);
  const bool plano = m == Medio::trama;  // the plain closing does not look
  if (o.cambio == Cambio::sin_ultimo && plano) {
    FUZZ_VERIFICA(informes == 0 && cierre, donde + ": el cierre sencillo mira lo que queda");
    return;
  }
  if (informes == 0 && texto && o.puede_pasar) {
    FUZZ_VERIFICA(cierre, donde + ": el cierre falla sin informe");
    return;
  }
  FUZZ_VERIFICA(informes == 1, donde + ": " + std::to_string(informes) + " informes");
  FUZZ_VERIFICA(!cierre, donde + ": el cierre no falla");
}

}  // namespace propiedades
