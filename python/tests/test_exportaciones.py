"""Every export of zundra.h is in the package, callable and documented."""

import pathlib
import re

import zundra

CABECERA = pathlib.Path(__file__).resolve().parents[2] / "include" / "zundra.h"


def test_las_65_exportaciones():
    texto = CABECERA.read_text()
    nombres = re.findall(r"QB_API[^;(]*?\b(\w+)\s*\(", texto)
    assert len(nombres) == 65
    for nombre in nombres:
        funcion = getattr(zundra, nombre, None)
        assert callable(funcion), nombre
        assert funcion.__doc__ and funcion.__doc__.strip(), nombre


def test_la_pagina_da_el_tipo_de_cada_typedef():
    raiz = CABECERA.parents[1]
    pagina = (raiz / "docs" / "lenguajes.md").read_text()
    nombres = set()
    for cabecera in [CABECERA, *sorted((raiz / "siblings").glob("*.h"))]:
        texto = cabecera.read_text()
        nombres |= set(re.findall(r"typedef\s[^;]*?\(\s*\*\s*(\w+)\s*\)", texto))
        nombres |= set(re.findall(r"typedef\s+(?:struct\s+)?\w+\s+(\w+)\s*;", texto))
        nombres |= set(re.findall(r"}\s*(\w+)\s*;", texto))
    assert {"qb_logico", "qb_wchar", "quibsave", "quibsave_campo", "fistruct_func_lee"} <= nombres
    for nombre in sorted(nombres):
        # A row of the page's table of types names it (a handle as "name *").
        assert re.search(r"^\|.*`%s(?: \*)?`" % nombre, pagina, re.M), nombre
