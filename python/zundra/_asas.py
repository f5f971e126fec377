"""The handles the libraries hand out (writers, lists, point arrays,
memory files), as Python objects that own them.

A handle is released by its own function (ctxt_cierra, arr_DestruyeCADENA,
arr_DestruyePunto2D, fichmem_destruye), by leaving a with block, or, as a
last resort, when the object is collected.  A released handle holds NULL,
which every C function reports rather than uses.
"""

import ctypes


class Asa:
    """An owned C handle; _libera(direccion_de_puntero) releases it."""

    _libera = None

    def __init__(self, puntero):
        self._p = ctypes.c_void_p(puntero)

    @property
    def puntero(self):
        """The C pointer, an int (None once released)."""
        return self._p.value

    def libera(self):
        """Releases the handle now (nothing once released); the release
        function's result."""
        if self._p.value is None:
            return None
        return type(self)._libera(ctypes.byref(self._p))

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.libera()
        return False

    def __del__(self):
        try:
            self.libera()
        except Exception:  # the interpreter may be shutting down
            pass


def puntero(asa):
    """The C pointer of a handle, None (NULL) for None."""
    return None if asa is None else asa._p
