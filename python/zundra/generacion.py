"""The exports of zundra.h other than the records: marker texts,
directive writers, names, include lists, selector signatures, string
literals, the point-array constructor, and the rules about generated files
(their extensions, projects and dates).

Texts are str both ways (the _u functions take and give their text as
UTF-16 in C); booleans are bool; writers are Escritor, lists ListaCadenas,
point arrays Puntos2D.  A bad argument is reported, and the call goes on
as the C contract says; only the functions that say so raise Error.
"""

import ctypes

from . import _c
from ._asas import puntero
from ._tipos import a_ancho, a_estrecho, a_logico, de_logico, qb_logico
from .informes import llama
from .tablas import ListaCadenas

E = a_estrecho
A = a_ancho


def _cadena(nombre, *argumentos):
    """Calls an owned-string function of zundra: the str, Error when it
    reported and gave NULL."""
    return _c.toma_cadena(llama(nombre, getattr(_c, nombre), *argumentos))


# ---- marker texts and directive writers ------------------------------------

def utilgen_texto_implementar_tarsemo():
    """The implement marker "Implementar!!!!"."""
    return _c.constante(_c.utilgen_texto_implementar_tarsemo())


def utilgen_texto_implementar_tarsemo_u():
    """The implement marker, from its wide constant."""
    return _c.constante_u(_c.utilgen_texto_implementar_tarsemo_u())


def utilgen_es_texto_implementar_tarsemo(texto):
    """True when texto is exactly the implement marker."""
    return de_logico(_c.utilgen_es_texto_implementar_tarsemo(E(texto)))


def utilgen_es_texto_implementar_tarsemo_u(texto):
    """As utilgen_es_texto_implementar_tarsemo, texto passed as wide text."""
    return de_logico(_c.utilgen_es_texto_implementar_tarsemo_u(A(texto)))


def utilgen_marca_texto_exportable():
    """The exportable marker "Exportable:"."""
    return _c.constante(_c.utilgen_marca_texto_exportable())


def utilgen_marca_texto_exportable_u():
    """The exportable marker, from its wide constant."""
    return _c.constante_u(_c.utilgen_marca_texto_exportable_u())


def utilgen_escribe_separacion_funciones(h):
    """Writes the function separator line."""
    _c.utilgen_escribe_separacion_funciones(puntero(h))


def utilgen_escribe_include(h, nombre_fichero):
    """Writes #include "nombre_fichero" (<...> for a name written so)."""
    _c.utilgen_escribe_include(puntero(h), E(nombre_fichero))


def utilgen_escribe_include_con_ext(h, nombre_fichero, extension):
    """Writes the include line of nombre_fichero + "." + extension."""
    _c.utilgen_escribe_include_con_ext(puntero(h), E(nombre_fichero), E(extension))


def utilgen_escribe_pragma_version(h, version):
    """Writes the version pragma."""
    _c.utilgen_escribe_pragma_version(puntero(h), E(version))


def utilgen_escribe_pragma_version_u(h, version):
    """Writes the version pragma from wide text."""
    _c.utilgen_escribe_pragma_version_u(puntero(h), A(version))


def utilgen_escribe_pragma_acceso_fichero(h, fichero, valor):
    """Writes the file-access pragma; fichero may be None."""
    _c.utilgen_escribe_pragma_acceso_fichero(puntero(h), E(fichero), valor)


def utilgen_escribe_pragma_acceso_fichero_u(h, fichero, valor):
    """As utilgen_escribe_pragma_acceso_fichero, fichero as wide text."""
    _c.utilgen_escribe_pragma_acceso_fichero_u(puntero(h), A(fichero), valor)


def utilgen_escribe_pragma_acceso_linea_fichero(h, fichero, valor1, valor2):
    """Writes the line-access pragma; fichero may be None."""
    _c.utilgen_escribe_pragma_acceso_linea_fichero(puntero(h), E(fichero), valor1, valor2)


