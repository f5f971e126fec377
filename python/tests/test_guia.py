"""The guide's generator in Python (python/examples/genesquinas.py) writes
what the C one (examples/guia/genesquinas.c) writes, byte for byte: the
files, which of them each run writes, the messages and the exit status,
over a sequence of runs that takes every branch of the run."""

import os
import pathlib
import shutil
import subprocess
import sys

import pytest

RAIZ = pathlib.Path(__file__).resolve().parents[2]
TABLA = RAIZ / "examples" / "guia" / "esquinas.txt"
PYTHON = RAIZ / "python" / "examples" / "genesquinas.py"
C = os.environ.get("ZUNDRA_GENESQUINAS")

# The package and the libraries as this process found them, whatever the
# folder the generators run in.
ENTORNO = dict(os.environ, PYTHONPATH=str(RAIZ / "python"),
               ZUNDRA_LIB_DIR=os.path.abspath(os.environ.get("ZUNDRA_LIB_DIR", "")))


# Before each run every file is dated this (2001-09-09): a file the run
# writes then carries another date, however fast the run.
ANTIGUA = 1000000000


def corre(programa, carpeta, argumentos):
    """A run: its status, output and errors, each file's bytes, and which
    files it wrote."""
    for p in carpeta.rglob("*"):
        os.utime(p, (ANTIGUA, ANTIGUA))
    r = subprocess.run(programa + argumentos, cwd=carpeta, capture_output=True, env=ENTORNO)
    ficheros = {str(p.relative_to(carpeta)): p for p in sorted(carpeta.rglob("*")) if p.is_file()}
    escritos = [n for n, p in ficheros.items() if p.stat().st_mtime != ANTIGUA]
    return (r.returncode, r.stdout, r.stderr, {n: p.read_bytes() for n, p in ficheros.items()},
            escritos)


def mas_un_punto(d):
    with open(d / "esquinas.txt", "a") as f:
        f.write("punto = centro 6.25 4.125\n")


def estado_dañado(d):
    (d / "esquinas.estado.txt").write_text("version = 1\ncorridas = muchas\n")


def fuente_editada(d):
    (d / "esquinas.c").write_text("/* edited by hand */\n")


def tabla_incompleta(d):
    (d / "esquinas.txt").write_text("ruta = c:\\obras\\planos\\esquinas.h\ntitulo = t\n")


T = ["esquinas.txt"]
# Each step: what it changes (None: nothing), the arguments, the C
# generator's first line of output and exit status.
PASOS = [
    ("first run", None, T, b"genesquinas: esquinas.h and esquinas.c written (run 1)", 0),
    ("up to date", None, T, b"genesquinas: esquinas.h and esquinas.c up to date (run 1)", 0),
    ("the table changed", mas_un_punto, T,
     b"genesquinas: esquinas.h and esquinas.c written (run 2)", 0),
    ("a damaged state", estado_dañado, T,
     b"genesquinas: esquinas.h and esquinas.c written (run 1)", 1),
    ("a generated file edited", fuente_editada, T, b"genesquinas: esquinas.c written (run 2)", 0),
    ("into a folder", lambda d: (d / "sal").mkdir(), T + ["sal"],
     b"genesquinas: sal\\esquinas.h and sal\\esquinas.c written (run 1)", 0),
    ("an incomplete table", tabla_incompleta, T, b"", 1),
]


@pytest.mark.skipif(C is None, reason="ZUNDRA_GENESQUINAS names the C generator (ctest sets it)")
def test_mismos_ficheros_que_el_generador_en_c(tmp_path):
    programas = {"c": [C], "py": [sys.executable, str(PYTHON)]}
    carpetas = {clave: tmp_path / clave for clave in programas}
    for carpeta in carpetas.values():
        carpeta.mkdir()
        shutil.copy(TABLA, carpeta / "esquinas.txt")
    for paso, cambio, argumentos, primera_linea, estado in PASOS:
        resultados = {}
        for clave, carpeta in carpetas.items():
            if cambio is not None:
                cambio(carpeta)
            resultados[clave] = corre(programas[clave], carpeta, argumentos)
        assert resultados["c"][0] == estado and \
            resultados["c"][1].split(b"\n")[0] == primera_linea, (paso, resultados["c"][:3])
        assert resultados["py"] == resultados["c"], paso
