"""The ctypes types of the public typedefs and the conversions between them
and Python values.  Every rule about text, booleans and owned results is
written here once.

  qb_logico   ctypes.c_int16 (1 is true; any other value is false)
  qb_wchar    ctypes.c_uint16 (UTF-16 code unit; never ctypes.c_wchar, which
              is 32 bits wide on Linux)
  char *      narrow text: UTF-8 on Linux, the ANSI code page on Windows
  owned char * results are taken as c_void_p, copied into a str, then
              released with quibstr_destruye (c_char_p would copy the text
              and lose the pointer, leaking the string)
"""

import ctypes
import os

from . import _carga

qb_logico = ctypes.c_int16
qb_wchar = ctypes.c_uint16
p_wchar = ctypes.POINTER(qb_wchar)

CIERTO = 1
FALSO = 0

# Narrow text: the bytes of the system's encoding.  On Linux a byte that
# is not UTF-8 comes back as a lone surrogate and goes out as the same byte
# (as os.fsdecode / os.fsencode do), so any text round-trips.
if _carga.ES_WINDOWS:
    CODIFICACION, ERRORES = "mbcs", "strict"
else:
    CODIFICACION, ERRORES = "utf-8", "surrogateescape"


def a_logico(valor):
    """A Python truth value as qb_logico: CIERTO or FALSO."""
    return CIERTO if valor else FALSO


def de_logico(valor):
    """A qb_logico as bool: True only for CIERTO (1), as the C side counts it."""
    return valor == CIERTO


def a_estrecho(texto):
    """str (or bytes, or a path) as the bytes of a narrow C text; None stays
    None (NULL)."""
    if texto is None:
        return None
    if isinstance(texto, os.PathLike):
        texto = os.fspath(texto)
    if isinstance(texto, bytes):
        return texto
    return texto.encode(CODIFICACION, ERRORES)


def de_estrecho(datos):
    """The bytes of a narrow C text as str."""
    return datos.decode(CODIFICACION, ERRORES)


def lee_estrecho(puntero):
    """The NUL-terminated narrow text at an address as str; None for NULL."""
    if not puntero:
        return None
    return de_estrecho(ctypes.string_at(puntero))


def a_ancho(texto):
    """str as a new NUL-terminated array of UTF-16 units; None stays None.
    The array must be kept alive by the caller while C uses it."""
    if texto is None:
        return None
    if isinstance(texto, os.PathLike):
        texto = os.fspath(texto)
    datos = texto.encode("utf-16-le", "surrogatepass")
    n = len(datos) // 2
    unidades = (qb_wchar * (n + 1))()
    ctypes.memmove(unidades, datos, len(datos))
    return unidades


def lee_ancho(puntero, n=None):
    """The NUL-terminated UTF-16 text at an address as str (n units when
    given); None for NULL.  A lone surrogate stays in the str as it is."""
    if not puntero:
        return None
    direccion = ctypes.cast(puntero, ctypes.c_void_p).value
    if n is None:
        n = 0
        while qb_wchar.from_address(direccion + 2 * n).value != 0:
            n += 1
    return ctypes.string_at(direccion, 2 * n).decode("utf-16-le", "surrogatepass")


def enlaza(biblioteca, nombre, restype, argtypes):
    """The C function nombre of biblioteca with its ctypes signature."""
    funcion = getattr(biblioteca, nombre)
    funcion.restype = restype
    funcion.argtypes = argtypes
    return funcion