def utilgen_escribe_pragma_acceso_linea_fichero_u(h, fichero, valor1, valor2):
    """As utilgen_escribe_pragma_acceso_linea_fichero, fichero as wide text."""
    _c.utilgen_escribe_pragma_acceso_linea_fichero_u(puntero(h), A(fichero), valor1, valor2)


def utilgen_escribe_pragma_message(h, mensaje):
    """Writes #pragma message with mensaje."""
    _c.utilgen_escribe_pragma_message(puntero(h), E(mensaje))


def utilgen_escribe_pragma_message_u(h, mensaje):
    """As utilgen_escribe_pragma_message, mensaje as wide text."""
    _c.utilgen_escribe_pragma_message_u(puntero(h), A(mensaje))


def utilgen_escribe_error(h, texto):
    """Writes an #error directive with texto."""
    _c.utilgen_escribe_error(puntero(h), E(texto))


def utilgen_escribe_error_u(h, texto):
    """As utilgen_escribe_error, texto as wide text."""
    _c.utilgen_escribe_error_u(puntero(h), A(texto))


def utilgen_escribe_macro_dll(h, proyecto):
    """Writes the project's DLL macro (DLL_PLANOS); the line stays open."""
    _c.utilgen_escribe_macro_dll(puntero(h), E(proyecto))


# ---- macro, project and message-file names --------------------------------------

def utilgen_proyecto_de_path(ruta):
    """The name of the folder that holds the file ("planos" for
    "c:\\obras\\planos\\x.c").  Raises Error only when memory runs out."""
    return _cadena("utilgen_proyecto_de_path", E(ruta))


def utilgen_escribe_macro_dll_de_path_generado(h, ruta):
    """Writes the DLL macro of the project of ruta."""
    _c.utilgen_escribe_macro_dll_de_path_generado(puntero(h), E(ruta))


def utilgen_escribe_define_unsigned_long(h, nombre, valor):
    """Writes #define nombre valor as an unsigned long constant."""
    _c.utilgen_escribe_define_unsigned_long(puntero(h), E(nombre), valor)


def utilgen_nombre_macro_compilacion_proyecto(proyecto):
    """"COMPILACION_EN_<PROYECTO>".  Raises Error only when memory runs
    out."""
    return _cadena("utilgen_nombre_macro_compilacion_proyecto", E(proyecto))


def utilgen_escribe_define_macro_mayusculas(h, nombre):
    """Writes the #define of nombre in capitals."""
    _c.utilgen_escribe_define_macro_mayusculas(puntero(h), E(nombre))


def utilgen_escribe_uso_macro_recurso_mayusculas(h, nombre):
    """Writes the use of the resource macro of nombre in capitals."""
    _c.utilgen_escribe_uso_macro_recurso_mayusculas(puntero(h), E(nombre))


def utilgen_id_fichero_mensajes(ruta):
    """The base name in capitals followed by "_TXT".  Raises Error only when
    memory runs out."""
    return _cadena("utilgen_id_fichero_mensajes", E(ruta))


def utilgen_escribe_msglocal_original(h, valor):
    """Writes the local original-message line of valor."""
    _c.utilgen_escribe_msglocal_original(puntero(h), valor)


def utilgen_escribe_msg_original(h, valor1, valor2):
    """Writes the original-message line of valor1 and valor2."""
    _c.utilgen_escribe_msg_original(puntero(h), valor1, valor2)


# ---- include lists -------------------------------------------------------------

def utilgen_crea_includes_1(nombre_fichero):
    """A new include list holding nombre_fichero (a ListaCadenas).  Raises
    Error when memory runs out (reported)."""
    return ListaCadenas(llama("utilgen_crea_includes_1", _c.utilgen_crea_includes_1,
                              E(nombre_fichero)))


def utilgen_crea_includes_2(primero, segundo):
    """A new include list holding primero and segundo.  Raises Error when
    memory runs out (reported)."""
    return ListaCadenas(llama("utilgen_crea_includes_2", _c.utilgen_crea_includes_2, E(primero),
                              E(segundo)))


