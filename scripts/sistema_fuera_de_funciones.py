#!/usr/bin/env python3
# sistema_fuera_de_funciones.py - checks that no C or C++ file under the
# given folders (siblings/ by default) chooses the system inside a function
# body: an #if, #ifdef, #ifndef or #elif that names _WIN32, _WIN64, a
# MinGW or an MSVC macro must stand outside every function, so that each
# system gets whole definitions of its own.  Prints each one found as
# file:line and exits 1 when there is any.
import re
import sys
from pathlib import Path

SISTEMA = re.compile(r"\b(_WIN32|_WIN64|WIN32|__MINGW32__|__MINGW64__|_MSC_VER)\b")
CONDICION = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif)\b(.*)")
DIRECTIVA = re.compile(r"^\s*#\s*(\w+)")
# A block whose opening says one of these holds declarations, not code
# (extern "C" shows as extern: strings are blanked first).
AMBITO = re.compile(r"\b(namespace|extern|class|struct|union|enum)\b[^()=]*$")
EXTENSIONES = {".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp"}


def sin_comentarios_ni_textos(codigo):
    """The code with comments, strings and character literals blanked
    (line breaks kept, so that line numbers still hold)."""
    patron = re.compile(
        r'//[^\n]*|/\*.*?\*/|R"([^(]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
        re.S)
    return patron.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), codigo)


def revisa(ruta):
    """The lines of ruta where a system condition stands inside a function."""
    lineas = sin_comentarios_ni_textos(ruta.read_text(encoding="utf-8", errors="replace")).split("\n")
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
    raiz = Path(__file__).resolve().parent.parent
    carpetas = [Path(a) for a in argv[1:]] or [raiz / "siblings"]
    hallados = 0
    for carpeta in carpetas:
        for ruta in sorted(carpeta.rglob("*")):
            if ruta.suffix in EXTENSIONES and ruta.is_file():
                for numero in revisa(ruta):
                    print(f"{ruta}:{numero}: system condition inside a function body")
                    hallados += 1
    return 1 if hallados else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
