"""The sibling functions a generator uses beside zundra's own (those of
the guide's generator, docs/guia.md): owned strings (quibstr), report
contexts (ambix), file names and dates (quibdir), the quoting primitives
(verbix) and the live counts.

The owned strings of C are str here: each function below makes its owned
string in the library, copies it into a str and releases it, so the
release functions (quibstr_destruye and the like) have no Python twin.
"""

import collections
import contextlib
import ctypes
import threading

from . import _c
from ._tipos import a_ancho, a_estrecho, de_logico
from .informes import llama

E = a_estrecho


def _cadena(nombre, *argumentos):
    return _c.toma_cadena(llama(nombre, getattr(_c, nombre), *argumentos))


# ---- quibstr ---------------------------------------------------------------

def cad_copia_cadena(texto):
    """texto through a new owned copy (cad_copia_cadena): a None texto is
    reported and gives ""."""
    return _cadena("cad_copia_cadena", E(texto))


def cad_concatena(cadena, texto):
    """cadena with texto appended (cad_concatena on an owned copy)."""
    p = ctypes.c_void_p(llama("cad_copia_cadena", _c.cad_copia_cadena, E(cadena)))
    _c.cad_concatena(ctypes.byref(p), E(texto))
    return _c.toma_cadena(p.value)


def cad_concatena_n(cadena, texto, num):
    """cadena with the first num bytes of texto appended (a NUL among them
    ends the text appended)."""
    p = ctypes.c_void_p(llama("cad_copia_cadena", _c.cad_copia_cadena, E(cadena)))
    _c.cad_concatena_n(ctypes.byref(p), E(texto), num)
    return _c.toma_cadena(p.value)


def cad_convertir_a_mayusculas(texto):
    """texto with ASCII letters a-z in capitals."""
    p = llama("cad_copia_cadena", _c.cad_copia_cadena, E(texto))
    _c.cad_convertir_a_mayusculas(p)
    return _c.toma_cadena(p)


def cad_longitud_cadena(texto):
    """The length of texto in bytes of the narrow encoding."""
    return _c.cad_longitud_cadena(E(texto))


def _argumento_variadico(valor):
    if isinstance(valor, (ctypes._SimpleCData, ctypes.Array, ctypes._Pointer)):
        return valor
    if isinstance(valor, float):
        return ctypes.c_double(valor)
    if isinstance(valor, bool) or isinstance(valor, int):
        return ctypes.c_int(valor)
    return ctypes.c_char_p(E(valor))


def nousar_formatea(formato, *argumentos):
    """formato formatted as C99 printf formats it: a str (or bytes) is a
    %s argument, a float a %g / %f one, an int an int (%d, %u, %x); other
    widths are given as ctypes values (ctypes.c_ulong(n) for %lu).  Raises
    Error when memory runs out (reported)."""
    f = _c.nousar_formatea
    return _c.toma_cadena(
        llama("nousar_formatea", f, E(formato), *map(_argumento_variadico, argumentos)))


# ---- ambix: report contexts --------------------------------------------------------

_abiertos = threading.local()


def qbassert_dentroDeContexto(texto):
    """Opens a report context described by texto on this thread: every
    report until the matching qbassert_fueraDeContexto(texto) names it
    after " in: "."""
    buffer = ctypes.create_string_buffer(E(texto))
    pila = _abiertos.__dict__.setdefault("pila", [])
    pila.append((texto, buffer))
    _c.qbassert_dentroDeContexto(buffer)


def qbassert_fueraDeContexto(texto):
    """Closes the innermost context opened with texto (the library matches
    the very text it was given, which is kept here)."""
    pila = _abiertos.__dict__.setdefault("pila", [])
    for i in range(len(pila) - 1, -1, -1):
        if pila[i][0] == texto:
            _c.qbassert_fueraDeContexto(pila.pop(i)[1])
            return
    _c.qbassert_fueraDeContexto(E(texto))  # not open: the library reports it


@contextlib.contextmanager
def en_contexto(texto):
    """with en_contexto("Tabla x"): the block's reports name the context."""
    qbassert_dentroDeContexto(texto)
    try:
        yield
    finally:
        qbassert_fueraDeContexto(texto)


