#!/usr/bin/env python3
"""genesquinas.py - the generator of the guide (docs/guia.md) in Python:
reads a table of named points and writes a C module that holds them,
byte for byte as examples/guia/genesquinas.c writes it.

  genesquinas.py TABLE [FOLDER]

Writes into FOLDER (the current folder when none is given), under the base
name of the module's path in the table (ruta = c:\\obras\\planos\\esquinas.h
gives esquinas):
  esquinas.h           the module's interface;
  esquinas.c           the title, the note, the warning, the names, and
                       the constructor of the point array;
  esquinas.estado.txt  the generator's state between runs (editable
  esquinas.estado      text, and the same record in binary).
Beside TABLE it writes esquinas_propio.c, the hand-written part: a
skeleton written when the file is missing, never overwritten.
A generated file is written only when its bytes change (or the state says
that the last run was another version or another table), so a run with
nothing new to do writes nothing and moves no date.  Every name is a
Windows path on both systems, and each is composed and reported with "\\"
alone.  Exit status 0 when nothing was reported.
"""

import inspect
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
        self.aviso = None   # UTF-8 text, quoted as a wide literal
        self.nombres = []   # the points' names
        self.puntos = z.arr_CreaPunto2D(0)  # the points, in order


class Estado:
    """What one run leaves for the next."""

    def __init__(self):
        self.version = 0    # VERSION_GENERADOR of the run that wrote the module
        self.corridas = 0   # runs that wrote the module
        self.crc_tabla = 0  # the table's checksum then
        self.modulo = None  # the module's base name


# ---- reports ----------------------------------------------------------------

informes = 0


def informe(expresion, ubicacion, linea):
    """Every report, counted, with the report contexts open on this thread."""
    global informes
    contextos = z.ambix_describe_contextos()
    sys.stderr.write("genesquinas: %s [%s, line %d]%s%s\n" %
                     (expresion, ubicacion, linea, " in: " if contextos else "", contextos))
    informes += 1


# ---- files and names -----------------------------------------------------------

def existe(nombre):
    """True when the file exists.  Only its date is asked for, so a missing
    file is not reported, as a read of it would be."""
    return z.timefich_fecha_de_fichero(nombre) > 0


def lee_fichero(nombre):
    """The whole text of the file nombre (a Windows path: "\\" separates
    folders on Linux too), read through the file sibling in text mode, so
    CR LF reads as LF; None, after a report, when it cannot be read."""
    global informes
    try:
        f = z.f_lc_fopen_u(z.utunicode_ANSI_a_UNICODE(nombre), "rt", "genesquinas",
                           inspect.currentframe().f_lineno)
    except z.Error:  # reported
        return None
    texto = b""
    while True:
        bloque = z.lc_fread(f, 4096)
        if not bloque:
            break
        texto += bloque.split(b"\0")[0]  # a NUL ends what is appended
    if not z.lc_fclose(f):  # a read failed
        sys.stderr.write("genesquinas: cannot read %s\n" % nombre)
        informes += 1
        return None
    return z._tipos.de_estrecho(texto)


def con_barras_inversas(nombre):
    """nombre with every "/" written "\\": the names the generator composes
    with cdir_makepath, which joins with "\\", then hold one kind of
    separator, and so do its reports."""
    return nombre.replace("/", "\\")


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
    """Reads the table from the file nombre; True when it is complete."""
    texto = lee_fichero(nombre)
    if texto is None:
        return False  # reported
    lineas = texto.split("\n")
    if lineas[-1] == "":
        lineas.pop()  # the last line feed ends the last line
    bien = True
    for num, linea in enumerate(lineas, 1):
        if not bien:
            break
        if len(z._tipos.a_estrecho(linea)) >= 1024:
            sys.stderr.write("genesquinas: %s:%d: line too long\n" % (nombre, num))
            bien = False
            continue
        clave = recorta(linea)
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
        elif clave == "aviso" and t.aviso is None:
            t.aviso = valor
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
    if bien and (t.ruta is None or t.titulo is None or t.nota is None or t.aviso is None or
                 not t.nombres):
        sys.stderr.write("genesquinas: %s: ruta, titulo, nota, aviso and a punto are required\n"
                         % nombre)
        bien = False
    return bien


