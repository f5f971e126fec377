"""Shared by the package's tests: every test must leave the live counts of
the libraries at 0 (no owned string, list, memory file, context or file
left alive), and its reports are collected for it."""

import gc

import pytest

import zundra


@pytest.fixture(autouse=True)
def nada_vivo():
    assert zundra.vivos() == zundra.Vivos(0, 0, 0, 0, 0, 0), "alive before the test"
    yield
    gc.collect()
    assert zundra.vivos() == zundra.Vivos(0, 0, 0, 0, 0, 0)


@pytest.fixture
def informes():
    """The reports made during the test, as zundra.Informe tuples; nothing
    is printed."""
    recibidos = []
    anterior = zundra.instala_manejador(lambda *i: recibidos.append(zundra.Informe(*i)))
    yield recibidos
    zundra.instala_manejador(anterior)
