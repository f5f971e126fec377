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