def graba_tabla(t, c):
    """The table as a record: its checksum tells whether it changed."""
    c.cadena("ruta", t.ruta)
    c.cadena("titulo", t.titulo)
    c.cadena("nota", t.nota)
    c.cadena("aviso", t.aviso)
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
    e.crc_tabla = c.uint32("crc_tabla", e.crc_tabla)
    e.modulo = c.cadena("modulo", e.modulo)


def lee_estado(c):
    e = Estado()
    campos_estado(e, c)
    if c.en_error():  # bad input, reported: no state
        return None
    return e


def lee_o_nada(leer):
    """What leer gives, or None when it failed (reported)."""
    try:
        return leer()
    except z.Error:
        return None


def lee_estado_anterior(txt):
    """The state of the last run, or None on the first run (no file) and
    when the file is damaged (reported by the read, with its line and
    field)."""
    if not existe(txt):
        return None
    return lee_o_nada(lambda: z.fistruct_nousar_lee_texto_editable(txt, lee_estado))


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


def escribe_cabecera(h, t, base, nombre):
    """The header, named nombre (esquinas.h), into h."""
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
    exportable(h, proyecto, "const wchar_t %s_aviso[];", base)
    exportable(h, proyecto, "const char *%s_nombre(size_t i);", base)
    exportable(h, proyecto, "ArrPunto2D *%s_puntos(void);", base)
    exportable(h, proyecto, "double %s_escala(void);", base)
    z.ctxt_escr_string("#endif", h)


def literal_ancho_de_utf8(texto):
    """The wide literal of the UTF-8 text: converted to UTF-16 as UTF-8 on
    every system (not in the ANSI code page that narrow text is in on
    Windows), then quoted as wide text, so Linux and Windows write the same
    literal."""
    return z.utilagco_dame_cadena_u_entrecomillada_de_ancho(z.utunicode_UTF8_a_UNICODE(texto))


def escribe_fuente(h, t, base, nombre):
    """The source, named nombre (esquinas.c), into h."""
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

    z.ctxt_escr_string_sin_salto_de_linea("const wchar_t ", h)
    z.ctxt_escr_string_sin_salto_de_linea(base, h)
    z.ctxt_escr_string_sin_salto_de_linea("_aviso[] = ", h)
    z.ctxt_escr_string_sin_salto_de_linea(literal_ancho_de_utf8(t.aviso), h)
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


def escribe_propio(base, nombre, titulo):
    """The hand-written part, written only when it does not exist yet: the
    implement marker stands alone on a line of the comment above each
    definition that a person is to write.  nombre is the file's path,
    titulo its name alone (esquinas_propio.c)."""
    if existe(nombre):
        return True
    try:
        h = z.ctxt_crea_en_fichero(nombre, False)
    except z.Error:  # reported, with the system's reason
        return False
    cabecera_de_fichero(h, titulo, "the module's hand-written part (genesquinas writes it once).")
    z.utilgen_escribe_include_con_ext(h, base, "h")
    z.ctxt_escr_fin_linea(h)
    z.ctxt_escr_string("/*", h)
    z.ctxt_escr_string(z.utilgen_texto_implementar_tarsemo(), h)
    z.ctxt_escr_string("The plan's scale, in metres per unit of the points.", h)
    z.ctxt_escr_string("*/", h)
    z.ctxt_escr_string(z.nousar_formatea("double %s_escala(void) { return 1.0; }", base), h)
    return z.ctxt_cierra(h)


def por_implementar(nombre):
    """How many lines of the file are the implement marker alone.  The file
    is read through the file sibling, which takes the composed name as the
    Windows path it is."""
    texto = lee_fichero(nombre)
    if texto is None:
        return 0  # reported
    return sum(1 for linea in texto.split("\n") if z.utilgen_es_texto_implementar_tarsemo(linea))


def en_memoria(escribe, t, base, titulo):
    """What escribe(h, t, base, titulo) writes, as a str; None when the
    memory writer failed (reported)."""
    try:
        h = z.ctxt_crea_en_memoria(False)
    except z.Error:
        return None
    escribe(h, t, base, titulo)
    texto = z.ctxt_texto_memoria(h) if z.ctxt_sin_error(h) else None
    return texto if z.ctxt_cierra(h) else None


