"""Records through Python callbacks (the fistruct_ exports of zundra.h and
the field kinds of fundix.h).

A write callback graba(registro, r) registers the fields of its record on
r; a read callback lee(r) registers the same fields and returns the new
record (any Python object; None for none).  The methods of r are the
field kinds, and each serves both directions: it is given the field's
value, and returns the value the field holds afterwards, the one given
when writing, the one read when reading.  So one function can do both:

    def campos(e, r):
        e.version = r.uint32("version", e.version)
        e.nombre = r.cadena("nombre", e.nombre)

    def lee(r):
        e = Estado()
        campos(e, r)
        return e

    fistruct_nousar_graba(e, "e.bin", campos)
    e2 = fistruct_nousar_lee("e.bin", True, lee)

Fields are read in the order they were written, under the same names.  A
context in error (bad input, reported once) reads zeros, "" or None;
r.en_error() tells.  An exception raised in a callback marks the context failed (so a
file being written keeps its old content), and is raised again by the
function that called back, after the C call has returned.  The ctypes
callbacks live for the length of the call; nothing keeps them after it.

The records handed to C travel as small integer tokens: C only hands them
back to the callbacks, it never reads them.
"""

import collections
import ctypes
import itertools
import struct
from ctypes import c_double, c_int8, c_int16, c_int32, c_int64, c_uint8, c_uint16, c_uint32
from ctypes import c_uint64, c_void_p

from . import _c
from ._asas import puntero
from ._tipos import a_ancho, a_estrecho, a_logico, de_estrecho, de_logico, lee_ancho, qb_logico
from .fichmem import FicheroMemoria, _sock
from .informes import llama