def utilgen_anyade_include(includes, nombre, extension):
    """Appends nombre + "." + extension to the list."""
    _c.utilgen_anyade_include(puntero(includes), E(nombre), E(extension))


def utilgen_escribe_includes(includes, nombre_base, h):
    """Writes the list sorted, each name once, nombre_base's entries first."""
    _c.utilgen_escribe_includes(puntero(includes), E(nombre_base), puntero(h))


def utilgen_escribe_includes2(includes, nombre_base, extension, h):
    """As utilgen_escribe_includes, nombre_base + "." + extension at the top."""
    _c.utilgen_escribe_includes2(puntero(includes), E(nombre_base), E(extension), puntero(h))


# ---- selector-generator function signatures ------------------------------------

def utilgen_indentacion_parametros_funciones():
    """The 28-blank indentation of parameter lines."""
    return _c.constante(_c.utilgen_indentacion_parametros_funciones())


def utilgen_linea_parametro_selecgen(tipo, nombre, solo_nombres):
    """One parameter line: the indentation, then "tipo nombre" (nombre alone
    when solo_nombres).  A None nombre (or tipo where it is written) is
    reported and written as "".  Raises Error only when memory runs out."""
    return _cadena("utilgen_linea_parametro_selecgen", E(tipo), E(nombre),
                   a_logico(solo_nombres))


def utilgen_cadena_datos_funcion_selecgen(escribir_imagenes_existentes, escribir_dwg2d_existentes,
                                          escribir_dwg3d_existentes, escribir_zona,
                                          escribir_brbanco, escribir_variables_nombre_texto,
                                          escribir_graficas_bombas, escribir_notas_sobre_imagen,
                                          escribir_recurso_lista_documentos,
                                          escribir_codigo_ficheros_pdf, solo_nombres):
    """The parameter list of a selector function, eleven flags (bools).
    Raises Error only when memory runs out."""
    banderas = [escribir_imagenes_existentes, escribir_dwg2d_existentes,
                escribir_dwg3d_existentes, escribir_zona, escribir_brbanco,
                escribir_variables_nombre_texto, escribir_graficas_bombas,
                escribir_notas_sobre_imagen, escribir_recurso_lista_documentos,
                escribir_codigo_ficheros_pdf, solo_nombres]
    return _cadena("utilgen_cadena_datos_funcion_selecgen", *map(a_logico, banderas))


def utilgen_cadena_todos_datos_funcion_selecgen(
        escribir_imagenes_existentes, escribir_dwg2d_existentes, escribir_dwg3d_existentes,
        escribir_selectores_existentes, escribir_cache_selectores_auxiliares, escribir_zona,
        escribir_brbanco, escribir_variables_nombre_variable, escribir_variables_nombre_texto,
        escribir_graficas_bombas, escribir_notas_sobre_imagen, escribir_recurso_lista_documentos,
        escribir_codigo_ficheros_pdf, solo_nombres):
    """The parameter list with all thirteen parameters' flags and
    solo_nombres (bools).  Raises Error only when memory runs out."""
    banderas = [escribir_imagenes_existentes, escribir_dwg2d_existentes,
                escribir_dwg3d_existentes, escribir_selectores_existentes,
                escribir_cache_selectores_auxiliares, escribir_zona, escribir_brbanco,
                escribir_variables_nombre_variable, escribir_variables_nombre_texto,
                escribir_graficas_bombas, escribir_notas_sobre_imagen,
                escribir_recurso_lista_documentos, escribir_codigo_ficheros_pdf, solo_nombres]
    return _cadena("utilgen_cadena_todos_datos_funcion_selecgen", *map(a_logico, banderas))


# ---- quoted string literals ---------------------------------------------------

def utilgen_cadena_entrecomillada_para_generacion_codigo(cadena_entrecomillada, indentacion,
                                                         indentar_primera_linea):
    """A quoted text cut into adjacent literals of at most 80 characters,
    one a line, each after the first led by indentacion.  An input not
    quoted at both ends is reported and treated as if it were.  Raises
    Error only when memory runs out."""
    return _cadena("utilgen_cadena_entrecomillada_para_generacion_codigo",
                   E(cadena_entrecomillada), E(indentacion), a_logico(indentar_primera_linea))


