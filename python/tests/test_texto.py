"""Text in and out: narrow text in the system's encoding, wide text as
UTF-16 through the _u twins, owned results released by the package."""

import pytest

import zundra as z

# Non-ASCII on purpose: a letter of Latin-1, one of the BMP beyond it, and
# one beyond the BMP (a surrogate pair in UTF-16).
TEXTOS = ["plano", "ñandú", "€ 5", "clave 𝄞 sol"]

GEMELOS = [
    (z.utilgen_escribe_pragma_version, z.utilgen_escribe_pragma_version_u),
    (z.utilgen_escribe_pragma_message, z.utilgen_escribe_pragma_message_u),
    (z.utilgen_escribe_error, z.utilgen_escribe_error_u),
    (lambda h, t: z.utilgen_escribe_pragma_acceso_fichero(h, t, 7),
     lambda h, t: z.utilgen_escribe_pragma_acceso_fichero_u(h, t, 7)),
    (lambda h, t: z.utilgen_escribe_pragma_acceso_linea_fichero(h, t, 3, 4),
     lambda h, t: z.utilgen_escribe_pragma_acceso_linea_fichero_u(h, t, 3, 4)),
]


def octal(texto):
    """texto as the writers put it in a C literal: bytes beyond ASCII as
    octal escapes."""
    return "".join(c if ord(c) < 128 else "".join("\\%03o" % b for b in c.encode("utf-8"))
                   for c in texto).encode("ascii")


def escrito(escribe, *argumentos):
    with z.ctxt_crea_en_memoria() as h:
        escribe(h, *argumentos)
        return z.ctxt_texto_memoria_bytes(h)


@pytest.mark.parametrize("texto", TEXTOS)
@pytest.mark.parametrize("estrecho, ancho", GEMELOS)
def test_gemelo_ancho_escribe_lo_mismo(estrecho, ancho, texto):
    # On Linux the narrow text is UTF-8, so both twins write the same bytes,
    # the text's UTF-8 bytes escaped.
    salida = escrito(ancho, texto)
    assert salida == escrito(estrecho, texto)
    assert octal(texto) in salida


def test_constantes_y_comparaciones_anchas():
    assert z.utilgen_texto_implementar_tarsemo_u() == z.utilgen_texto_implementar_tarsemo() \
        == "Implementar!!!!"
    assert z.utilgen_marca_texto_exportable_u() == z.utilgen_marca_texto_exportable() \
        == "Exportable:"
    for es in (z.utilgen_es_texto_implementar_tarsemo, z.utilgen_es_texto_implementar_tarsemo_u):
        assert es("Implementar!!!!") is True
        assert es("Implementar!!!") is False
        assert es("Implementar!!!!𝄞") is False


CADENAS_PROPIAS = [
    (z.utilgen_proyecto_de_path, ("c:\\obras\\planos\\x.c",), "planos"),
    (z.utilgen_proyecto_de_path, ("c:\\obras\\ñandú\\x.c",), "ñandú"),
    (z.utilgen_nombre_macro_compilacion_proyecto, ("planos",), "COMPILACION_EN_PLANOS"),
    (z.utilgen_id_fichero_mensajes, ("c:\\m\\avisos.msg",), "AVISOS_TXT"),
    (z.genpath_proyecto_fichero_generado, ("pieza.mtc",), "_materpi.dli"),
    (z.utilgen_linea_parametro_selecgen, ("int", "n", False), " " * 28 + "int n"),
    (z.utilgen_linea_parametro_selecgen, ("int", "n", True), " " * 28 + "n"),
    (z.utilgen_cadena_entrecomillada_para_generacion_codigo, ('"corto"', "  ", True),
     '  "corto"'),
    (z.utilgen_dame_lineas_entrecomilladas_para_generacion_codigo, ("a\nb", "  ", False, True),
     'L"a\\n"\n  L"b"'),
    (z.utilagco_dame_cadena_entrecomillada, ('di "sí"',), '"di \\"s\\303\\255\\""'),
    (z.cdir_nombre_base_fichero, ("c:\\obras\\esquinas.h",), "esquinas"),
    (z.cdir_makepath, (None, None, "esquinas", "h"), "esquinas.h"),
    (z.cad_convertir_a_mayusculas, ("año_h",), "AñO_H"),
    (z.nousar_formatea, ("%s=%d (%g)", "n", 5, 0.5), "n=5 (0.5)"),
]


@pytest.mark.parametrize("funcion, argumentos, esperado", CADENAS_PROPIAS)
def test_cadenas_propias(funcion, argumentos, esperado):
    # The result is a str; the owned C string behind it is released (the
    # live-count fixture sees any that is not).
    assert funcion(*argumentos) == esperado


def test_lineas_de_texto_nulo_es_una_excepcion(informes):
    with pytest.raises(z.Error) as e:
        z.utilgen_dame_lineas_entrecomilladas_para_generacion_codigo(None, "", False, False)
    assert [i.expresion for i in e.value.informes] == ["(texto) != NULL", "num_subcadenas > 0"]
    assert informes == e.value.informes


def test_ficheros_de_quibio(tmp_path, informes):
    # Written through a temporary that replaces the target; read back in
    # text mode (CR LF as LF); the wide name reaches the system as UTF-8.
    nombre = str(tmp_path / "é𝄞.txt")
    with z.f_lc_fopen_u(nombre, "w+b") as f:
        assert z.lc_fwrite(f, b"uno\r\ndos\n")
    with z.f_lc_fopen_u(nombre, "rt") as f:
        assert z.lc_fread(f, 100) == b"uno\ndos\n"
        assert z.lc_fread(f, 100) == b""
    f = z.f_lc_fopen_u(nombre, "rb")
    assert z.lc_fread(f, 3) == b"uno"
    assert not z.lc_fclose_al_final(f)  # 6 bytes left: reported
    assert len(informes) == 1 and "quedan 6 bytes sin leer" in informes[0].expresion
    with pytest.raises(z.Error):
        z.f_lc_fopen_u(str(tmp_path / "falta.txt"), "rb", "prueba", 9)
    assert informes[-1][1:] == ("prueba", 9)
    assert z.utunicode_ANSI_a_UNICODE("ñ\udcff") == "ñ\ufffd"


def test_literal_ancho_de_utf8():
    # UTF-8 read as UTF-8 (bytes as they are, or a str in the narrow
    # encoding), then quoted as wide text: the guide's warning literal.
    for texto in ("Deténgase 🚧", "Deténgase 🚧".encode("utf-8")):
        ancho = z.utunicode_UTF8_a_UNICODE(texto)
        assert ancho == "Deténgase 🚧"
        literal = z.utilagco_dame_cadena_u_entrecomillada_de_ancho(ancho)
        assert literal.startswith('L"Det') and literal.endswith('"')
        assert literal == z.utilagco_dame_cadena_u_entrecomillada("Deténgase 🚧")
    assert z.utunicode_UTF8_a_UNICODE(b"a\xffb") == "a\ufffdb"