class Registro:
    """A registration context (quibsave *) during one callback.

    The field methods (int8 ... uint64, double, logico, cadena, cadena_u,
    bytes, array_double, array_int32) each take the field's name (1 to 255
    ASCII letters, digits, "_", "." and "-") and its value, and return the
    value the field holds afterwards: the one given when writing, the one
    read when reading (the value given is then ignored).  Integers are
    taken modulo their width as ctypes takes them.  A Registro kept past its
    callback holds no context: its calls are reported and do nothing."""

    def __init__(self, contexto):
        self._c = contexto
        self._lectura = de_logico(_c.quibsave_es_lectura(contexto))

    def _cierra(self):
        self._c = None

    def es_lectura(self):
        """True for a reading context, False for a writing one."""
        return self._lectura

    def en_error(self):
        """True once the context met an error."""
        return de_logico(_c.quibsave_en_error(self._c))

    def marca_error(self, motivo):
        """Marks the context failed, reported with motivo unless it already
        was (a callback that cannot complete its record)."""
        _c.quibsave_marca_error(self._c, a_estrecho(motivo))

    def _numero(self, funcion, tipo, nombre, valor):
        celda = tipo(0 if self._lectura else valor)
        funcion(self._c, a_estrecho(nombre), ctypes.byref(celda))
        return celda.value

    def int8(self, nombre, valor=0):
        return self._numero(_c.quibsave_int8, c_int8, nombre, valor)

    def int16(self, nombre, valor=0):
        return self._numero(_c.quibsave_int16, c_int16, nombre, valor)

    def int32(self, nombre, valor=0):
        return self._numero(_c.quibsave_int32, c_int32, nombre, valor)

    def int64(self, nombre, valor=0):
        return self._numero(_c.quibsave_int64, c_int64, nombre, valor)

    def uint8(self, nombre, valor=0):
        return self._numero(_c.quibsave_uint8, c_uint8, nombre, valor)

    def uint16(self, nombre, valor=0):
        return self._numero(_c.quibsave_uint16, c_uint16, nombre, valor)

    def uint32(self, nombre, valor=0):
        return self._numero(_c.quibsave_uint32, c_uint32, nombre, valor)

    def uint64(self, nombre, valor=0):
        return self._numero(_c.quibsave_uint64, c_uint64, nombre, valor)

    def double(self, nombre, valor=0.0):
        """Exact round trip, NaN and infinities included."""
        return self._numero(_c.quibsave_double, c_double, nombre, valor)

    def logico(self, nombre, valor=False):
        """A 16-bit boolean: written as CIERTO (1) or FALSO (0) from a Python
        truth value; read as True only for 1 (a stored 2 reads False)."""
        return de_logico(self._numero(_c.quibsave_logico, qb_logico, nombre, a_logico(valor)))

    def cadena(self, nombre, valor=None):
        """A narrow string, or None (NULL)."""
        buffer = None if self._lectura or valor is None else ctypes.create_string_buffer(
            a_estrecho(valor))
        celda = c_void_p(ctypes.addressof(buffer) if buffer is not None else None)
        _c.quibsave_cadena(self._c, a_estrecho(nombre), ctypes.byref(celda))
        if self._lectura:
            return _c.toma_cadena(celda.value)
        return valor

    def cadena_u(self, nombre, valor=None):
        """A wide string (UTF-16), or None (NULL)."""
        unidades = None if self._lectura else a_ancho(valor)
        celda = c_void_p(ctypes.addressof(unidades) if unidades is not None else None)
        _c.quibsave_cadena_u(self._c, a_estrecho(nombre), ctypes.byref(celda))
        if self._lectura:
            return _c.toma_cadena_u(celda.value)
        return valor

    def bytes(self, nombre, valor=b""):
        """A byte block (bytes; an empty block reads as b"")."""
        valor = bytes(valor)
        buffer = None if self._lectura else ctypes.create_string_buffer(valor, len(valor) or 1)
        celda = c_void_p(ctypes.addressof(buffer) if valor and buffer is not None else None)
        longitud = c_uint32(0 if self._lectura else len(valor))
        _c.quibsave_bytes(self._c, a_estrecho(nombre), ctypes.byref(celda),
                          ctypes.byref(longitud))
        if not self._lectura:
            return valor
        return _toma_bloque(celda.value, longitud.value)

    def secuencia(self, nombre, num=0):
        """Opens a counted sequence of num elements (read: the count read);
        the caller registers that many elements, each of at least one
        field, then calls fin_secuencia."""
        celda = c_uint32(0 if self._lectura else num)
        _c.quibsave_secuencia(self._c, a_estrecho(nombre), ctypes.byref(celda))
        return celda.value

    def fin_secuencia(self):
        """Closes the sequence opened last."""
        _c.quibsave_fin_secuencia(self._c)

    def _array(self, funcion, tipo, nombre, valores):
        valores = list(valores)
        bloque = None if self._lectura or not valores else (tipo * len(valores))(*valores)
        celda = c_void_p(ctypes.addressof(bloque) if bloque is not None else None)
        num = c_uint32(0 if self._lectura else len(valores))
        funcion(self._c, a_estrecho(nombre), ctypes.byref(celda), ctypes.byref(num))
        if not self._lectura:
            return valores
        if not celda.value:
            return []
        leidos = list((tipo * num.value).from_address(celda.value))
        _c.free(celda.value)
        return leidos

    def array_double(self, nombre, valores=()):
        """A list of doubles in one field."""
        return self._array(_c.quibsave_array_double, c_double, nombre, valores)

    def array_int32(self, nombre, valores=()):
        """A list of 32-bit integers in one field."""
        return self._array(_c.quibsave_array_int32, c_int32, nombre, valores)

    def recorre(self, visitante):
        """Walks the fields left in this reading context without the
        record's calls (quibsave_recorre): visitante(campo) is called for
        each field, a Campo, and returns a truth value, false to stop the
        walk (the context is then in error, not reported).  True when the
        walk reached its end without error.  An exception raised by
        visitante stops the walk and is raised again here."""
        fallo = []

        def trampolin(campo, _extra):
            try:
                return a_logico(visitante(_campo(campo.contents)))
            except BaseException as e:
                fallo.append(e)
                return 0

        resultado = _c.quibsave_recorre(self._c, _c.VISITANTE(trampolin), None)
        if fallo:
            raise fallo[0]
        return de_logico(resultado)


# The kinds a visitor is given (fundix.h), by number.
TIPOS = ("sin_tipo", "int8", "int16", "int32", "int64", "uint8", "uint16", "uint32", "uint64",
         "logico", "double", "cadena", "cadena_u", "bytes", "secuencia", "fin_secuencia",
         "array_double", "array_int32")

Campo = collections.namedtuple("Campo", "tipo profundidad posicion num nombre valor")
Campo.__doc__ = """One field of a walk: tipo its kind's name (TIPOS: "int32",
"secuencia", "fin_secuencia", "sin_tipo" for a field of editable text,
whose kind only the call that reads it gives); profundidad the sequences
around it; posicion its byte (binary) or line (text); num as in C (units of
a string, bytes of a block, elements of an array, a sequence's count);
nombre; valor the value in Python terms (int, bool, float, str or None,
bytes, list; a sequence's count; a text field's value as written)."""

_BITS_CON_SIGNO = {"int8", "int16", "int32", "int64"}


