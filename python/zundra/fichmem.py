"""Files (lc_fichero) and memory files (fichmem) of quibio.h, and the
socket frames that carry memory files (fundix.h)."""

import ctypes

from . import _c
from ._asas import Asa, puntero
from ._tipos import a_ancho, a_estrecho, de_logico
from .informes import llama


class Fichero(Asa):
    """An lc_fichero *: a file opened by quibio (read whole, or written to
    a temporary that replaces its target when closed)."""

    def libera(self):
        """Closes the file (lc_fclose); its result, None once closed."""
        if self._p.value is None:
            return None
        resultado = _c.lc_fclose(self._p)
        self._p = ctypes.c_void_p()
        return resultado


def f_lc_fopen_u(nombre, modo, ubicacion="zundra (python)", linea=0):
    """Opens the file nombre (a Windows path: "\\" separates folders on
    Linux too) in modo, exactly "rb", "rt", "w+b" or "w+t"; both are passed
    as wide text.  Raises Error (reported with ubicacion and linea, and the
    system's reason) when it cannot be opened."""
    nombre_u, modo_u = a_ancho(nombre), a_ancho(modo)
    return Fichero(llama("f_lc_fopen_u", _c.f_lc_fopen_u, nombre_u, modo_u, a_estrecho(ubicacion),
                         linea))


def lc_fread(fichero, num):
    """Up to num bytes read from the file, as bytes (fewer only at the end
    or on an error)."""
    bloque = ctypes.create_string_buffer(num)
    n = _c.lc_fread(puntero(fichero), bloque, num)
    return bloque.raw[:n]


def lc_fwrite(fichero, datos):
    """Writes datos (bytes); True when all were taken."""
    datos = bytes(datos)
    return de_logico(_c.lc_fwrite(puntero(fichero), datos, len(datos)))


def lc_hay_error(fichero):
    """True once a read or write on the file failed."""
    return de_logico(_c.lc_hay_error(puntero(fichero)))


def lc_fclose(fichero):
    """Closes the file; True on success (for a write: the target was
    replaced; for a read: no read failed)."""
    if fichero.puntero is None:  # already closed: the library reports it
        return de_logico(_c.lc_fclose(None))
    return de_logico(fichero.libera())


def lc_fclose_al_final(fichero):
    """Closes the file, checking that everything in it was consumed (what
    was not is reported once); True on success."""
    if fichero.puntero is None:
        return de_logico(_c.lc_fclose_al_final(None))
    resultado = _c.lc_fclose_al_final(fichero._p)
    fichero._p = ctypes.c_void_p()
    return de_logico(resultado)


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
