#!/usr/bin/env python3
# cabeceras_privadas.py - checks that no library source includes another
# library's private header, so that each library's inside can change
# without touching another.  A library is a folder siblings/<name>/ or one
# of zundra's units (records/, codewriting/, genrules/, frame/); its
# private headers are the .h files in its folder.  Anyone may include the
# public headers (siblings/*.h, include/zundra.h); every library may
# include the headers of the common layer, siblings/comun/ (the check
# family is one for the siblings and zundra's units); zundra's units may
# include frame/'s too (the location texts and the assertion macro that
# they all share).  A public header includes public headers only.  Prints each
# include found as file:line and exits 1 when there is any.
#   cabeceras_privadas.py [--raiz DIR]   DIR: the tree (default: this repo)
import argparse
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import fuente_c  # noqa: E402

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')
UNIDADES_DE_ZUNDRA = ["records", "codewriting", "genrules", "frame"]


def librerias(raiz):
    """Each library's folder, relative to raiz."""
    hermanos = sorted(c for c in (raiz / "siblings").iterdir() if c.is_dir())
    return [c.relative_to(raiz) for c in hermanos] + [Path(u) for u in UNIDADES_DE_ZUNDRA]


def comunes(libreria):
    """The folders whose headers libreria may include besides its own."""
    if libreria.parts[0] == "siblings":
        return {Path("siblings/comun")}
    return {Path("siblings/comun"), Path("frame")}


def includes(ruta):
    """(line, header) for each #include in ruta, outside comments and
    string literals (a generator's text may hold an #include line)."""
    original = fuente_c.lee(ruta)
    codigo = fuente_c.sin_comentarios(original).split("\n")
    blanco = fuente_c.sin_comentarios_ni_textos(original).split("\n")
    hallados = []
    for numero, (linea, vacia) in enumerate(zip(codigo, blanco), 1):
        m = INCLUDE.match(linea)
        if m and re.match(r"^\s*#\s*include\b", vacia):
            hallados.append((numero, m.group(1)))
    return hallados


def main(argv):
    opciones = argparse.ArgumentParser(description=__doc__)
    opciones.add_argument("--raiz", type=Path, default=Path(__file__).resolve().parent.parent)
    raiz = opciones.parse_args(argv[1:]).raiz
    todas = librerias(raiz)
    # Each private header's name, and the library that owns it.
    duenos = {}
    for libreria in todas:
        for cabecera in sorted((raiz / libreria).glob("*.h")):
            duenos.setdefault(cabecera.name, []).append(libreria)
    # Each library's sources with what they may include, and the public
    # headers, which may include no library's private header.
    lectores = [(ruta, {libreria} | comunes(libreria)) for libreria in todas
                for ruta in fuente_c.fuentes(raiz / libreria)]
    publicas = sorted((raiz / "siblings").glob("*.h")) + sorted((raiz / "include").glob("*.h"))
    lectores += [(ruta, set()) for ruta in publicas]
    hallados = 0
    for ruta, permitidas in lectores:
        for numero, nombre in includes(ruta):
            ajenas = [d for d in duenos.get(Path(nombre).name, []) if d not in permitidas]
            # A name that the library itself (or its common layer) also
            # holds is found there first.
            if ajenas and len(ajenas) == len(duenos[Path(nombre).name]):
                print(f"{ruta.relative_to(raiz).as_posix()}:{numero}: includes {nombre}, "
                      f"a private header of {ajenas[0].as_posix()}/")
                hallados += 1
    return 1 if hallados else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
