#!/usr/bin/env python3
"""genesquinas.py - the generator of the guide (docs/guia.md) in Python:
reads a table of named points and writes a C module that holds them,
byte for byte as examples/guia/genesquinas.c writes it.

  genesquinas.py TABLE

Writes into the current folder, under the base name of the module's path
in the table (ruta = c:\\obras\\planos\\esquinas.h gives esquinas):
  esquinas.h           the module's interface;
  esquinas.c           the title, the note, the names, and the
                       constructor of the point array;
  esquinas_propio.c    the hand-written part: a skeleton written once,
                       never overwritten;
  esquinas.estado.txt  the generator's state between runs (editable
  esquinas.estado      text, and the same record in binary).
A run that finds the table and the generated files as the last run left
them writes nothing.  Exit status 0 when nothing was reported.
"""

import sys

import zundra as z

VERSION_GENERADOR = 1
MAX_PUNTOS = 64


class Tabla:
    """The table, as read from TABLE."""

    def __init__(self):
        self.ruta = None    # the module's path in the project (Windows path)
        self.titulo = None  # raw text, of any length
        self.nota = None    # raw text of several lines
        self.nombres = []   # the points' names
        self.puntos = z.arr_CreaPunto2D(0)  # the points, in order


class Estado:
    """What one run leaves for the next."""

    def __init__(self):
        self.version = 0      # VERSION_GENERADOR of the run that wrote the module
        self.corridas = 0     # runs that wrote the module
        self.fecha_tabla = 0  # the table's date when the module was written
        self.crc_tabla = 0    # the table's checksum then
        self.modulo = None    # the module's base name


# ---- reports ----------------------------------------------------------------

informes = 0


def informe(expresion, ubicacion, linea):
    """Every report, counted, with the report contexts open on this thread."""
    global informes
    contextos = z.ambix_describe_contextos()
    sys.stderr.write("genesquinas: %s [%s, line %d]%s%s\n" %
                     (expresion, ubicacion, linea, " in: " if contextos else "", contextos))
    informes += 1


# ---- the table -----------------------------------------------------------------

def recorta(s):
    return s.lstrip(" \t").rstrip(" \t\r\n")


def con_saltos(valor):
    """valor with each \\n turned into a line break."""
    return valor.replace("\\n", "\n")


def coordenadas(valor):
    """What sscanf("%63s %lf %lf") takes: a name and two numbers, or None."""
    partes = valor.split()
    if len(partes) < 3:
        return None
    try:
        return partes[0][:63], float(partes[1]), float(partes[2])
    except ValueError:
        return None


def lee_tabla(nombre, t):
    try:
        with open(nombre, "rb") as f:
            lineas = f.readlines()
    except OSError:
        sys.stderr.write("genesquinas: cannot open %s\n" % nombre)
        return False
    bien = True
    for num, crudo in enumerate(lineas, 1):
        if not bien:
            break
        clave = recorta(z._tipos.de_estrecho(crudo))
        if clave == "" or clave.startswith("#"):
            continue
        if "=" not in clave:
            sys.stderr.write("genesquinas: %s:%d: expected key = value\n" % (nombre, num))
            bien = False
            continue
        clave, valor = clave.split("=", 1)
        clave, valor = recorta(clave), recorta(valor)
        if clave == "ruta" and t.ruta is None:
            t.ruta = valor
        elif clave == "titulo" and t.titulo is None:
            t.titulo = valor
        elif clave == "nota" and t.nota is None:
            t.nota = con_saltos(valor)
        elif clave == "punto" and len(t.nombres) < MAX_PUNTOS:
            punto = coordenadas(valor)
            if punto is None:
                sys.stderr.write("genesquinas: %s:%d: expected a name and two coordinates\n" %
                                 (nombre, num))
                bien = False
                continue
            t.nombres.append(punto[0])
            z.arr_AppendPunto2D(t.puntos, punto[1], punto[2])
        else:
            sys.stderr.write("genesquinas: %s:%d: unexpected %s\n" % (nombre, num, clave))
            bien = False
    if bien and (t.ruta is None or t.titulo is None or t.nota is None or not t.nombres):
        sys.stderr.write("genesquinas: %s: ruta, titulo, nota and a punto are required\n" %
                         nombre)
        bien = False
    return bien


def graba_tabla(t, c):
    """The table as a record: its checksum tells whether it changed."""
    c.cadena("ruta", t.ruta)
    c.cadena("titulo", t.titulo)
    c.cadena("nota", t.nota)
    c.secuencia("puntos", len(t.nombres))
    for i, nombre in enumerate(t.nombres):
        x, y = z.arr_GetPunto2D(t.puntos, i)
        c.cadena("nombre", nombre)
        c.double("x", x)
        c.double("y", y)
    c.fin_secuencia()


