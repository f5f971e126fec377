"""The handles: writers, lists, point arrays, memory files and their
frames, released by with, by their release function or when dropped; a
released handle is NULL to C, which reports it rather than use it."""

import socket
import threading


import zundra as z


def test_escritor_lineas_y_crlf():
    with z.ctxt_crea_en_memoria(True) as h:
        z.ctxt_escr_string_sin_salto_de_linea("a", h)
        assert z.ctxt_linea_abierta(h)
        z.ctxt_escr_string("b\nc", h)
        assert not z.ctxt_linea_abierta(h) and z.ctxt_sin_error(h)
        assert z.ctxt_texto_memoria_bytes(h) == b"ab\r\nc\r\n"
    assert h.puntero is None


def test_asa_liberada_es_nula_para_c(informes):
    h = z.ctxt_crea_en_memoria()
    assert z.ctxt_cierra(h) is True
    assert z.ctxt_cierra(h) is False  # reported: NULL writer
    z.ctxt_escr_string("x", h)        # reported, nothing written
    assert len(informes) == 2 and all(i.ubicacion == "quibtxt" for i in informes)


def test_listas_y_puntos():
    with z.utilgen_crea_includes_1("b.h") as l:
        z.utilgen_anyade_include(l, "a", "h")
        z.arr_AppendCADENA(l, "ñ.h")
        assert list(l) == ["b.h", "a.h", "ñ.h"]
    p = z.arr_CreaPunto2D()
    for x, y in [(0.5, -1.0), (1e300, float("inf"))]:
        z.arr_AppendPunto2D(p, x, y)
    assert list(p) == [(0.5, -1.0), (1e300, float("inf"))]
    del p  # released when dropped: the live-count fixture sees it


def test_trama_de_fichmem_por_socket():
    datos = bytes(range(256)) * 3
    a, b = socket.socketpair()
    with a, b, z.fichmem_crea_de_bytes(datos) as fm:
        assert z.fichsock_graba_a_socket(fm, a)
        with z.fichsock_lee_fichmem_de_socket(b.fileno()) as recibido:
            assert bytes(recibido) == datos
            assert z.fichmem_sonIguales(fm, recibido)
            assert z.fichmem_calcula_crc32(recibido) == z.fichmem_calcula_crc32(fm)
        a.close()
        assert z.fichsock_lee_fichmem_de_socket(b) is None


def test_informes_de_cada_hilo_en_su_error():
    # Thread "dos" makes its whole failing call while thread "uno" is held
    # inside the report of its own: each exception holds its own report.
    errores = {}
    uno_en_informe, dos_hecho = threading.Event(), threading.Event()

    def manejador(*_):
        if threading.current_thread().name == "uno":
            uno_en_informe.set()
            dos_hecho.wait(60)

    def falla():
        nombre = threading.current_thread().name
        try:
            z.ctxt_crea_en_fichero("/nonexistent-folder/%s.h" % nombre)
        except z.Error as e:
            errores[nombre] = e.informes
        if nombre == "dos":
            dos_hecho.set()

    uno, dos = (threading.Thread(target=falla, name=n) for n in ("uno", "dos"))
    anterior = z.instala_manejador(manejador)
    try:
        uno.start()
        assert uno_en_informe.wait(60)
        dos.start()
        for h in (uno, dos):
            h.join()
    finally:
        z.instala_manejador(anterior)
    for nombre in ("uno", "dos"):
        assert len(errores[nombre]) == 1 and "/%s.h" % nombre in errores[nombre][0].expresion