def utilgen_cadena_unicode_entrecomillada_para_generacion_codigo(
        cadena_entrecomillada, indentacion, indentar_primera_linea):
    """As utilgen_cadena_entrecomillada_para_generacion_codigo, each literal
    led by L."""
    return _cadena("utilgen_cadena_unicode_entrecomillada_para_generacion_codigo",
                   E(cadena_entrecomillada), E(indentacion), a_logico(indentar_primera_linea))


def utilgen_dame_lineas_entrecomilladas_para_generacion_codigo(texto, indentacion,
                                                               indentar_primera_linea,
                                                               es_unicode):
    """One literal per line of texto (wide literals when es_unicode),
    joined by a line feed and indentacion.  Raises Error for a None texto
    (reported "num_subcadenas > 0", NULL in C)."""
    return _cadena("utilgen_dame_lineas_entrecomilladas_para_generacion_codigo", E(texto),
                   E(indentacion), a_logico(indentar_primera_linea), a_logico(es_unicode))


# ---- point-array constructor --------------------------------------------------

def apt2dgen_escribe_definicion_c(h, nombre_funcion, es_static, array):
    """Writes the definition of the function nombre_funcion (static when
    es_static) that rebuilds the points of array (a Puntos2D)."""
    _c.apt2dgen_escribe_definicion_c(puntero(h), E(nombre_funcion), a_logico(es_static),
                                     puntero(array))


# ---- translation text-file extensions -------------------------------------------

def exttradu_es_ext_fichs_textos_sin_pto_traduccion(ext):
    """True for a text-file extension without a translation step."""
    return de_logico(_c.exttradu_es_ext_fichs_textos_sin_pto_traduccion(E(ext)))


def exttradu_es_ext_fichero_de_textos_porextge(ext):
    """True for a porextge text-file extension."""
    return de_logico(_c.exttradu_es_ext_fichero_de_textos_porextge(E(ext)))


def exttradu_es_ext_fichero_de_textos_con_traducci_porextge(ext):
    """True for a porextge text file whose texts are translated."""
    return de_logico(_c.exttradu_es_ext_fichero_de_textos_con_traducci_porextge(E(ext)))


def exttradu_es_ext_fichero_de_textos_trgenera(ext):
    """(es_trgenera, es_generacion_servidor): whether ext names a trgenera
    text file ("msg", "mtg", "mqg"), and whether it is a server one ("mtg",
    "mqg")."""
    servidor = qb_logico(0)
    resultado = _c.exttradu_es_ext_fichero_de_textos_trgenera(E(ext), ctypes.byref(servidor))
    return de_logico(resultado), de_logico(servidor.value)


def exttradu_es_ext_fichero_de_textos_con_traducci_trgenera(ext):
    """True for a trgenera text file whose texts are translated."""
    return de_logico(_c.exttradu_es_ext_fichero_de_textos_con_traducci_trgenera(E(ext)))


# ---- project of a generated file; dates -------------------------------------------

def genpath_proyecto_fichero_generado(nombre_fichero):
    """The project of a generated file, from its extension ("" for an
    uncovered one, reported).  Raises Error only when memory runs out."""
    return _cadena("genpath_proyecto_fichero_generado", E(nombre_fichero))


def fechagen_fecha_de_fichero_generado(fecha, num):
    """The date of the num-th generated file of a source dated fecha
    (two-second ticks since 1980); saturates at the last date."""
    return _c.fechagen_fecha_de_fichero_generado(fecha, num)


def fechagen_fecha_de_fichero_traducido(fecha_generado_a_traducir, fecha_fichero_traducciones):
    """The date of a translated file (fecha_fichero_traducciones -1: no
    translations file)."""
    return _c.fechagen_fecha_de_fichero_traducido(fecha_generado_a_traducir,
                                                  fecha_fichero_traducciones)
