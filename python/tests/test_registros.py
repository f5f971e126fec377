"""Records through Python callbacks: every field kind, both encodings, files
(narrow and wide names), memory files and sockets; failures as reports and
exceptions."""

import math
import socket
import struct

import pytest

import zundra as z


class Muestra:
    """A record with one field of every kind, and values at their edges."""

    def __init__(self, **cambios):
        self.i8, self.i16, self.i32, self.i64 = -128, -32768, -2**31, -2**63
        self.u8, self.u16, self.u32, self.u64 = 255, 65535, 2**32 - 1, 2**64 - 1
        self.sí, self.no = True, False
        self.d = [0.1, -0.0, math.inf, math.nan]
        self.s, self.nulo = 'ñandú "€"\n', None
        self.w, self.w_nulo = "clave 𝄞 sol", None
        self.b = bytes(range(256))
        self.puntos = [(1, "a"), (-2, "b")]
        self.ad, self.ai = [1.5, -2.25], [7, -(2**31)]
        self.__dict__.update(cambios)

    def clave(self):
        # NaN compares by its bits.
        d = tuple(struct.pack("<d", x) for x in self.d)
        return {**self.__dict__, "d": d}


def campos(m, r):
    m.i8 = r.int8("i8", m.i8)
    m.i16 = r.int16("i16", m.i16)
    m.i32 = r.int32("i32", m.i32)
    m.i64 = r.int64("i64", m.i64)
    m.u8 = r.uint8("u8", m.u8)
    m.u16 = r.uint16("u16", m.u16)
    m.u32 = r.uint32("u32", m.u32)
    m.u64 = r.uint64("u64", m.u64)
    m.sí = r.logico("si", m.sí)
    m.no = r.logico("no", m.no)
    m.d = [r.double("d", x) for x in m.d]
    m.s = r.cadena("s", m.s)
    m.nulo = r.cadena("nulo", m.nulo)
    m.w = r.cadena_u("w", m.w)
    m.w_nulo = r.cadena_u("w_nulo", m.w_nulo)
    m.b = r.bytes("b", m.b)
    n = r.secuencia("puntos", len(m.puntos))
    m.puntos = [(r.int32("x", x), r.cadena("n", nombre))
                for x, nombre in (m.puntos if not r.es_lectura() else [(0, None)] * n)]
    r.fin_secuencia()
    m.ad = r.array_double("ad", m.ad)
    m.ai = r.array_int32("ai", m.ai)


def lee(r):
    m = Muestra()
    campos(m, r)
    return m


def lee_o_nada(r):
    """As lee, None when the input was bad."""
    m = lee(r)
    return None if r.en_error() else m


def por_fichero(graba, lee_de, nombre):
    def ida_y_vuelta(m, carpeta):
        ruta = str(carpeta / nombre)
        graba(m, ruta, campos)
        return lee_de(ruta)
    return ida_y_vuelta


def por_fichmem(m, carpeta):
    with z.fistruct_nousar_graba_fichmem(m, campos) as fm:
        return z.fistruct_nousar_lee_fichmem(fm, lee)


def por_socket(m, carpeta):
    a, b = socket.socketpair()
    with a, b:
        z.fistruct_nousar_graba_en_socket(m, a, campos)
        return z.fistruct_nousar_lee_de_socket(b, lee)


TRANSPORTES = {
    "binario": por_fichero(z.fistruct_nousar_graba,
                           lambda f: z.fistruct_nousar_lee(f, True, lee), "m.bin"),
    "binario_u": por_fichero(z.fistruct_nousar_graba_u,
                             lambda f: z.fistruct_nousar_lee_u(f, True, lee), "m𝄞ñ.bin"),
    "texto": por_fichero(z.fistruct_nousar_graba_texto_editable,
                         lambda f: z.fistruct_nousar_lee_texto_editable(f, lee), "m.txt"),
    "texto_u": por_fichero(z.fistruct_u_nousar_graba_texto_editable,
                           lambda f: z.fistruct_u_nousar_lee_texto_editable(f, lee), "m𝄞ñ.txt"),
    "fichmem": por_fichmem,
    "socket": por_socket,
}


@pytest.mark.parametrize("transporte", TRANSPORTES)
def test_ida_y_vuelta(transporte, tmp_path, informes):
    m = Muestra()
    leido = TRANSPORTES[transporte](m, tmp_path)
    assert leido.clave() == m.clave()
    assert z.fistruct_nousar_son_iguales(m, leido, campos)
    assert informes == []


TEXTO = """\
f = cierto
a = -3
s = "ñ\\""
w = u"𝄞"
b = x"01ff"
q = 2 {
  i = 1
  i = 2
}
ai = [1, -2]
nul = nulo
"""


