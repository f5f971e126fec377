"""Reports (error_interno) routed to Python, and failures as exceptions.

On import the package installs one C handler (qbassert_instala_manejador)
for the whole process.  Each report is kept for the call that made it
(per thread) and handed to the Python handler in force:

- by default, one line on sys.stderr, the line the library's own handler
  writes: "error_interno: <expression> [<location>, line <n>]", then
  " in: " and the open report contexts when there are any;
- instala_manejador(f): f(expresion, ubicacion, linea) is called instead
  (strs and an int, on the thread that reports);
- usa_logging(logger): each report is logged at ERROR level.

Where a C call reports and returns NULL, the Python function raises Error
with the reports of that call; a NULL without a report (a closed socket,
say) is None.  Every function's docstring tells which case is which.

The handler stays installed until the interpreter exits, when the
library's default handler is put back.
"""

import atexit
import collections
import logging
import sys
import threading
import traceback

from . import _c
from ._tipos import a_estrecho, de_estrecho

Informe = collections.namedtuple("Informe", "expresion ubicacion linea")


class Error(Exception):
    """A call that failed: informes holds the reports it made (Informe
    tuples: expresion, ubicacion, linea), in order."""

    def __init__(self, funcion, informes):
        self.funcion = funcion
        self.informes = list(informes)
        detalle = "; ".join("%s [%s, line %d]" % tuple(i) for i in self.informes)
        super().__init__("%s failed: %s" % (funcion, detalle or "no report"))


def manejador_stderr(expresion, ubicacion, linea):
    """The default handler: the line the library's own handler writes."""
    contextos = _c.toma_cadena(_c.ambix_describe_contextos())
    sys.stderr.write("error_interno: %s [%s, line %d]%s\n" %
                     (expresion, ubicacion, linea, " in: " + contextos if contextos else ""))
    sys.stderr.flush()


def manejador_logging(logger=None):
    """A handler that logs each report at ERROR level on logger (by default
    the logger "zundra"), with the open report contexts."""
    logger = logger or logging.getLogger("zundra")

    def manejador(expresion, ubicacion, linea):
        contextos = _c.toma_cadena(_c.ambix_describe_contextos())
        logger.error("%s [%s, line %d]%s", expresion, ubicacion, linea,
                     " in: " + contextos if contextos else "")

    return manejador


_manejador = manejador_stderr
_hilo = threading.local()


def instala_manejador(manejador):
    """Sends every later report to manejador(expresion, ubicacion, linea);
    None puts back the default (a line on sys.stderr).  Returns the handler
    that was in force.  Process-wide, as in C; it may be called on any
    thread.  An exception raised by the handler is printed and dropped."""
    global _manejador
    anterior = _manejador
    _manejador = manejador if manejador is not None else manejador_stderr
    return anterior


def usa_logging(logger=None):
    """Routes reports to logging (see manejador_logging); returns the
    handler that was in force."""
    return instala_manejador(manejador_logging(logger))


def _recibe(expresion, ubicacion, linea):
    informe = Informe(de_estrecho(expresion), de_estrecho(ubicacion), linea)
    pila = getattr(_hilo, "pila", None)
    if pila:
        pila[-1].append(informe)
    try:
        _manejador(*informe)
    except BaseException:  # never into C
        traceback.print_exc()


_trampolin = _c.MANEJADOR(_recibe)  # kept alive while installed
_c.qbassert_instala_manejador(_trampolin)


@atexit.register
def _restaura():
    _c.qbassert_instala_manejador(_c.MANEJADOR())


class recoge:
    """with recoge() as informes: the reports made on this thread inside
    the block are appended to the list informes (nested blocks each see
    their own)."""

    def __enter__(self):
        pila = getattr(_hilo, "pila", None)
        if pila is None:
            pila = _hilo.pila = []
        self.informes = []
        pila.append(self.informes)
        return self.informes

    def __exit__(self, *_):
        pila = _hilo.pila
        pila.pop()
        if pila:
            pila[-1].extend(self.informes)
        return False


def llama(nombre, funcion, *argumentos):
    """Calls a C function that returns a pointer: the pointer (an int), or,
    for NULL, Error with the reports of the call, or None when it made
    none."""
    with recoge() as informes:
        resultado = funcion(*argumentos)
    if not resultado and informes:
        raise Error(nombre, informes)
    return resultado


def error_interno(expresion, ubicacion, linea):
    """Reports a failed check as the library does (error_interno): counted,
    and handed to the handler in force."""
    _c.error_interno(a_estrecho(expresion), a_estrecho(ubicacion), linea)


def num_errores():
    """Reports made in the process so far, whoever handled them
    (qbassert_num_errores)."""
    return _c.qbassert_num_errores()
