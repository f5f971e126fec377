"""The guide's generator in Python (python/examples/genesquinas.py) writes
what the C one (examples/guia/genesquinas.c) writes, byte for byte: the
files, their dates, the messages and the exit status, over a sequence of
runs that takes every branch of the run."""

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


FECHADOS = ("esquinas.h", "esquinas.c")


def corre(programa, carpeta):
    r = subprocess.run(programa + ["esquinas.txt"], cwd=carpeta, capture_output=True,
                       env=ENTORNO)
    # The generated module's dates are the generator's; the others are the
    # moment they were written.
    ficheros = {p.name: (p.read_bytes(), p.stat().st_mtime_ns if p.name in FECHADOS else None)
                for p in sorted(carpeta.iterdir())}
    return r.returncode, r.stdout, r.stderr, ficheros


def mas_un_punto(tabla):
    tabla.write_text(tabla.read_text() + "punto = centro 6.25 4.125\n")


def estado_dañado(carpeta):
    (carpeta / "esquinas.estado.txt").write_text("version = 1\ncorridas = muchas\n")


def tabla_incompleta(tabla):
    tabla.write_text("ruta = c:\\obras\\planos\\esquinas.h\ntitulo = t\n")


# Each step changes the folder (None: nothing), then both generators run;
# the C generator's first line of output and exit status for the step.
PASOS = [
    ("first run", None, b"genesquinas: esquinas.h and esquinas.c written (run 1)", 0),
    ("up to date", None, b"genesquinas: esquinas.h and esquinas.c up to date (run 1)", 0),
    ("the table changed", lambda d: mas_un_punto(d / "esquinas.txt"),
     b"genesquinas: esquinas.h and esquinas.c written (run 2)", 0),
    ("a damaged state", estado_dañado,
     b"genesquinas: esquinas.h and esquinas.c written (run 1)", 1),
    ("a generated file touched", lambda d: os.utime(d / "esquinas.c", (0, 0)),
     b"genesquinas: esquinas.h and esquinas.c written (run 2)", 0),
    ("an incomplete table", lambda d: tabla_incompleta(d / "esquinas.txt"), b"", 1),
]


@pytest.mark.skipif(C is None, reason="ZUNDRA_GENESQUINAS names the C generator (ctest sets it)")
def test_mismos_ficheros_que_el_generador_en_c(tmp_path):
    carpetas = {"c": tmp_path / "c", "py": tmp_path / "py"}
    programas = {"c": [C], "py": [sys.executable, str(PYTHON)]}
    for carpeta in carpetas.values():
        carpeta.mkdir()
        shutil.copy2(TABLA, carpeta / "esquinas.txt")
    for paso, cambio, primera_linea, estado in PASOS:
        resultados = {}
        for clave, carpeta in carpetas.items():
            if cambio is not None:
                cambio(carpeta)
                # Both tables get one date, so both records hold it.
                os.utime(carpeta / "esquinas.txt", (1700000000, 1700000000 + len(paso)))
            resultados[clave] = corre(programas[clave], carpeta)
        assert resultados["c"][0] == estado and \
            resultados["c"][1].split(b"\n")[0] == primera_linea, paso
        assert resultados["py"] == resultados["c"], paso