# ---- the state record ------------------------------------------------------------

def campos_estado(e, c):
    """The fields, in one order for both directions."""
    e.version = c.uint32("version", e.version)
    e.corridas = c.uint32("corridas", e.corridas)
    e.fecha_tabla = c.int32("fecha_tabla", e.fecha_tabla)
    e.crc_tabla = c.uint32("crc_tabla", e.crc_tabla)
    e.modulo = c.cadena("modulo", e.modulo)


def lee_estado(c):
    e = Estado()
    campos_estado(e, c)
    if c.en_error():  # bad input, reported: no state
        return None
    return e


def existe(nombre):
    """True when the file exists.  Only its date is asked for, so a missing
    file is not reported, as a read of it would be."""
    return z.timefich_fecha_de_fichero(nombre) > 0


def lee_estado_anterior(txt):
    """The state of the last run, or None on the first run (no file) and
    when the file is damaged (reported by the read, with its line and
    field)."""
    if not existe(txt):
        return None
    try:
        return z.fistruct_nousar_lee_texto_editable(txt, lee_estado)
    except z.Error:
        return None


def lee_o_nada(leer):
    try:
        return leer()
    except z.Error:  # reported
        return None


def callbacks_de_acuerdo(e):
    """The read callback reads back what the write callback writes: checked
    in memory, before anything goes to disk."""
    with z.fistruct_nousar_graba_fichmem(e, campos_estado) as fm:
        copia = lee_o_nada(lambda: z.fistruct_nousar_lee_fichmem(fm, lee_estado))
    return copia is not None and z.fistruct_nousar_son_iguales(e, copia, campos_estado)


def guarda_estado(e, txt, binario):
    """Saves the state in both encodings; True when both reached their
    files.  The writes return nothing, and every failure of theirs is
    reported: a report count that moved says that one failed."""
    antes = z.num_errores()
    z.fistruct_nousar_graba_texto_editable(e, txt, campos_estado)
    z.fistruct_nousar_graba(e, binario, campos_estado)
    if z.num_errores() != antes:
        return False
    # Read it back: the binary file must hold this very record.
    leido = lee_o_nada(lambda: z.fistruct_nousar_lee(binario, True, lee_estado))
    return leido is not None and z.fistruct_nousar_son_iguales(e, leido, campos_estado)


# ---- the generated files --------------------------------------------------------

def mayusculas(base, sufijo):
    """base in capitals, followed by sufijo ("ESQUINAS_H")."""
    return z.cad_convertir_a_mayusculas(base) + sufijo


def literal_partido(texto, indentacion):
    """The literal of raw text of any length, cut into lines of at most 80
    characters of text: a longer text goes to the splitter between quotes;
    a shorter one is quoted whole by the quoting primitive."""
    if z.cad_longitud_cadena(texto) > 80:
        return z.utilgen_cadena_entrecomillada_para_generacion_codigo('"' + texto + '"',
                                                                      indentacion, True)
    return indentacion + z.utilagco_dame_cadena_entrecomillada(texto)


def exportable(h, proyecto, formato, base):
    """One exported declaration, the exportable marker in a comment on the
    line above it."""
    declaracion = z.nousar_formatea(formato, base)
    z.ctxt_escr_string_sin_salto_de_linea("/* ", h)
    z.ctxt_escr_string_sin_salto_de_linea(z.utilgen_marca_texto_exportable(), h)
    z.ctxt_escr_string(" */", h)
    z.ctxt_escr_string_sin_salto_de_linea("extern ", h)
    z.utilgen_escribe_macro_dll(h, proyecto)  # DLL_PLANOS; the line stays open
    z.ctxt_escr_string_sin_salto_de_linea(" ", h)
    z.ctxt_escr_string(declaracion, h)


def cabecera_de_fichero(h, nombre, que):
    z.ctxt_escr_string_sin_salto_de_linea("/* ", h)
    z.ctxt_escr_string_sin_salto_de_linea(nombre, h)
    z.ctxt_escr_string_sin_salto_de_linea(" - ", h)
    z.ctxt_escr_string_sin_salto_de_linea(que, h)
    z.ctxt_escr_string(" */", h)


def crea_escritor(nombre):
    try:
        return z.ctxt_crea_en_fichero(nombre, False)
    except z.Error:  # reported, with the system's reason
        return None