def escribe_si_cambia(nombre, texto, forzar):
    """The guide's convention for dates: a generated file is written only
    when its bytes change, or when the state says the last run was of
    another version or table (forzar); an unchanged file keeps the date it
    has.  (bien, escrito): escrito when the file was written, bien False
    when that failed."""
    if not forzar and existe(nombre):
        if lee_fichero(nombre) == texto:
            return True, False
    try:
        h = z.ctxt_crea_en_fichero(nombre, False)
    except z.Error:  # reported, with the system's reason
        return False, False
    z.ctxt_escr_string_sin_salto_de_linea(texto, h)
    return z.ctxt_cierra(h), True  # False if anything failed to reach the file


# ---- the run --------------------------------------------------------------------

def main(argv):
    if len(argv) not in (2, 3):
        sys.stderr.write("usage: genesquinas TABLE [FOLDER]\n")
        return 2
    z.instala_manejador(informe)
    tabla = con_barras_inversas(argv[1])
    carpeta = con_barras_inversas(argv[2]) if len(argv) == 3 else ""
    contexto = "Tabla %s" % tabla
    z.qbassert_dentroDeContexto(contexto)  # shown in every report of the run
    t = Tabla()
    bien = lee_tabla(tabla, t)
    base = z.cdir_nombre_base_fichero(t.ruta if t.ruta is not None else "")  # "esquinas"
    # The files' own names, which their first lines show.
    nombre_h = z.cdir_makepath(None, None, base, "h")  # "esquinas.h"
    nombre_c = z.cdir_makepath(None, None, base, "c")
    nombre_propio = "%s_propio.c" % base
    nombre_estado = "%s.estado" % base
    # Where they go: "out\esquinas.h" for the folder out, "esquinas.h" for
    # none; the hand-written part beside the table.
    cabecera = z.cdir_makepath(None, carpeta, base, "h")
    fuente = z.cdir_makepath(None, carpeta, base, "c")
    txt = z.cdir_makepath(None, carpeta, nombre_estado, "txt")  # "esquinas.estado.txt"
    binario = z.cdir_makepath(None, carpeta, nombre_estado, None)  # "esquinas.estado"
    propio = z.cdir_makepath(None, z.cdir_ruta_acceso_directorio_fichero(tabla), nombre_propio,
                             None)

    anterior = lee_estado_anterior(txt) if bien else None
    crc = z.fistruct_nousar_calcula_crc32(t, graba_tabla)
    # A state of another version or table, or none: every file anew.
    forzar = anterior is None or anterior.version != VERSION_GENERADOR or \
        anterior.crc_tabla != crc
    escrito_h = escrito_c = False
    if bien:
        texto_h = en_memoria(escribe_cabecera, t, base, nombre_h)
        texto_c = en_memoria(escribe_fuente, t, base, nombre_c)
        bien = texto_h is not None and texto_c is not None
        if bien:
            bien, escrito_h = escribe_si_cambia(cabecera, texto_h, forzar)
        if bien:
            bien, escrito_c = escribe_si_cambia(fuente, texto_c, forzar)
        bien = bien and escribe_propio(base, propio, nombre_propio)
    if bien and (forzar or escrito_h or escrito_c):
        nuevo = Estado()
        nuevo.version = VERSION_GENERADOR
        nuevo.corridas = anterior.corridas + 1 if anterior is not None else 1
        nuevo.crc_tabla = crc
        nuevo.modulo = base
        bien = callbacks_de_acuerdo(nuevo) and guarda_estado(nuevo, txt, binario)
        if bien:
            print("genesquinas: %s%s%s written (run %d)" %
                  (cabecera if escrito_h else "", " and " if escrito_h and escrito_c else "",
                   fuente if escrito_c else "", nuevo.corridas))
    elif bien:
        print("genesquinas: %s and %s up to date (run %d)" % (cabecera, fuente,
                                                               anterior.corridas))
    pendientes = por_implementar(propio) if bien else 0
    if pendientes > 0:
        print("genesquinas: %s: %d definition(s) still marked %s" %
              (propio, pendientes, z.utilgen_texto_implementar_tarsemo()))

    z.arr_DestruyePunto2D(t.puntos)
    z.qbassert_fueraDeContexto(contexto)
    # Everything the run was given is released.
    if any(z.vivos()):
        sys.stderr.write("genesquinas: something was not released\n")
        bien = False
    sys.stdout.flush()
    return 0 if bien and informes == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