def test_texto_editable_exacto(tmp_path):
    def graba(_, r):
        r.logico("f", True)
        r.int8("a", -3)
        r.cadena("s", 'ñ"')
        r.cadena_u("w", "𝄞")
        r.bytes("b", b"\x01\xff")
        r.secuencia("q", 2)
        r.int32("i", 1)
        r.int32("i", 2)
        r.fin_secuencia()
        r.array_int32("ai", [1, -2])
        r.cadena("nul", None)

    for graba_en, nombre in ((z.fistruct_nousar_graba_texto_editable, "e.txt"),
                             (z.fistruct_u_nousar_graba_texto_editable, "é𝄞.txt")):
        graba_en(None, str(tmp_path / nombre), graba)
        assert (tmp_path / nombre).read_bytes() == TEXTO.encode("utf-8")


def test_igualdad_y_crc():
    a, b, c = Muestra(), Muestra(), Muestra(u32=1)
    assert z.fistruct_nousar_son_iguales(a, b, campos)
    assert not z.fistruct_nousar_son_iguales(a, c, campos)
    assert z.fistruct_nousar_calcula_crc32(a, campos) == z.fistruct_nousar_calcula_crc32(b, campos)
    assert z.fistruct_nousar_calcula_crc32(a, campos) != z.fistruct_nousar_calcula_crc32(c, campos)
    # The extra reaches the callback: records equal but for a field the
    # extra leaves out.
    def sin(m, fuera, r):
        for nombre in ("i8", "u32"):
            if nombre != fuera:
                r.uint32(nombre, getattr(m, nombre) & 0xFFFFFFFF)
    assert z.fistruct_nousar_son_iguales_con_extra(a, c, sin, "u32")
    assert not z.fistruct_nousar_son_iguales_con_extra(a, c, sin, "i8")


def test_excepcion_en_la_llamada_deja_el_fichero(tmp_path, informes):
    ruta = str(tmp_path / "m.bin")
    z.fistruct_nousar_graba(Muestra(), ruta, campos)
    antes = (tmp_path / "m.bin").read_bytes()

    def falla(m, r):
        r.uint32("u32", 1)
        raise KeyError("sin campo")

    with pytest.raises(KeyError):
        z.fistruct_nousar_graba(Muestra(), ruta, falla)
    assert (tmp_path / "m.bin").read_bytes() == antes
    assert "KeyError" in informes[0].expresion

    def lee_falla(r):
        raise ValueError("mal")

    with pytest.raises(ValueError):
        z.fistruct_nousar_lee(ruta, True, lee_falla)


def test_binario_dañado_es_un_error_con_su_informe(tmp_path, informes):
    ruta = tmp_path / "m.bin"
    z.fistruct_nousar_graba(Muestra(), str(ruta), campos)
    datos = bytearray(ruta.read_bytes())
    datos[-1] ^= 0xFF
    ruta.write_bytes(bytes(datos))

    with pytest.raises(z.Error) as e:
        z.fistruct_nousar_lee(str(ruta), True, lee_o_nada)
    assert e.value.informes == informes
    assert len(informes) == 1 and informes[0].ubicacion == "fundix"
    # The same bytes through a memory file give the same report.
    with z.fichmem_crea_de_bytes(bytes(datos)) as fm:
        with pytest.raises(z.Error) as e2:
            z.fistruct_nousar_lee_fichmem(fm, lee_o_nada)
    assert e2.value.informes[0].expresion == informes[0].expresion


def test_socket_cerrado_es_none_sin_informe(informes):
    a, b = socket.socketpair()
    a.close()
    with b:
        assert z.fistruct_nousar_lee_de_socket(b, lee) is None
    assert informes == []


def test_fichmem_fallido(informes):
    def abierta(_, r):
        r.secuencia("q", 1)  # never closed: the writer fails

    with z.fistruct_nousar_graba_fichmem(None, abierta) as fm:
        assert z.fichmem_fallido(fm) and not z.fichmem_sonIguales(fm, fm)
        assert len(informes) == 1
        with pytest.raises(z.Error):
            z.fistruct_nousar_lee_fichmem(fm, lee_o_nada)


def test_registro_guardado_tras_la_llamada_no_usa_el_contexto(informes):
    guardados = []
    with z.fistruct_nousar_graba_fichmem(None, lambda _, r: (guardados.append(r),
                                                             r.int32("n", 1))):
        pass
    guardados[0].int32("n", 2)  # the context is gone: reported, nothing done
    assert [i.ubicacion for i in informes] == ["fundix"]