def _campo(c):
    tipo = TIPOS[c.tipo] if c.tipo < len(TIPOS) else str(c.tipo)
    if tipo in _BITS_CON_SIGNO:
        valor = c.bits - (1 << 64) if c.bits >> 63 else c.bits
    elif tipo in ("uint8", "uint16", "uint32", "uint64"):
        valor = c.bits
    elif tipo == "logico":
        valor = de_logico(c.bits - (1 << 64) if c.bits >> 63 else c.bits)
    elif tipo == "double":
        valor = struct.unpack("<d", struct.pack("<Q", c.bits))[0]
    elif tipo == "cadena":
        valor = None if not c.datos else de_estrecho(ctypes.string_at(c.datos, c.num))
    elif tipo == "cadena_u":
        valor = lee_ancho(c.datos, c.num)
    elif tipo == "bytes":
        valor = ctypes.string_at(c.datos, c.num) if c.datos else b""
    elif tipo == "array_double":
        valor = list((c_double * c.num).from_address(c.datos)) if c.datos else []
    elif tipo == "array_int32":
        valor = list((c_int32 * c.num).from_address(c.datos)) if c.datos else []
    elif tipo == "sin_tipo":
        valor = de_estrecho(ctypes.string_at(c.datos)) if c.datos else ""
    else:  # a sequence's two events
        valor = c.num
    return Campo(tipo, c.profundidad, c.posicion, c.num, de_estrecho(c.nombre), valor)


class Contexto(Registro):
    """A registration context opened by the caller (quibsave_registra_bin,
    quibsave_fichmem_texto_para_escritura and the rest below), used with
    the same field methods, and ended by its own closing function.  It keeps
    the file or memory file it works on alive while it is open; one dropped
    unclosed is closed with its plain closing."""

    def __init__(self, puntero, cierre, fuente=None):
        super().__init__(puntero)
        self._cierre = cierre
        self._fuente = fuente

    def _termina(self, cierre):
        celda = c_void_p(self._c)
        self._c = None
        self._fuente = None
        return cierre(ctypes.byref(celda))

    def __del__(self):
        if getattr(self, "_c", None) is not None:
            try:
                resultado = self._termina(self._cierre)
                if self._cierre is _c.quibsave_cierra_fichmem_para_escritura:
                    FicheroMemoria(resultado).libera()
            except Exception:  # the interpreter may be shutting down
                pass


def _contexto(nombre, cierre, fuente, *argumentos):
    return Contexto(llama(nombre, getattr(_c, nombre), *argumentos), cierre, fuente)


def _termina(contexto, cierre):
    if contexto._c is None:  # already closed: the library reports it
        return cierre(ctypes.byref(c_void_p()))
    return contexto._termina(cierre)


def quibsave_registra_bin(fichero):
    """A context over the open file (a Fichero from f_lc_fopen_u) in the
    binary encoding, in the file's direction; ended by quibsave_libera.
    Raises Error for a closed file (reported)."""
    return _contexto("quibsave_registra_bin", _c.quibsave_libera, fichero, puntero(fichero))


def quibsave_registra_texto_editable(fichero):
    """As quibsave_registra_bin, in the editable-text encoding (a reading
    context reads the whole file here)."""
    return _contexto("quibsave_registra_texto_editable", _c.quibsave_libera, fichero,
                     puntero(fichero))


def quibsave_libera(contexto):
    """Ends a file context (a writing one writes its record to the file);
    True when the record moved without error."""
    return de_logico(_termina(contexto, _c.quibsave_libera))


def quibsave_fichmem_para_lectura(fm):
    """A reading context over the binary record in the memory file fm."""
    return _contexto("quibsave_fichmem_para_lectura", _c.quibsave_cierra_fichmem_para_lectura,
                     fm, puntero(fm))


def quibsave_fichmem_texto_para_lectura(fm):
    """A reading context over the editable text in the memory file fm."""
    return _contexto("quibsave_fichmem_texto_para_lectura",
                     _c.quibsave_cierra_fichmem_para_lectura, fm, puntero(fm))


def quibsave_cierra_fichmem_para_lectura(contexto):
    """Ends a reading context over a memory file; True when no error
    occurred."""
    return de_logico(_termina(contexto, _c.quibsave_cierra_fichmem_para_lectura))


def quibsave_cierra_fichmem_para_lectura_al_final(contexto):
    """As quibsave_cierra_fichmem_para_lectura, and also False (reported)
    when the memory file holds more than was read."""
    return de_logico(_termina(contexto, _c.quibsave_cierra_fichmem_para_lectura_al_final))


