"""Booleans: qb_logico is 16 bits, and only 1 (CIERTO) counts as true."""

import pytest

import zundra as z

# What a boolean field of an editable record holds, and what Python reads:
# only 1 is true, whatever the other 15 bits.
@pytest.mark.parametrize("texto, esperado", [
    ("cierto", True), ("falso", False), ("1", True), ("0", False), ("2", False),
    ("257", False), ("-1", False), ("256", False),
])
def test_campo_logico_leido(tmp_path, texto, esperado):
    ruta = tmp_path / "f.txt"
    ruta.write_text("f = %s\n" % texto)
    leido = z.fistruct_nousar_lee_texto_editable(str(ruta), lambda r: [r.logico("f")])
    assert leido == [esperado] and type(leido[0]) is bool


@pytest.mark.parametrize("valor, texto", [(True, "cierto"), (False, "falso"), (1, "cierto"),
                                          (0, "falso"), (2, "cierto")])
def test_campo_logico_escrito(tmp_path, valor, texto):
    # A Python truth value is written as CIERTO or FALSO, never as its number.
    ruta = tmp_path / "f.txt"
    z.fistruct_nousar_graba_texto_editable(None, str(ruta), lambda _, r: r.logico("f", valor))
    assert ruta.read_text() == "f = %s\n" % texto


@pytest.mark.parametrize("ext, sin_traduccion, porextge, trgenera, servidor", [
    ("teg", True, True, False, False),
    ("07g", False, True, False, False),
    ("msg", False, False, True, False),
    ("MTG", False, False, True, True),
    ("mqg", False, False, True, True),
    ("c", False, False, False, False),
])
def test_extensiones(ext, sin_traduccion, porextge, trgenera, servidor):
    assert z.exttradu_es_ext_fichs_textos_sin_pto_traduccion(ext) is sin_traduccion
    assert z.exttradu_es_ext_fichero_de_textos_porextge(ext) is porextge
    assert z.exttradu_es_ext_fichero_de_textos_trgenera(ext) == (trgenera, servidor)
    assert z.exttradu_es_ext_fichero_de_textos_con_traducci_trgenera(ext) is servidor


def test_banderas_de_selecgen():
    # Each flag adds its parameter; with all off only the fixed ones remain.
    ninguna = z.utilgen_cadena_datos_funcion_selecgen(*[False] * 11)
    todas = z.utilgen_cadena_datos_funcion_selecgen(*[True] * 10, False)
    assert len(todas) > len(ninguna)
    assert z.utilgen_cadena_datos_funcion_selecgen(*[1] * 10, 0) == todas
    solo = z.utilgen_cadena_todos_datos_funcion_selecgen(*[True] * 14)
    assert solo == z.utilgen_cadena_todos_datos_funcion_selecgen(*[2] * 14)
