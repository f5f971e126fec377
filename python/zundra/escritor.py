"""Text writers (quibtxt.h): the ctxt_escritor that every writing function
of zundra takes.  Texts are str, written in the system's narrow encoding."""

import ctypes

from . import _c
from ._asas import Asa, puntero
from ._tipos import a_estrecho, a_logico, de_estrecho, de_logico
from .informes import llama


class Escritor(Asa):
    """A text writer (ctxt_escritor *).  Closing it (ctxt_cierra, or the
    end of a with block) writes what is buffered."""

    _libera = staticmethod(_c.ctxt_cierra)


def ctxt_crea_en_fichero(nombre, fin_crlf=False):
    """A writer over a new file nombre (a Windows path: "\\" separates
    folders on Linux too), replaced if it exists; lines end in CR LF when
    fin_crlf is true.  Raises Error (the report names the file and the
    system's reason) when the file cannot be created."""
    return Escritor(llama("ctxt_crea_en_fichero", _c.ctxt_crea_en_fichero, a_estrecho(nombre),
                          a_logico(fin_crlf)))


def ctxt_crea_en_memoria(fin_crlf=False):
    """A writer that keeps its output in memory (ctxt_texto_memoria reads
    it).  Raises Error when memory runs out (reported)."""
    return Escritor(llama("ctxt_crea_en_memoria", _c.ctxt_crea_en_memoria, a_logico(fin_crlf)))


def ctxt_escr_string(texto, escritor):
    """Writes texto and ends the line."""
    _c.ctxt_escr_string(a_estrecho(texto), puntero(escritor))


def ctxt_escr_string_sin_salto_de_linea(texto, escritor):
    """Writes texto and leaves the line open."""
    _c.ctxt_escr_string_sin_salto_de_linea(a_estrecho(texto), puntero(escritor))


def ctxt_escr_fin_linea(escritor):
    """Ends the current line (an empty line when none is open)."""
    _c.ctxt_escr_fin_linea(puntero(escritor))


def ctxt_texto_memoria_bytes(escritor):
    """Everything a memory writer was given so far, as bytes.  None for a
    file writer; None, reported, for a released one."""
    longitud = ctypes.c_uint32()
    texto = _c.ctxt_texto_memoria(puntero(escritor), ctypes.byref(longitud))
    if not texto:
        return None
    return ctypes.string_at(texto, longitud.value)


def ctxt_texto_memoria(escritor):
    """As ctxt_texto_memoria_bytes, as str."""
    datos = ctxt_texto_memoria_bytes(escritor)
    return None if datos is None else de_estrecho(datos)


def ctxt_linea_abierta(escritor):
    """True while the current line is open."""
    return de_logico(_c.ctxt_linea_abierta(puntero(escritor)))


def ctxt_sin_error(escritor):
    """True while no write error has happened (ctxt_cierra's result is the
    one that counts for a file)."""
    return de_logico(_c.ctxt_sin_error(puntero(escritor)))


def ctxt_cierra(escritor):
    """Flushes and closes the writer; True when everything written reached
    its file (or memory), False after an error (reported).  The handle is
    released either way."""
    if escritor.puntero is None:  # already closed: the library reports it
        return de_logico(_c.ctxt_cierra(ctypes.byref(ctypes.c_void_p())))
    return de_logico(escritor.libera())
