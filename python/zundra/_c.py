"""The C functions with their ctypes signatures, bound once at import.

Handles (ctxt_escritor *, ArrCADENA *, ArrPunto2D *, fichmem *,
quibsave *) are c_void_p; owned and constant text results are c_void_p,
read by _tipos and, when owned, released here.
"""

import ctypes
from ctypes import c_char_p, c_double, c_int, c_int8, c_int16, c_int32, c_int64, c_uint8
from ctypes import c_uint16, c_uint32, c_uint64, c_void_p, POINTER

from . import _carga
from ._tipos import enlaza, lee_ancho, lee_estrecho, p_wchar, qb_logico

P = c_void_p
S = c_char_p
W = p_wchar
L = qb_logico
U32 = c_uint32
I32 = c_int32
PP = POINTER(c_void_p)

# The callback types (cdecl on every target).
FUNC_LEE = ctypes.CFUNCTYPE(c_void_p, c_void_p)
FUNC_GRABA = ctypes.CFUNCTYPE(None, c_void_p, c_void_p)
FUNC_GRABA_CON_EXTRA = ctypes.CFUNCTYPE(None, c_void_p, c_void_p, c_void_p)
MANEJADOR = ctypes.CFUNCTYPE(None, c_char_p, c_char_p, c_int)


class quibsave_campo(ctypes.Structure):
    """One field as a visitor of quibsave_recorre sees it (fundix.h)."""
    _fields_ = [("tipo", c_uint32), ("profundidad", c_uint32), ("posicion", c_uint32),
                ("num", c_uint32), ("nombre", c_char_p), ("datos", c_void_p), ("bits", c_uint64)]


VISITANTE = ctypes.CFUNCTYPE(qb_logico, POINTER(quibsave_campo), c_void_p)

_bibliotecas = _carga.carga()
free = _carga.libc_free()

