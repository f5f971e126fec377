"""The package as installed: the component "python" beside the libraries,
found by the folder it recorded, with no ZUNDRA_LIB_DIR."""

import os
import pathlib
import subprocess
import sys

import pytest

CMAKE = os.environ.get("ZUNDRA_CMAKE")
BUILD = os.environ.get("ZUNDRA_BUILD_DIR")


@pytest.mark.skipif(not (CMAKE and BUILD), reason="ctest gives ZUNDRA_CMAKE and ZUNDRA_BUILD_DIR")
def test_instalado_encuentra_sus_bibliotecas(tmp_path):
    prefijo = tmp_path / "prefijo"
    for componente in ([], ["--component", "python"]):
        subprocess.run([CMAKE, "--install", BUILD, "--prefix", str(prefijo)] + componente,
                       check=True, capture_output=True)
    paquetes = prefijo / "lib" / "python3" / "dist-packages"
    entorno = {k: v for k, v in os.environ.items() if k not in ("ZUNDRA_LIB_DIR", "PYTHONPATH")}
    entorno["PYTHONPATH"] = str(paquetes)
    r = subprocess.run([sys.executable, "-c", "import zundra, sys; "
                        "print(zundra._c._bibliotecas['zundra']._name); "
                        "print(zundra.utilgen_proyecto_de_path('c:\\\\a\\\\planos\\\\x.c'))"],
                       env=entorno, cwd=tmp_path, capture_output=True, text=True, check=True)
    cargada, proyecto = r.stdout.splitlines()
    # From the prefix's own library folder (lib, or lib/<multiarch>).
    cargada = pathlib.Path(cargada)
    assert cargada.name == "libzundra.so.1"
    assert pathlib.Path(os.path.realpath(cargada.parent)).is_relative_to(
        os.path.realpath(prefijo / "lib"))
    assert proyecto == "planos"
    assert (prefijo / "share" / "doc" / "zundra" / "examples" / "guia" / "genesquinas.py").exists()
