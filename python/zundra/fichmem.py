"""Memory files (fichmem, quibio.h) and the socket frames that carry them
(fundix.h)."""

import ctypes

from . import _c
from ._asas import Asa, puntero
from ._tipos import de_logico
from .informes import llama


class FicheroMemoria(Asa):
    """A fichmem *: bytes in memory, the form records take in memory and on
    a socket.  bytes(fm) is its content."""

    _libera = staticmethod(_c.fichmem_destruye)

    def __bytes__(self):
        return fichmem_datos(self)

    def __len__(self):
        return _c.fichmem_longitud(self._p)


def fichmem_crea():
    """A new empty memory file.  Raises Error when memory runs out
    (reported)."""
    return FicheroMemoria(llama("fichmem_crea", _c.fichmem_crea))


def fichmem_crea_de_bytes(datos):
    """A new memory file holding a copy of datos (bytes).  Raises Error when
    memory runs out (reported)."""
    datos = bytes(datos)
    return FicheroMemoria(
        llama("fichmem_crea_de_bytes", _c.fichmem_crea_de_bytes, datos, len(datos)))


def fichmem_escribe(fm, datos):
    """Appends datos (bytes); True when they were written."""
    datos = bytes(datos)
    return de_logico(_c.fichmem_escribe(puntero(fm), datos, len(datos)))


def fichmem_datos(fm):
    """The content as bytes (a copy)."""
    n = _c.fichmem_longitud(puntero(fm))
    datos = _c.fichmem_datos(puntero(fm))
    return ctypes.string_at(datos, n) if datos and n else b""


def fichmem_destruye(fm):
    """Releases the memory file."""
    fm.libera()


def fichmem_sonIguales(a, b):
    """True when both hold the same bytes (a failed memory file equals
    none)."""
    return de_logico(_c.fichmem_sonIguales(puntero(a), puntero(b)))


def fichmem_calcula_crc32(fm):
    """The CRC-32 of the content (zlib's)."""
    return _c.fichmem_calcula_crc32(puntero(fm))


def fichmem_fallido(fm):
    """True for a failed memory file (what a writer gives back when its
    record failed)."""
    return de_logico(_c.fichmem_fallido(puntero(fm)))


def _sock(sock):
    return sock if isinstance(sock, int) else sock.fileno()


def fichsock_graba_a_socket(fm, sock):
    """Sends the memory file as one frame over the connected stream socket
    sock (a socket.socket or its descriptor); True when all was sent.  A
    failed memory file is not sent (False)."""
    return de_logico(_c.fichsock_graba_a_socket(puntero(fm), _sock(sock)))


def fichsock_lee_fichmem_de_socket(sock):
    """Receives one frame: a new memory file, or None for a closed, reset or
    bad stream (not reported).  Raises Error where the library reports and
    gives NULL (memory ran out, the receive limit ran out)."""
    resultado = llama("fichsock_lee_fichmem_de_socket", _c.fichsock_lee_fichmem_de_socket,
                      _sock(sock))
    return FicheroMemoria(resultado) if resultado else None