# name: (library, result, arguments)
_FIRMAS = {
    # ---- zundra: markers and directive writers
    "utilgen_texto_implementar_tarsemo": ("zundra", P, []),
    "utilgen_texto_implementar_tarsemo_u": ("zundra", P, []),
    "utilgen_es_texto_implementar_tarsemo": ("zundra", L, [S]),
    "utilgen_es_texto_implementar_tarsemo_u": ("zundra", L, [W]),
    "utilgen_marca_texto_exportable": ("zundra", P, []),
    "utilgen_marca_texto_exportable_u": ("zundra", P, []),
    "utilgen_escribe_separacion_funciones": ("zundra", None, [P]),
    "utilgen_escribe_include": ("zundra", None, [P, S]),
    "utilgen_escribe_include_con_ext": ("zundra", None, [P, S, S]),
    "utilgen_escribe_pragma_version": ("zundra", None, [P, S]),
    "utilgen_escribe_pragma_version_u": ("zundra", None, [P, W]),
    "utilgen_escribe_pragma_acceso_fichero": ("zundra", None, [P, S, U32]),
    "utilgen_escribe_pragma_acceso_fichero_u": ("zundra", None, [P, W, U32]),
    "utilgen_escribe_pragma_acceso_linea_fichero": ("zundra", None, [P, S, U32, U32]),
    "utilgen_escribe_pragma_acceso_linea_fichero_u": ("zundra", None, [P, W, U32, U32]),
    "utilgen_escribe_pragma_message": ("zundra", None, [P, S]),
    "utilgen_escribe_pragma_message_u": ("zundra", None, [P, W]),
    "utilgen_escribe_error": ("zundra", None, [P, S]),
    "utilgen_escribe_error_u": ("zundra", None, [P, W]),
    "utilgen_escribe_macro_dll": ("zundra", None, [P, S]),
    # ---- zundra: names
    "utilgen_proyecto_de_path": ("zundra", P, [S]),
    "utilgen_escribe_macro_dll_de_path_generado": ("zundra", None, [P, S]),
    "utilgen_escribe_define_unsigned_long": ("zundra", None, [P, S, U32]),
    "utilgen_nombre_macro_compilacion_proyecto": ("zundra", P, [S]),
    "utilgen_escribe_define_macro_mayusculas": ("zundra", None, [P, S]),
    "utilgen_escribe_uso_macro_recurso_mayusculas": ("zundra", None, [P, S]),
    "utilgen_id_fichero_mensajes": ("zundra", P, [S]),
    "utilgen_escribe_msglocal_original": ("zundra", None, [P, U32]),
    "utilgen_escribe_msg_original": ("zundra", None, [P, U32, U32]),
    # ---- zundra: include lists
    "utilgen_crea_includes_1": ("zundra", P, [S]),
    "utilgen_crea_includes_2": ("zundra", P, [S, S]),
    "utilgen_anyade_include": ("zundra", None, [P, S, S]),
    "utilgen_escribe_includes": ("zundra", None, [P, S, P]),
    "utilgen_escribe_includes2": ("zundra", None, [P, S, S, P]),
    # ---- zundra: selector signatures and literals
    "utilgen_indentacion_parametros_funciones": ("zundra", P, []),
    "utilgen_linea_parametro_selecgen": ("zundra", P, [S, S, L]),
    "utilgen_cadena_datos_funcion_selecgen": ("zundra", P, [L] * 11),
    "utilgen_cadena_todos_datos_funcion_selecgen": ("zundra", P, [L] * 14),
    "utilgen_cadena_entrecomillada_para_generacion_codigo": ("zundra", P, [S, S, L]),
    "utilgen_cadena_unicode_entrecomillada_para_generacion_codigo": ("zundra", P, [S, S, L]),
    "utilgen_dame_lineas_entrecomilladas_para_generacion_codigo": ("zundra", P, [S, S, L, L]),
    "apt2dgen_escribe_definicion_c": ("zundra", None, [P, S, L, P]),
    # ---- zundra: rules about generated files
    "exttradu_es_ext_fichs_textos_sin_pto_traduccion": ("zundra", L, [S]),
    "exttradu_es_ext_fichero_de_textos_porextge": ("zundra", L, [S]),
    "exttradu_es_ext_fichero_de_textos_con_traducci_porextge": ("zundra", L, [S]),
    "exttradu_es_ext_fichero_de_textos_trgenera": ("zundra", L, [S, POINTER(qb_logico)]),
    "exttradu_es_ext_fichero_de_textos_con_traducci_trgenera": ("zundra", L, [S]),
    "genpath_proyecto_fichero_generado": ("zundra", P, [S]),
    "fechagen_fecha_de_fichero_generado": ("zundra", I32, [I32, c_uint16]),
    "fechagen_fecha_de_fichero_traducido": ("zundra", I32, [I32, I32]),
    # ---- zundra: records
    "fistruct_nousar_lee": ("zundra", P, [S, L, FUNC_LEE]),
    "fistruct_nousar_lee_u": ("zundra", P, [W, L, FUNC_LEE]),
    "fistruct_nousar_lee_texto_editable": ("zundra", P, [S, FUNC_LEE]),
    "fistruct_u_nousar_lee_texto_editable": ("zundra", P, [W, FUNC_LEE]),
    "fistruct_nousar_graba": ("zundra", None, [P, S, FUNC_GRABA]),
    "fistruct_nousar_graba_u": ("zundra", None, [P, W, FUNC_GRABA]),
    "fistruct_nousar_graba_texto_editable": ("zundra", None, [P, S, FUNC_GRABA]),
    "fistruct_u_nousar_graba_texto_editable": ("zundra", None, [P, W, FUNC_GRABA]),
    "fistruct_nousar_lee_fichmem": ("zundra", P, [P, FUNC_LEE]),
    "fistruct_nousar_lee_de_socket": ("zundra", P, [U32, FUNC_LEE]),
    "fistruct_nousar_graba_fichmem": ("zundra", P, [P, FUNC_GRABA]),
    "fistruct_nousar_graba_en_socket": ("zundra", None, [P, U32, FUNC_GRABA]),
    "fistruct_nousar_son_iguales": ("zundra", L, [P, P, FUNC_GRABA]),
    "fistruct_nousar_son_iguales_con_extra": ("zundra", L, [P, P, FUNC_GRABA_CON_EXTRA, P]),
    "fistruct_nousar_calcula_crc32": ("zundra", U32, [P, FUNC_GRABA]),
    # ---- qbassert and ambix: reports and their contexts
    "error_interno": ("qbassert", c_int, [S, S, c_int]),
    "qbassert_instala_manejador": ("qbassert", P, [MANEJADOR]),
    "qbassert_num_errores": ("qbassert", U32, []),
    "qbassert_dentroDeContexto": ("ambix", None, [S]),
    "qbassert_fueraDeContexto": ("ambix", None, [S]),
    "contexto_dentroDeContexto_u": ("ambix", None, [W]),
    "contexto_fueraDeContexto_u": ("ambix", None, [W]),
    "ambix_num_contextos": ("ambix", U32, []),
    "ambix_describe_contextos": ("ambix", P, []),
    # ---- quibstr: owned strings
    "cad_copia_cadena": ("quibstr", P, [S]),
    "cad_concatena": ("quibstr", None, [PP, S]),
    "cad_concatena_n": ("quibstr", None, [PP, S, U32]),
    "cad_convertir_a_mayusculas": ("quibstr", None, [P]),
    "cad_longitud_cadena": ("quibstr", U32, [S]),
    "nousar_formatea": ("quibstr", P, None),  # variadic: no fixed arguments
    "quibstr_destruye": ("quibstr", None, [PP]),
    "quibstr_destruye_opcional": ("quibstr", None, [PP]),
    "quibstr_num_cadenas_vivas": ("quibstr", U32, []),
    "widestr_longitud": ("quibstr", U32, [P]),
    "widestr_nousar_destruye": ("quibstr", None, [PP, S, c_int]),
    "widestr_num_cadenas_vivas": ("quibstr", U32, []),
    # ---- quibdir: names and dates
    "cdir_nombre_base_fichero": ("quibdir", P, [S]),
    "cdir_makepath": ("quibdir", P, [S, S, S, S]),
    "cdir_ruta_acceso_directorio_fichero": ("quibdir", P, [S]),
    "timefich_fecha_de_fichero": ("quibdir", I32, [S]),
    "timefich_pon_fecha_de_fichero": ("quibdir", L, [S, I32]),
    "timefich_redondea_fecha": ("quibdir", I32, [I32]),
    # ---- tablix: string lists and point arrays
    "arr_CreaCADENA": ("tablix", P, [U32]),
    "arr_AppendCADENA": ("tablix", None, [P, S]),
    "arr_GetCADENA": ("tablix", P, [P, U32]),
    "arr_NumElemsCADENA": ("tablix", U32, [P]),
    "arr_DestruyeCADENA": ("tablix", None, [PP]),
    "arr_CreaPunto2D": ("tablix", P, [U32]),
    "arr_AppendPunto2D": ("tablix", None, [P, c_double, c_double]),
    "arr_NumElemsPunto2D": ("tablix", U32, [P]),
    "arr_GetPunto2D": ("tablix", None, [P, U32, POINTER(c_double), POINTER(c_double)]),
    "arr_DestruyePunto2D": ("tablix", None, [PP]),
    "arr_num_listas_vivas": ("tablix", U32, []),
    # ---- quibtxt: text writers
    "ctxt_crea_en_fichero": ("quibtxt", P, [S, L]),
    "ctxt_crea_en_memoria": ("quibtxt", P, [L]),
    "ctxt_escr_string": ("quibtxt", None, [S, P]),
    "ctxt_escr_string_sin_salto_de_linea": ("quibtxt", None, [S, P]),
    "ctxt_escr_fin_linea": ("quibtxt", None, [P]),
    "ctxt_texto_memoria": ("quibtxt", P, [P, POINTER(U32)]),
    "ctxt_linea_abierta": ("quibtxt", L, [P]),
    "ctxt_sin_error": ("quibtxt", L, [P]),
    "ctxt_cierra": ("quibtxt", L, [PP]),
    # ---- verbix: quoting primitives
    "utilagco_dame_cadena_entrecomillada": ("verbix", P, [S]),
    "utilagco_dame_cadena_u_entrecomillada": ("verbix", P, [S]),
    "utilagco_dame_cadena_u_entrecomillada_de_ancho": ("verbix", P, [W]),
    # ---- quibio: memory files and open files
    "fichmem_crea": ("quibio", P, []),
    "fichmem_crea_de_bytes": ("quibio", P, [c_char_p, U32]),
    "fichmem_escribe": ("quibio", L, [P, c_char_p, U32]),
    "fichmem_datos": ("quibio", P, [P]),
    "fichmem_longitud": ("quibio", U32, [P]),
    "fichmem_destruye": ("quibio", None, [PP]),
    "fichmem_sonIguales": ("quibio", L, [P, P]),
    "fichmem_calcula_crc32": ("quibio", U32, [P]),
    "fichmem_fallido": ("quibio", L, [P]),
    "fichmem_num_vivos": ("quibio", U32, []),
    "lc_num_ficheros_abiertos": ("quibio", U32, []),
    "f_lc_fopen_u": ("quibio", P, [W, W, S, c_int]),
    "lc_fclose": ("quibio", L, [P]),
    "lc_fclose_al_final": ("quibio", L, [P]),
    "lc_fread": ("quibio", U32, [P, c_char_p, U32]),
    "lc_fwrite": ("quibio", L, [P, c_char_p, U32]),
    "lc_hay_error": ("quibio", L, [P]),
    # ---- wideox: narrow text to wide
    "utunicode_ANSI_a_UNICODE": ("wideox", P, [S]),
    "utunicode_UTF8_a_UNICODE": ("wideox", P, [S]),
    # ---- fundix: fields, state and socket frames
    "quibsave_registra_bin": ("fundix", P, [P]),
    "quibsave_registra_texto_editable": ("fundix", P, [P]),
    "quibsave_libera": ("fundix", L, [PP]),
    "quibsave_fichmem_para_lectura": ("fundix", P, [P]),
    "quibsave_fichmem_texto_para_lectura": ("fundix", P, [P]),
    "quibsave_cierra_fichmem_para_lectura": ("fundix", L, [PP]),
    "quibsave_cierra_fichmem_para_lectura_al_final": ("fundix", L, [PP]),
    "quibsave_fichmem_para_escritura": ("fundix", P, []),
    "quibsave_fichmem_texto_para_escritura": ("fundix", P, []),
    "quibsave_cierra_fichmem_para_escritura": ("fundix", P, [PP]),
    "quibsave_es_lectura": ("fundix", L, [P]),
    "quibsave_en_error": ("fundix", L, [P]),
    "quibsave_marca_error": ("fundix", None, [P, S]),
    "quibsave_num_contextos_vivos": ("fundix", U32, []),
    "quibsave_int8": ("fundix", None, [P, S, POINTER(c_int8)]),
    "quibsave_int16": ("fundix", None, [P, S, POINTER(c_int16)]),
    "quibsave_int32": ("fundix", None, [P, S, POINTER(c_int32)]),
    "quibsave_int64": ("fundix", None, [P, S, POINTER(c_int64)]),
    "quibsave_uint8": ("fundix", None, [P, S, POINTER(c_uint8)]),
    "quibsave_uint16": ("fundix", None, [P, S, POINTER(c_uint16)]),
    "quibsave_uint32": ("fundix", None, [P, S, POINTER(c_uint32)]),
    "quibsave_uint64": ("fundix", None, [P, S, POINTER(c_uint64)]),
    "quibsave_logico": ("fundix", None, [P, S, POINTER(qb_logico)]),
    "quibsave_double": ("fundix", None, [P, S, POINTER(c_double)]),
    "quibsave_cadena": ("fundix", None, [P, S, PP]),
    "quibsave_cadena_u": ("fundix", None, [P, S, PP]),
    "quibsave_bytes": ("fundix", None, [P, S, PP, POINTER(U32)]),
    "quibsave_secuencia": ("fundix", None, [P, S, POINTER(U32)]),
    "quibsave_fin_secuencia": ("fundix", None, [P]),
    "quibsave_array_double": ("fundix", None, [P, S, PP, POINTER(U32)]),
    "quibsave_array_int32": ("fundix", None, [P, S, PP, POINTER(U32)]),
    "quibsave_recorre": ("fundix", L, [P, VISITANTE, P]),
    "fichsock_graba_a_socket": ("fundix", L, [P, U32]),
    "fichsock_lee_fichmem_de_socket": ("fundix", P, [U32]),
}

for _nombre, (_biblioteca, _resultado, _argumentos) in _FIRMAS.items():
    globals()[_nombre] = enlaza(_bibliotecas[_biblioteca], _nombre, _resultado, _argumentos)

_UBICACION = b"zundra (python)"


def toma_cadena(puntero):
    """An owned narrow string result as str, released here; None for NULL."""
    if not puntero:
        return None
    texto = lee_estrecho(puntero)
    quibstr_destruye(ctypes.byref(c_void_p(puntero)))
    return texto


def toma_cadena_u(puntero):
    """An owned wide string (from a record) as str, released here."""
    if not puntero:
        return None
    texto = lee_ancho(puntero, widestr_longitud(puntero))
    widestr_nousar_destruye(ctypes.byref(c_void_p(puntero)), _UBICACION, 0)
    return texto


def constante(puntero):
    """A constant narrow text of the library as str (never released)."""
    return lee_estrecho(puntero)


def constante_u(puntero):
    """A constant wide text of the library as str (never released)."""
    return lee_ancho(puntero)