def escribe_cabecera(t, base, nombre):
    h = crea_escritor(nombre)
    if h is None:
        return False
    proyecto = z.utilgen_proyecto_de_path(t.ruta)  # "planos"
    guarda = mayusculas(base, "_H")
    macro_num = mayusculas(base, "_NUM")

    cabecera_de_fichero(h, nombre, "written by genesquinas from its table; do not edit.")
    z.ctxt_escr_string_sin_salto_de_linea("#ifndef ", h)
    z.ctxt_escr_string(guarda, h)
    z.ctxt_escr_string_sin_salto_de_linea("#define ", h)
    z.ctxt_escr_string(guarda, h)
    # A name written <...> gives #include <...>; any other, #include "...".
    with z.utilgen_crea_includes_2("tablix.h", "<stddef.h>") as includes:
        z.utilgen_escribe_includes(includes, base, h)
    # The project's DLL macro, empty unless the project's build defines it.
    z.ctxt_escr_string_sin_salto_de_linea("#ifndef ", h)
    z.utilgen_escribe_macro_dll(h, proyecto)
    z.ctxt_escr_fin_linea(h)
    z.ctxt_escr_string_sin_salto_de_linea("#define ", h)
    z.utilgen_escribe_macro_dll(h, proyecto)
    z.ctxt_escr_fin_linea(h)
    z.ctxt_escr_string("#endif", h)
    z.utilgen_escribe_define_unsigned_long(h, macro_num, len(t.nombres))
    z.ctxt_escr_fin_linea(h)
    exportable(h, proyecto, "const char %s_titulo[];", base)
    exportable(h, proyecto, "const char %s_nota[];", base)
    exportable(h, proyecto, "const char *%s_nombre(size_t i);", base)
    exportable(h, proyecto, "ArrPunto2D *%s_puntos(void);", base)
    exportable(h, proyecto, "double %s_escala(void);", base)
    z.ctxt_escr_string("#endif", h)
    return z.ctxt_cierra(h)  # False if anything failed to reach the file


def escribe_fuente(t, base, nombre):
    h = crea_escritor(nombre)
    if h is None:
        return False
    macro_num = mayusculas(base, "_NUM")

    cabecera_de_fichero(h, nombre, "written by genesquinas from its table; do not edit.")
    # The module's own header first, then the others sorted.
    with z.utilgen_crea_includes_2("tablix.h", "<stddef.h>") as includes:
        z.utilgen_anyade_include(includes, base, "h")
        z.utilgen_escribe_includes2(includes, base, "h", h)
    z.utilgen_escribe_pragma_version(h, "genesquinas 1")
    # The constructor's definition names this macro: the generated file
    # defines it, unless the project gives its own.
    z.ctxt_escr_string("#ifndef CONSTRUCTOR", h)
    z.ctxt_escr_string("#define CONSTRUCTOR(tipo, nombre, params) tipo nombre params", h)
    z.ctxt_escr_string("#endif", h)
    z.ctxt_escr_fin_linea(h)

    z.ctxt_escr_string_sin_salto_de_linea("const char ", h)
    z.ctxt_escr_string_sin_salto_de_linea(base, h)
    z.ctxt_escr_string("_titulo[] =", h)
    z.ctxt_escr_string_sin_salto_de_linea(literal_partido(t.titulo, "    "), h)
    z.ctxt_escr_string(";", h)

    z.ctxt_escr_string_sin_salto_de_linea("const char ", h)
    z.ctxt_escr_string_sin_salto_de_linea(base, h)
    z.ctxt_escr_string("_nota[] =", h)
    texto = z.utilgen_dame_lineas_entrecomilladas_para_generacion_codigo(t.nota, "    ", True,
                                                                          False)
    z.ctxt_escr_string_sin_salto_de_linea(texto, h)
    z.ctxt_escr_string(";", h)

    z.ctxt_escr_string("static const char *const nombres[] = {", h)
    for nombre_punto in t.nombres:
        z.ctxt_escr_string_sin_salto_de_linea(literal_partido(nombre_punto, "    "), h)
        z.ctxt_escr_string(",", h)
    z.ctxt_escr_string("};", h)
    z.ctxt_escr_fin_linea(h)
    z.ctxt_escr_string(z.nousar_formatea(
        "const char *%s_nombre(size_t i) { return i < %s ? nombres[i] : NULL; }", base,
        macro_num), h)

    z.utilgen_escribe_separacion_funciones(h)
    z.apt2dgen_escribe_definicion_c(h, z.nousar_formatea("%s_puntos", base), False, t.puntos)
    return z.ctxt_cierra(h)


