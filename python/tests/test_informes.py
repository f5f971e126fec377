"""Reports routed to Python: the default line, a handler of the caller's,
logging, the report contexts, and the exception of a call that gives
NULL."""

import logging

import pytest

import zundra as z


def test_linea_por_defecto(capsys):
    anterior = z.instala_manejador(None)
    try:
        with z.en_contexto("Tabla t.txt"), z.en_contexto("punto 3"):
            z.error_interno("x > 0", "prueba", 12)
        z.error_interno("y", "prueba", 13)
    finally:
        z.instala_manejador(anterior)
    assert capsys.readouterr().err == (
        "error_interno: x > 0 [prueba, line 12] in: Tabla t.txt > punto 3\n"
        "error_interno: y [prueba, line 13]\n")


def test_manejador_propio_y_contexto(informes):
    antes = z.num_errores()
    z.utilgen_escribe_include(None, "x.h")  # a NULL writer: reported
    assert z.num_errores() == antes + 1
    assert [i[:2] for i in informes] == [("(h) != NULL", "verbix")]
    assert isinstance(informes[0].linea, int)
    assert z.ambix_num_contextos() == 0


def test_logging(caplog):
    anterior = z.usa_logging()
    try:
        with caplog.at_level(logging.ERROR, logger="zundra"), z.en_contexto("ctx"):
            z.error_interno("a == b", "prueba", 7)
    finally:
        z.instala_manejador(anterior)
    assert [r.getMessage() for r in caplog.records] == ["a == b [prueba, line 7] in: ctx"]


def test_excepcion_de_una_llamada_que_da_nulo(informes, tmp_path):
    with pytest.raises(z.Error) as e:
        z.ctxt_crea_en_fichero(str(tmp_path / "no" / "existe" / "x.h"))
    assert e.value.funcion == "ctxt_crea_en_fichero"
    assert e.value.informes == informes and len(informes) == 1
    assert "No such file or directory" in informes[0].expresion


def test_manejador_que_falla_no_llega_a_c(capsys):
    def roto(*_):
        raise RuntimeError("del manejador")

    anterior = z.instala_manejador(roto)
    try:
        z.error_interno("e", "prueba", 1)
    finally:
        z.instala_manejador(anterior)
    assert "RuntimeError: del manejador" in capsys.readouterr().err
