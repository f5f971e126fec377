#!/usr/bin/env python3
# The source checks of the test command, each run over a small tree made
# here: every case it must find is found, at its line, and nothing that
# only looks like one (a word in a comment or a string, a member call, a
# condition outside a function, an allowed include).
import json
import subprocess
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

SCRIPTS = Path(__file__).resolve().parent.parent.parent / "scripts"


def ejecuta(script, arbol):
    """The file:line of each finding of script over the tree arbol (a
    dict path -> text), and its exit status."""
    with tempfile.TemporaryDirectory() as raiz:
        for ruta, texto in arbol.items():
            destino = Path(raiz) / ruta
            destino.parent.mkdir(parents=True, exist_ok=True)
            destino.write_text(textwrap.dedent(texto))
        salida = subprocess.run([sys.executable, SCRIPTS / script, "--raiz", raiz],
                                capture_output=True, text=True)
    lugares = [":".join(l.split(":")[:2]) for l in salida.stdout.splitlines()]
    return sorted(lugares), salida.returncode


class LlamadasAlSistema(unittest.TestCase):
    def test_solo_la_capa_del_sistema_llama(self):
        llamadas = """\
            // fopen(x) in a comment, and "open(" in a string
            int f(const char *n) {
              Lector l; l.open(n); p->send(n);
              int d = ::open(n, 0);
              FILE *g = std::fopen(n, "wb");
              HANDLE h = CreateFileW(0, 0, 0, 0, 0, 0, 0);
              return WSASend(d) + recv(d, 0, 0, 0) + reopen(n);
            }
            """
        arbol = {
            "siblings/quibtxt/quibtxt.cpp": llamadas,
            "siblings/comun/sistema_posix.cpp": llamadas,
            "records/fistruct.cpp": "void g() {\n  rename(\"a\", \"b\");\n}\n",
        }
        lugares, estado = ejecuta("llamadas_al_sistema.py", arbol)
        self.assertEqual(lugares, [
            "records/fistruct.cpp:2",
            "siblings/quibtxt/quibtxt.cpp:4",
            "siblings/quibtxt/quibtxt.cpp:5",
            "siblings/quibtxt/quibtxt.cpp:6",
            "siblings/quibtxt/quibtxt.cpp:7",
            "siblings/quibtxt/quibtxt.cpp:7",
        ])
        self.assertEqual(estado, 1)

    def test_arbol_limpio(self):
        self.assertEqual(ejecuta("llamadas_al_sistema.py", {"frame/a.cpp": "int a() { return 0; }\n"}),
                         ([], 0))


class CabecerasPrivadas(unittest.TestCase):
    def test_solo_las_propias_las_comunes_y_las_publicas(self):
        # A library includes its own headers, the common layer's and the
        # public ones (zundra's units frame/'s as well); a public header,
        # public ones only.
        arbol = {
            "siblings/quibstr.h": '#include "qbtipos.h"\n#include "almacen.h"\n',
            "siblings/quibstr/almacen.h": "",
            "siblings/comun/guarda.h": "",
            "siblings/verbix/verbix_interno.h": "",
            "siblings/verbix/literales.cpp": """\
                #include "quibstr.h"
                #include "guarda.h"
                #include "verbix_interno.h"
                // #include "almacen.h"
                const char *t = "\\n#include \\"almacen.h\\"\\n";
                #include "almacen.h"
                #include "../quibstr/almacen.h"
                """,
            "frame/asercion.h": "",
            "records/fistruct_internos.h": "",
            "codewriting/utilgen.cpp": """\
                #include "asercion.h"
                #include "fistruct_internos.h"
                #include "guarda.h"
                """,
        }
        lugares, estado = ejecuta("cabeceras_privadas.py", arbol)
        self.assertEqual(lugares, [
            "codewriting/utilgen.cpp:2",
            "siblings/quibstr.h:2",
            "siblings/verbix/literales.cpp:6",
            "siblings/verbix/literales.cpp:7",
        ])
        self.assertEqual(estado, 1)