def quibsave_fichmem_para_escritura():
    """A writing context into a new memory file, binary encoding; ended by
    quibsave_cierra_fichmem_para_escritura."""
    return _contexto("quibsave_fichmem_para_escritura",
                     _c.quibsave_cierra_fichmem_para_escritura, None)


def quibsave_fichmem_texto_para_escritura():
    """A writing context into a new memory file, editable-text encoding."""
    return _contexto("quibsave_fichmem_texto_para_escritura",
                     _c.quibsave_cierra_fichmem_para_escritura, None)


def quibsave_cierra_fichmem_para_escritura(contexto):
    """Ends a writing context: the memory file holding the record (a
    FicheroMemoria; after an error, a failed one, never None)."""
    return FicheroMemoria(_termina(contexto, _c.quibsave_cierra_fichmem_para_escritura))


def _toma_bloque(direccion, longitud):
    if not direccion:
        return b""
    datos = ctypes.string_at(direccion, longitud)
    _c.free(direccion)
    return datos


# Records handed to C, by token, while a call runs.
_registros = {}
_fichas = itertools.count(1)


class _Llamada:
    """The callbacks of one C call: the tokens it handed out, the exception
    a callback raised."""

    def __init__(self):
        self.fichas = []
        self.excepcion = None

    def ficha(self, objeto):
        ficha = next(_fichas)
        _registros[ficha] = objeto
        self.fichas.append(ficha)
        return ficha

    def _falla(self, contexto, excepcion):
        if self.excepcion is None:
            self.excepcion = excepcion
        _c.quibsave_marca_error(contexto, a_estrecho(
            "excepcion de Python: %s: %s" % (type(excepcion).__name__, excepcion)))

    def func_lee(self, lee):
        def trampolin(contexto):
            r = Registro(contexto)
            try:
                objeto = lee(r)
            except BaseException as e:
                self._falla(contexto, e)
                return None
            finally:
                r._cierra()
            return None if objeto is None else self.ficha(objeto)

        return _c.FUNC_LEE(trampolin)

    def func_graba(self, graba):
        def trampolin(estructura, contexto):
            r = Registro(contexto)
            try:
                graba(_registros[estructura], r)
            except BaseException as e:
                self._falla(contexto, e)
            finally:
                r._cierra()

        return _c.FUNC_GRABA(trampolin)

    def func_graba_con_extra(self, graba):
        def trampolin(estructura, extra, contexto):
            r = Registro(contexto)
            try:
                graba(_registros[estructura], _registros[extra], r)
            except BaseException as e:
                self._falla(contexto, e)
            finally:
                r._cierra()

        return _c.FUNC_GRABA_CON_EXTRA(trampolin)

    def __enter__(self):
        return self

    def __exit__(self, tipo, *_):
        resultados = [_registros.pop(f) for f in self.fichas]
        self.resultados = resultados
        if self.excepcion is not None:  # the callback's, over the call's own failure
            raise self.excepcion
        return False


def _lectura(nombre_c, funcion, lee, *argumentos):
    """Calls a reader with the read callback lee: the record it returned."""
    with _Llamada() as llamada:
        callback = llamada.func_lee(lee)
        resultado = llama(nombre_c, funcion, *argumentos, callback)
        objeto = _registros.get(resultado) if resultado else None
    return objeto


def _escritura(funcion, objeto, graba, *argumentos):
    """Calls a writer with the record objeto and the write callback graba;
    the C result."""
    with _Llamada() as llamada:
        callback = llamada.func_graba(graba)
        return funcion(llamada.ficha(objeto), *argumentos, callback)


# ---- files ----------------------------------------------------------------

def fistruct_nousar_lee(nombre_fichero, cerrar_al_final, lee):
    """The record lee returns after reading the binary record of the file
    nombre_fichero (narrow name).  cerrar_al_final: the file must hold this
    one record (bytes left unread are reported).  Raises Error when the
    file is missing or damaged and lee returned None (reported, with the
    field and byte); None when lee returned None without a report."""
    return _lectura("fistruct_nousar_lee", _c.fistruct_nousar_lee, lee,
                    a_estrecho(nombre_fichero), a_logico(cerrar_al_final))


def fistruct_nousar_lee_u(nombre_fichero, cerrar_al_final, lee):
    """As fistruct_nousar_lee, the name given as wide text."""
    return _lectura("fistruct_nousar_lee_u", _c.fistruct_nousar_lee_u, lee,
                    a_ancho(nombre_fichero), a_logico(cerrar_al_final))