def escribe_propio(base, nombre):
    """The hand-written part, written only when it does not exist yet: the
    implement marker stands alone on a line of the comment above each
    definition that a person is to write."""
    if existe(nombre):
        return True
    h = crea_escritor(nombre)
    if h is None:
        return False
    cabecera_de_fichero(h, nombre, "the module's hand-written part (genesquinas writes it once).")
    z.utilgen_escribe_include_con_ext(h, base, "h")
    z.ctxt_escr_fin_linea(h)
    z.ctxt_escr_string("/*", h)
    z.ctxt_escr_string(z.utilgen_texto_implementar_tarsemo(), h)
    z.ctxt_escr_string("The plan's scale, in metres per unit of the points.", h)
    z.ctxt_escr_string("*/", h)
    z.ctxt_escr_string(z.nousar_formatea("double %s_escala(void) { return 1.0; }", base), h)
    return z.ctxt_cierra(h)


def por_implementar(nombre):
    """How many lines of the file are the implement marker alone."""
    try:
        with open(nombre, "rb") as f:
            lineas = f.readlines()
    except OSError:
        return 0
    # Each line up to its first CR or LF.
    return sum(1 for linea in lineas
               if z.utilgen_es_texto_implementar_tarsemo(linea.split(b"\n")[0].split(b"\r")[0]))


def con_su_fecha(nombre, fecha_tabla, n):
    """The n-th file that a run writes is dated
    fechagen_fecha_de_fichero_generado(table's date, n)."""
    return z.timefich_fecha_de_fichero(nombre) == z.fechagen_fecha_de_fichero_generado(
        fecha_tabla, n)


def pon_fecha(nombre, fecha_tabla, n):
    global informes
    if not z.timefich_pon_fecha_de_fichero(nombre,
                                           z.fechagen_fecha_de_fichero_generado(fecha_tabla, n)):
        sys.stderr.write("genesquinas: cannot date %s\n" % nombre)
        informes += 1


# ---- the run --------------------------------------------------------------------

def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: genesquinas TABLE\n")
        return 2
    z.instala_manejador(informe)
    contexto = "Tabla %s" % argv[1]
    z.qbassert_dentroDeContexto(contexto)  # shown in every report of the run
    t = Tabla()
    bien = lee_tabla(argv[1], t)
    fecha_tabla = z.timefich_fecha_de_fichero(argv[1])
    base = z.cdir_nombre_base_fichero(t.ruta if t.ruta is not None else "")  # "esquinas"
    cabecera = z.cdir_makepath(None, None, base, "h")  # "esquinas.h"
    fuente = z.cdir_makepath(None, None, base, "c")
    propio = "%s_propio.c" % base
    txt = "%s.estado.txt" % base
    binario = "%s.estado" % base

    anterior = lee_estado_anterior(txt) if bien else None
    crc = z.fistruct_nousar_calcula_crc32(t, graba_tabla)
    if not bien:
        pass  # the table is wrong: told above
    elif (anterior is not None and anterior.version == VERSION_GENERADOR and
          anterior.crc_tabla == crc and anterior.fecha_tabla == fecha_tabla and
          con_su_fecha(cabecera, fecha_tabla, 1) and con_su_fecha(fuente, fecha_tabla, 2)):
        print("genesquinas: %s and %s up to date (run %d)" % (cabecera, fuente,
                                                               anterior.corridas))
    else:
        nuevo = Estado()
        nuevo.version = VERSION_GENERADOR
        nuevo.corridas = anterior.corridas + 1 if anterior is not None else 1
        nuevo.fecha_tabla = fecha_tabla
        nuevo.crc_tabla = crc
        nuevo.modulo = base
        bien = (escribe_cabecera(t, base, cabecera) and escribe_fuente(t, base, fuente) and
                escribe_propio(base, propio) and callbacks_de_acuerdo(nuevo) and
                guarda_estado(nuevo, txt, binario))
        if bien:
            pon_fecha(cabecera, fecha_tabla, 1)
            pon_fecha(fuente, fecha_tabla, 2)
            print("genesquinas: %s and %s written (run %d)" % (cabecera, fuente,
                                                                nuevo.corridas))
    pendientes = por_implementar(propio) if bien else 0
    if pendientes > 0:
        print("genesquinas: %s: %d definition(s) still marked %s" %
              (propio, pendientes, z.utilgen_texto_implementar_tarsemo()))

    z.arr_DestruyePunto2D(t.puntos)
    z.qbassert_fueraDeContexto(contexto)
    # Everything the run was given is released.
    v = z.vivos()
    if v.cadenas or v.listas or v.fichmems or v.contextos:
        sys.stderr.write("genesquinas: something was not released\n")
        bien = False
    sys.stdout.flush()
    return 0 if bien and informes == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
