"""zundra for Python: the 65 exports of zundra.h and the sibling functions
a generator uses beside them, over the installed libraries (ctypes, no
compiled extension).

    import zundra
    with zundra.ctxt_crea_en_memoria() as h:
        zundra.utilgen_escribe_include(h, "tablix.h")
        print(zundra.ctxt_texto_memoria(h))

Functions keep their C names; texts are str, booleans bool, handles are
objects released by with, by their release function or when collected.
Reports go to the handler of zundra.informes (a line on stderr by
default); a C call that reports and gives NULL raises zundra.Error.  The
libraries are found as zundra._carga tells (ZUNDRA_LIB_DIR first).  The
page docs/lenguajes.md tells the C types and rules behind this.
"""

from .informes import (Error, Informe, error_interno, instala_manejador, manejador_logging,
                       manejador_stderr, num_errores, recoge, usa_logging)
from .escritor import *  # noqa: F401,F403
from .tablas import *  # noqa: F401,F403
from .fichmem import *  # noqa: F401,F403
from .generacion import *  # noqa: F401,F403
from .registros import *  # noqa: F401,F403
from .hermanos import *  # noqa: F401,F403
from .escritor import Escritor
from .tablas import ListaCadenas, Puntos2D
from .fichmem import Fichero, FicheroMemoria
from .registros import Campo, Contexto, Registro, TIPOS
from .hermanos import Vivos, en_contexto, vivos

CIERTO = 1
FALSO = 0