def fistruct_nousar_lee_texto_editable(nombre_fichero, lee):
    """As fistruct_nousar_lee over an editable-text file, which must hold
    one record (a report gives the line)."""
    return _lectura("fistruct_nousar_lee_texto_editable", _c.fistruct_nousar_lee_texto_editable,
                    lee, a_estrecho(nombre_fichero))


def fistruct_u_nousar_lee_texto_editable(nombre_fichero, lee):
    """As fistruct_nousar_lee_texto_editable, the name given as wide text."""
    return _lectura("fistruct_u_nousar_lee_texto_editable",
                    _c.fistruct_u_nousar_lee_texto_editable, lee, a_ancho(nombre_fichero))


def fistruct_nousar_graba(estructura, nombre_fichero, graba):
    """Writes the record (graba(estructura, r)) as a binary file, replacing
    the file whole.  Returns nothing: a failure is reported, and the file
    then keeps its old content."""
    _escritura(_c.fistruct_nousar_graba, estructura, graba, a_estrecho(nombre_fichero))


def fistruct_nousar_graba_u(estructura, nombre_fichero, graba):
    """As fistruct_nousar_graba, the name given as wide text."""
    _escritura(_c.fistruct_nousar_graba_u, estructura, graba, a_ancho(nombre_fichero))


def fistruct_nousar_graba_texto_editable(estructura, nombre_fichero, graba):
    """As fistruct_nousar_graba, in the editable-text encoding."""
    _escritura(_c.fistruct_nousar_graba_texto_editable, estructura, graba,
               a_estrecho(nombre_fichero))


def fistruct_u_nousar_graba_texto_editable(estructura, nombre_fichero, graba):
    """As fistruct_nousar_graba_texto_editable, the name given as wide text."""
    _escritura(_c.fistruct_u_nousar_graba_texto_editable, estructura, graba,
               a_ancho(nombre_fichero))


# ---- memory files and sockets -------------------------------------------------

def fistruct_nousar_lee_fichmem(fm, lee):
    """The record lee returns after reading the binary record held by the
    memory file fm, which must hold exactly that record.  Raises Error when
    fm is damaged or failed and lee returned None (reported)."""
    return _lectura("fistruct_nousar_lee_fichmem", _c.fistruct_nousar_lee_fichmem, lee,
                    puntero(fm))


def fistruct_nousar_lee_de_socket(sock, lee):
    """Receives one frame from the connected stream socket sock (a
    socket.socket or its descriptor) and reads the record in it.  None when
    the peer closed (or the stream was bad: not reported); raises Error
    when the frame's record is damaged and lee returned None (reported)."""
    return _lectura("fistruct_nousar_lee_de_socket", _c.fistruct_nousar_lee_de_socket, lee,
                    _sock(sock))


def fistruct_nousar_graba_fichmem(estructura, graba):
    """The record's binary encoding in a new memory file (a FicheroMemoria,
    released by its owner).  After an error (reported) it is a failed
    memory file, never None."""
    return FicheroMemoria(_escritura(_c.fistruct_nousar_graba_fichmem, estructura, graba))


def fistruct_nousar_graba_en_socket(estructura, sock, graba):
    """Sends the record's binary encoding as one frame over sock.  Returns
    nothing: a failure to encode is reported; a peer that is gone is not."""
    _escritura(_c.fistruct_nousar_graba_en_socket, estructura, graba, _sock(sock))


# ---- comparison and checksum --------------------------------------------------

def fistruct_nousar_son_iguales(estructura1, estructura2, graba):
    """True when both records write the same bytes."""
    with _Llamada() as llamada:
        callback = llamada.func_graba(graba)
        resultado = _c.fistruct_nousar_son_iguales(llamada.ficha(estructura1),
                                                   llamada.ficha(estructura2), callback)
    return de_logico(resultado)


def fistruct_nousar_son_iguales_con_extra(estructura1, estructura2, graba, extra):
    """As fistruct_nousar_son_iguales, the callback graba(estructura, extra,
    r) given extra as well."""
    with _Llamada() as llamada:
        callback = llamada.func_graba_con_extra(graba)
        resultado = _c.fistruct_nousar_son_iguales_con_extra(
            llamada.ficha(estructura1), llamada.ficha(estructura2), callback,
            llamada.ficha(extra))
    return de_logico(resultado)


def fistruct_nousar_calcula_crc32(estructura, graba):
    """The CRC-32 of the record's binary encoding (the checksum its header
    carries)."""
    return _escritura(_c.fistruct_nousar_calcula_crc32, estructura, graba)