@pytest.mark.parametrize("escritura, lectura", [
    (z.quibsave_fichmem_para_escritura, z.quibsave_fichmem_para_lectura),
    (z.quibsave_fichmem_texto_para_escritura, z.quibsave_fichmem_texto_para_lectura),
])
def test_contextos_sobre_fichmem(escritura, lectura, informes):
    # Both encodings through memory files, with contexts of the caller's.
    m = Muestra()
    r = escritura()
    campos(m, r)
    with z.quibsave_cierra_fichmem_para_escritura(r) as fm:
        r = lectura(fm)
        leido = Muestra()
        campos(leido, r)
        assert z.quibsave_cierra_fichmem_para_lectura_al_final(r)
        assert leido.clave() == m.clave()
        r = lectura(fm)
        r.int8("i8")  # the rest left unread: the closing at the end says so
        assert not z.quibsave_cierra_fichmem_para_lectura_al_final(r)
    assert len(informes) == 1 and "sin leer" in informes[0].expresion


def test_texto_de_fichmem_igual_al_del_fichero(tmp_path):
    ruta = tmp_path / "m.txt"
    z.fistruct_nousar_graba_texto_editable(Muestra(), str(ruta), campos)
    r = z.quibsave_fichmem_texto_para_escritura()
    campos(Muestra(), r)
    with z.quibsave_cierra_fichmem_para_escritura(r) as fm:
        assert bytes(fm) == ruta.read_bytes()


def test_contextos_sobre_ficheros(tmp_path):
    ruta = str(tmp_path / "m.bin")
    with z.f_lc_fopen_u(ruta, "w+b") as f:
        r = z.quibsave_registra_bin(f)
        campos(Muestra(), r)
        assert z.quibsave_libera(r)
    f = z.f_lc_fopen_u(ruta, "rb")
    r = z.quibsave_registra_bin(f)
    leido = Muestra(u32=0)
    campos(leido, r)
    assert z.quibsave_libera(r) and z.lc_fclose_al_final(f)
    assert leido.clave() == Muestra().clave()


def test_recorre_sin_las_llamadas_del_registro(informes):
    # A walk needs no schema: the binary record gives every field's kind,
    # name and value; the editable text gives names and the values' text.
    m = Muestra()
    r = z.quibsave_fichmem_para_escritura()
    campos(m, r)
    with z.quibsave_cierra_fichmem_para_escritura(r) as fm:
        vistos = []
        r = z.quibsave_fichmem_para_lectura(fm)
        assert r.recorre(lambda c: vistos.append(c) or True)
        assert z.quibsave_cierra_fichmem_para_lectura_al_final(r)
    por_nombre = [(c.tipo, c.nombre) for c in vistos]
    assert por_nombre[:4] == [("int8", "i8"), ("int16", "i16"), ("int32", "i32"), ("int64", "i64")]
    valores = {c.nombre: c.valor for c in vistos if c.tipo not in ("double", "int32", "cadena")}
    assert valores["i64"] == m.i64 and valores["u64"] == m.u64 and valores["si"] is True
    assert valores["w"] == m.w and valores["b"] == m.b and valores["ad"] == m.ad
    assert [c.valor for c in vistos if c.nombre == "d"][:2] == [0.1, -0.0]
    assert [(c.tipo, c.profundidad) for c in vistos if c.nombre == "puntos"] == \
        [("secuencia", 0), ("fin_secuencia", 0)]
    assert [c.valor for c in vistos if c.nombre == "n"] == ["a", "b"]
    assert informes == []

    r = z.quibsave_fichmem_texto_para_escritura()
    campos(m, r)
    with z.quibsave_cierra_fichmem_para_escritura(r) as fm:
        vistos = []
        r = z.quibsave_fichmem_texto_para_lectura(fm)
        assert r.recorre(lambda c: vistos.append(c) or True)
        assert z.quibsave_cierra_fichmem_para_lectura(r)
    assert [(c.tipo, c.nombre, c.valor, c.posicion) for c in vistos[:2]] == [
        ("sin_tipo", "i8", "-128", 1), ("sin_tipo", "i16", "-32768", 2)]


def test_recorre_se_para_y_propaga_la_excepcion():
    with z.fistruct_nousar_graba_fichmem(Muestra(), campos) as fm:
        r = z.quibsave_fichmem_para_lectura(fm)
        vistos = []
        assert r.recorre(lambda c: vistos.append(c.nombre) or len(vistos) < 2) is False
        assert vistos == ["i8", "i16"] and r.en_error()
        assert not z.quibsave_cierra_fichmem_para_lectura(r)
        r = z.quibsave_fichmem_para_lectura(fm)

        def falla(c):
            raise LookupError(c.nombre)

        with pytest.raises(LookupError, match="i8"):
            r.recorre(falla)
        z.quibsave_cierra_fichmem_para_lectura(r)
