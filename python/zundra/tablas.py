"""String lists (ArrCADENA) and arrays of 2D points (ArrPunto2D), from
tablix.h."""

import ctypes

from . import _c
from ._asas import Asa, puntero
from ._tipos import a_estrecho, lee_estrecho
from .informes import llama


class ListaCadenas(Asa):
    """An ArrCADENA *: an ordered list of narrow strings (copies)."""

    _libera = staticmethod(_c.arr_DestruyeCADENA)

    def __len__(self):
        return _c.arr_NumElemsCADENA(self._p)

    def __getitem__(self, i):
        if not 0 <= i < len(self):
            raise IndexError(i)
        return lee_estrecho(_c.arr_GetCADENA(self._p, i))

    def __iter__(self):
        return (self[i] for i in range(len(self)))


class Puntos2D(Asa):
    """An ArrPunto2D *: an ordered array of points of two doubles."""

    _libera = staticmethod(_c.arr_DestruyePunto2D)

    def __len__(self):
        return _c.arr_NumElemsPunto2D(self._p)

    def __getitem__(self, i):
        if not 0 <= i < len(self):
            raise IndexError(i)
        return arr_GetPunto2D(self, i)

    def __iter__(self):
        return (self[i] for i in range(len(self)))


def arr_CreaCADENA(reserva=0):
    """A new empty list.  Raises Error when memory runs out (reported)."""
    return ListaCadenas(llama("arr_CreaCADENA", _c.arr_CreaCADENA, reserva))


def arr_AppendCADENA(lista, texto):
    """Appends a copy of texto."""
    _c.arr_AppendCADENA(puntero(lista), a_estrecho(texto))


def arr_DestruyeCADENA(lista):
    """Releases the list and its strings."""
    lista.libera()


def arr_CreaPunto2D(reserva=0):
    """A new empty point array.  Raises Error when memory runs out
    (reported)."""
    return Puntos2D(llama("arr_CreaPunto2D", _c.arr_CreaPunto2D, reserva))


def arr_AppendPunto2D(array, x, y):
    """Appends the point (x, y)."""
    _c.arr_AppendPunto2D(puntero(array), x, y)


def arr_NumElemsPunto2D(array):
    """The number of points."""
    return _c.arr_NumElemsPunto2D(puntero(array))


def arr_GetPunto2D(array, indice):
    """The point at indice as (x, y); an index out of range is reported and
    gives (0.0, 0.0)."""
    x, y = ctypes.c_double(), ctypes.c_double()
    _c.arr_GetPunto2D(puntero(array), indice, ctypes.byref(x), ctypes.byref(y))
    return x.value, y.value


def arr_DestruyePunto2D(array):
    """Releases the point array."""
    array.libera()
