"""Loading the thirteen libraries by path.

The folder is, in order: the environment variable ZUNDRA_LIB_DIR, the folder
recorded at installation (_instalacion.DIR_BIBLIOTECAS, when that module
exists and the folder holds the libraries), else the system's own search
(the linker's cache on Linux, the DLL search order on Windows).

Linux: each library is loaded by its full path, libzundra.so.1 and so on;
the libraries' RUNPATH of $ORIGIN makes each find the siblings it needs
beside itself, so no LD_LIBRARY_PATH is needed.

Windows (untried: written, not run): the thirteen DLLs must stay together
in one folder; the folder is added to the DLL search path with
os.add_dll_directory (zundra.dll binds its siblings on first use, from its
own folder) and each DLL is loaded by its full path.
"""

import ctypes
import os
import sys

# The libraries, by the name of their header (siblings/<name>.h).
NOMBRES = ("qbassert", "ambix", "quibstr", "wideox", "anchox", "quibdir", "tablix", "quibtxt",
           "verbix", "quibio", "fundix", "fundix2", "zundra")

ES_WINDOWS = sys.platform == "win32"


def _carpeta():
    carpeta = os.environ.get("ZUNDRA_LIB_DIR")
    if carpeta:
        return carpeta
    try:
        from . import _instalacion
    except ImportError:
        return None
    # A package moved away from its libraries (or one architecture's
    # folder on another) falls back to the system's search.
    if not os.path.exists(os.path.join(_instalacion.DIR_BIBLIOTECAS, _fichero("zundra"))):
        return None
    return _instalacion.DIR_BIBLIOTECAS


def _fichero(nombre):
    if ES_WINDOWS:
        return nombre + ".dll"
    return "lib" + nombre + ".so.1"


def carga():
    """A dict from library name to its ctypes.CDLL, all thirteen loaded."""
    carpeta = _carpeta()
    if ES_WINDOWS and carpeta:
        # Kept alive for the life of the process: the siblings bind late.
        carga.directorio_dll = os.add_dll_directory(os.path.abspath(carpeta))
    bibliotecas = {}
    for nombre in NOMBRES:
        fichero = _fichero(nombre)
        ruta = os.path.join(os.path.abspath(carpeta), fichero) if carpeta else fichero
        try:
            bibliotecas[nombre] = ctypes.CDLL(ruta)
        except OSError as e:
            raise ImportError("zundra: cannot load %s (set ZUNDRA_LIB_DIR to the folder of the "
                              "libraries): %s" % (ruta, e)) from e
    return bibliotecas


def libc_free():
    """The C runtime's free, for the blocks the record readers allocate with
    malloc: the C library on Linux, msvcrt.dll (the runtime mingw-w64's DLLs
    import malloc from) on Windows."""
    if ES_WINDOWS:
        libc = ctypes.CDLL("msvcrt")
    else:
        libc = ctypes.CDLL(None)
    free = libc.free
    free.argtypes = [ctypes.c_void_p]
    free.restype = None
    return free
