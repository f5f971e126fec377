#!/usr/bin/env python3
# sistema_fuera_de_funciones.py - checks that no C or C++ file of the
# libraries (siblings/, records/, codewriting/, genrules/, frame/), of the
# tests (tests/, less the bundled GoogleTest), of the fuzz targets or of
# the benchmarks chooses the system inside a function body: an #if,
# #ifdef, #ifndef or #elif that names _WIN32, _WIN64, a MinGW, an MSVC, a
# Linux, a Unix or an Apple macro must stand outside every function, so
# that each system gets whole definitions of its own (a test, a fixture,
# a helper or a table per system).  Prints each one found as file:line
# and exits 1 when there is any.
#   sistema_fuera_de_funciones.py [--raiz DIR] [FOLDER...]
#   DIR: the tree (default: this repo); FOLDERs: those to read instead
import argparse
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import fuente_c  # noqa: E402

SISTEMA = re.compile(
    r"\b(_WIN32|_WIN64|WIN32|__MINGW32__|__MINGW64__|_MSC_VER|__linux__|__unix__|__APPLE__)\b")
CONDICION = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif)\b(.*)")
DIRECTIVA = re.compile(r"^\s*#\s*(\w+)")
# A block whose opening says one of these holds declarations, not code
# (extern "C" shows as extern: strings are blanked first).
AMBITO = re.compile(r"\b(namespace|extern|class|struct|union|enum)\b[^()=]*$")
CARPETAS = fuente_c.LIBRERIAS + ["tests", "fuzz", "bench"]
EXCLUIDAS = ["tests/googletest"]


def revisa(ruta):
    """The lines of ruta where a system condition stands inside a function."""
    lineas = fuente_c.sin_comentarios_ni_textos(fuente_c.lee(ruta)).split("\n")
    encontradas = []
    bloques = []  # for each open brace: whether it is code (a function body or inside one)
    cabecera = ""  # what came since the last ';', '{' or '}'
    # Preprocessor nesting: for each open #if, whether its branch being read
    # is the first one.  Only first branches are read, so that the braces of
    # twin definitions (one per system) are counted once.
    ramas = []
    for numero, linea in enumerate(lineas, 1):
        directiva = DIRECTIVA.match(linea)
        if directiva:
            nombre = directiva.group(1)
            condicion = CONDICION.match(linea)
            if condicion and SISTEMA.search(condicion.group(2)) and any(bloques):
                encontradas.append(numero)
            if nombre in ("if", "ifdef", "ifndef"):
                ramas.append(True)
            elif nombre in ("elif", "else") and ramas:
                ramas[-1] = False
            elif nombre == "endif" and ramas:
                ramas.pop()
            continue
        if not all(ramas):
            continue
        for c in linea:
            if c == "{":
                dentro = any(bloques)
                bloques.append(dentro or not AMBITO.search(cabecera.strip()))
                cabecera = ""
            elif c == "}":
                if bloques:
                    bloques.pop()
                cabecera = ""
            elif c == ";":
                cabecera = ""
            else:
                cabecera += c
        cabecera += " "
    return encontradas


def main(argv):
    opciones = argparse.ArgumentParser(description=__doc__)
    opciones.add_argument("--raiz", type=Path, default=Path(__file__).resolve().parent.parent)
    opciones.add_argument("carpetas", nargs="*")
    args = opciones.parse_args(argv[1:])
    raiz = args.raiz
    excluidas = [raiz / e for e in EXCLUIDAS]
    hallados = 0
    for carpeta in args.carpetas or CARPETAS:
        for ruta in fuente_c.fuentes(raiz / carpeta, excluidas):
            for numero in revisa(ruta):
                print(f"{ruta.relative_to(raiz).as_posix()}:{numero}: "
                      "system condition inside a function body")
                hallados += 1
    return 1 if hallados else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