class SistemaFueraDeFunciones(unittest.TestCase):
    def test_condiciones_dentro_de_funciones(self):
        arbol = {
            "tests/a/a_test.cpp": """\
                #if defined(_WIN32)
                TEST(A, Windows) { EXPECT_TRUE(true); }
                #endif
                namespace {
                #ifdef __linux__
                const int k = 1;
                #endif
                }
                TEST(A, Cuerpo) {
                #if !defined(_WIN32)
                  EXPECT_TRUE(true);
                #endif
                }
                struct F : testing::Test {
                  void SetUp() override {
                #ifdef _MSC_VER
                  #endif
                  }
                };
                """,
            "tests/googletest/g.cc": "void g() {\n#if _WIN32\n#endif\n}\n",
            "bench/b.cpp": "void b() {\n  if (x) {\n#if defined(__APPLE__)\n#endif\n  }\n}\n",
        }
        lugares, estado = ejecuta("sistema_fuera_de_funciones.py", arbol)
        self.assertEqual(lugares, ["bench/b.cpp:3", "tests/a/a_test.cpp:10",
                                   "tests/a/a_test.cpp:16"])
        self.assertEqual(estado, 1)



class TablaDeBancos(unittest.TestCase):
    """bench/tabla.py makes no table from two programs that define one
    benchmark name (each would measure something else under it)."""

    def tabla(self, programas):
        with tempfile.TemporaryDirectory() as raiz:
            for programa, nombres in programas.items():
                datos = {"context": {}, "benchmarks": [
                    {"name": n, "run_name": n, "run_type": "iteration", "real_time": 10.0,
                     "time_unit": "ns"} for n in nombres]}
                (Path(raiz) / f"bench_{programa}.json").write_text(json.dumps(datos))
            return subprocess.run([sys.executable, SCRIPTS.parent / "bench" / "tabla.py", raiz],
                                  capture_output=True, text=True)

    def test_un_nombre_en_dos_programas(self):
        r = self.tabla({"crc32": ["BM_lectura_ancha/4096"],
                        "memoria": ["BM_lectura_ancha/4096", "BM_lectura_memcmp_mismo/4096"]})
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("BM_lectura_ancha/4096", r.stderr)
        self.assertIn("bench_crc32.json", r.stderr)
        self.assertIn("bench_memoria.json", r.stderr)

    def test_segunda_pasada(self):
        """A verdict that a second run gives the other way reads "varies",
        with both ratios; one it gives the same stays as it is."""
        with tempfile.TemporaryDirectory() as raiz:
            def pasada(carpeta, nuestro):
                tiempos = {"BM_bin_lee_nuestro": nuestro, "BM_bin_lee_cereal_flujo": 100.0,
                           "BM_bin_lee_cereal": 200.0}
                Path(carpeta).mkdir()
                (Path(carpeta) / "bench_registros.json").write_text(json.dumps({
                    "context": {}, "benchmarks": [
                        {"name": n, "run_type": "iteration", "real_time": t, "time_unit": "ns"}
                        for n, t in tiempos.items()]}))
            pasada(f"{raiz}/a", 90.0)
            pasada(f"{raiz}/b", 110.0)
            r = subprocess.run([sys.executable, SCRIPTS.parent / "bench" / "tabla.py",
                                f"{raiz}/a", "--segunda", f"{raiz}/b"],
                               capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        fila = [l for l in r.stdout.splitlines() if "reused stream" in l][0]
        self.assertIn("varies", fila)
        self.assertIn("1.11x / 0.909x", fila)

    def test_nombres_distintos(self):
        r = self.tabla({"crc32": ["BM_crc32_quibio/4096"], "memoria": ["BM_lectura_ancha/4096"]})
        self.assertEqual(r.returncode, 0, r.stderr)

if __name__ == "__main__":
    unittest.main()