def ambix_describe_contextos():
    """The open contexts of this thread, outermost first, joined by " > "
    ("" when none is open)."""
    return _cadena("ambix_describe_contextos")


def ambix_num_contextos():
    """The number of contexts open on this thread."""
    return _c.ambix_num_contextos()


# ---- quibdir: names and dates -----------------------------------------------------

def cdir_nombre_base_fichero(ruta):
    """The base name of the Windows path ruta ("esquinas" for
    "c:\\obras\\planos\\esquinas.h")."""
    return _cadena("cdir_nombre_base_fichero", E(ruta))


def cdir_makepath(unidad, directorio, nombre, extension):
    """A path composed from its parts (each may be None)."""
    return _cadena("cdir_makepath", E(unidad), E(directorio), E(nombre), E(extension))


def cdir_ruta_acceso_directorio_fichero(ruta):
    """The folder part of the Windows path ruta, with its separator
    ("c:\\obras\\" for "c:\\obras\\x.c"; "" when there is none)."""
    return _cadena("cdir_ruta_acceso_directorio_fichero", E(ruta))


def timefich_fecha_de_fichero(nombre):
    """The file's date (two-second ticks since 1980), 0 when it does not
    exist."""
    return _c.timefich_fecha_de_fichero(E(nombre))


def timefich_pon_fecha_de_fichero(nombre, fecha):
    """Sets the file's date; True when it was set."""
    return de_logico(_c.timefich_pon_fecha_de_fichero(E(nombre), fecha))


def timefich_redondea_fecha(fecha):
    """fecha rounded to the precision of the DOS date-time fields."""
    return _c.timefich_redondea_fecha(fecha)


# ---- verbix: the quoting primitives ---------------------------------------------

def utilagco_dame_cadena_entrecomillada(texto):
    """The narrow C string literal of texto, quoted and escaped."""
    return _cadena("utilagco_dame_cadena_entrecomillada", E(texto))


def utilagco_dame_cadena_u_entrecomillada(texto):
    """The wide C string literal L"..." of the narrow texto."""
    return _cadena("utilagco_dame_cadena_u_entrecomillada", E(texto))


def utilagco_dame_cadena_u_entrecomillada_de_ancho(texto):
    """The wide C string literal L"..." of the wide texto (passed as UTF-16,
    no code page involved)."""
    return _cadena("utilagco_dame_cadena_u_entrecomillada_de_ancho", a_ancho(texto))


# ---- wideox: narrow text read as wide --------------------------------------------

def utunicode_ANSI_a_UNICODE(texto):
    """The narrow texto as the library reads it into wide text (the ANSI
    code page on Windows; UTF-8 elsewhere, each ill-formed sequence one
    U+FFFD), as str; None for None."""
    return _c.toma_cadena_u(_c.utunicode_ANSI_a_UNICODE(E(texto)))


def utunicode_UTF8_a_UNICODE(texto):
    """The bytes of texto (bytes as they are; a str in the narrow encoding,
    as C holds it) read as UTF-8 into wide text, on every system (each
    ill-formed sequence one U+FFFD); str, None for None.  Raises Error when
    the library reports and gives NULL (no memory, a text too long)."""
    if texto is None:
        return None
    return _c.toma_cadena_u(llama("utunicode_UTF8_a_UNICODE", _c.utunicode_UTF8_a_UNICODE,
                                  E(texto)))


# ---- live counts ---------------------------------------------------------------

Vivos = collections.namedtuple("Vivos", "cadenas cadenas_u listas fichmems contextos ficheros")


def vivos():
    """The live counts of the process: owned narrow and wide strings, lists
    and point arrays, memory files, registration contexts and open files.
    All are 0 once everything handed out was released."""
    return Vivos(_c.quibstr_num_cadenas_vivas(), _c.widestr_num_cadenas_vivas(),
                 _c.arr_num_listas_vivas(), _c.fichmem_num_vivos(),
                 _c.quibsave_num_contextos_vivos(), _c.lc_num_ficheros_abiertos())
