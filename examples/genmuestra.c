/*
 * genmuestra.c - a small source-code generator built on zundra.
 *
 *   genmuestra INPUT OUTDIR
 *
 * Reads a module description (the format is told in examples/muestra.txt)
 * and writes into OUTDIR:
 *   - <name>.h: a complete C module: include block, pragmas, macros,
 *     string literals, a selector function signature and a point-array
 *     constructor;
 *   - tipos_muestra.h: the macros and types that the module's code names;
 *   - <name>.plg: the translation text file of the module's texts, dated
 *     after the module;
 *   - <name>.estado (binary) and <name>.estado.txt (editable text): the
 *     generator's own record of the module, read back and compared.
 * Every family of zundra's exports is used.  Exit status 0 on success.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "qbassert.h"
#include "quibdir.h"
#include "quibstr.h"
#include "quibtxt.h"
#include "tablix.h"
#include "verbix.h"
#include "zundra.h"

#define MAX_INCLUDES 16

/* The module description read from INPUT. */
typedef struct {
  char *ruta;     /* the generated header, a Windows path */
  char *version;  /* the module's version text */
  char *mensaje;  /* a long text, cut into literals */
  char *texto;    /* a text of several lines */
  uint32_t limite;
  uint32_t num_includes;
  char *includes[MAX_INCLUDES];
  ArrPunto2D *puntos;
} modulo_t;

static int errores = 0;

static void informe(const char *expresion, const char *ubicacion, int linea) {
  fprintf(stderr, "genmuestra: report: %s [%s, line %d]\n", expresion, ubicacion, linea);
  errores++;
}

/* A copy of valor with \n and \\ turned into a line break and a backslash. */
static char *sin_escapes(const char *valor) {
  char *r = cad_crea_vacia(cad_longitud_cadena(valor));
  const char *p;
  for (p = valor; *p != '\0'; p++) {
    if (p[0] == '\\' && p[1] == 'n') {
      cad_concatena(&r, "\n");
      p++;
    } else if (p[0] == '\\' && p[1] == '\\') {
      cad_concatena(&r, "\\");
      p++;
    } else {
      cad_concatena_n(&r, p, 1);
    }
  }
  return r;
}

static char *recorta(char *s) {
  char *fin;
  while (*s == ' ' || *s == '\t') s++;
  fin = s + strlen(s);
  while (fin > s && (fin[-1] == ' ' || fin[-1] == '\t' || fin[-1] == '\r' || fin[-1] == '\n')) {
    *--fin = '\0';
  }
  return s;
}

static int lee_modulo(const char *nombre, modulo_t *m) {
  char linea[4096];
  int num = 0;
  FILE *f = fopen(nombre, "r");
  if (f == NULL) {
    fprintf(stderr, "genmuestra: cannot open %s\n", nombre);
    return 0;
  }
  memset(m, 0, sizeof *m);
  m->puntos = arr_CreaPunto2D(0);
  while (fgets(linea, sizeof linea, f) != NULL) {
    char *igual, *clave, *valor;
    num++;
    clave = recorta(linea);
    if (*clave == '\0' || *clave == '#') continue;
    igual = strchr(clave, '=');
    if (igual == NULL) {
      fprintf(stderr, "genmuestra: %s:%d: expected key = value\n", nombre, num);
      fclose(f);
      return 0;
    }
    *igual = '\0';
    clave = recorta(clave);
    valor = recorta(igual + 1);
    if (strcmp(clave, "ruta") == 0) {
      m->ruta = cad_copia_cadena(valor);
    } else if (strcmp(clave, "version") == 0) {
      m->version = cad_copia_cadena(valor);
    } else if (strcmp(clave, "mensaje") == 0) {
      m->mensaje = sin_escapes(valor);
    } else if (strcmp(clave, "texto") == 0) {
      m->texto = sin_escapes(valor);
    } else if (strcmp(clave, "limite") == 0) {
      m->limite = (uint32_t)strtoul(valor, NULL, 10);
    } else if (strcmp(clave, "include") == 0 && m->num_includes < MAX_INCLUDES) {
      m->includes[m->num_includes++] = cad_copia_cadena(valor);
    } else if (strcmp(clave, "punto") == 0) {
      double x, y;
      if (sscanf(valor, "%lf %lf", &x, &y) != 2) {
        fprintf(stderr, "genmuestra: %s:%d: expected two coordinates\n", nombre, num);
        fclose(f);
        return 0;
      }
      arr_AppendPunto2D(m->puntos, x, y);
    } else {
      fprintf(stderr, "genmuestra: %s:%d: unknown key %s\n", nombre, num, clave);
      fclose(f);
      return 0;
    }
  }
  fclose(f);
  if (m->ruta == NULL || m->version == NULL || m->mensaje == NULL || m->texto == NULL) {
    fprintf(stderr, "genmuestra: %s: ruta, version, mensaje and texto are required\n", nombre);
    return 0;
  }
  return 1;
}

static void libera_modulo(modulo_t *m) {
  uint32_t i;
  quibstr_destruye_opcional(&m->ruta);
  quibstr_destruye_opcional(&m->version);
  quibstr_destruye_opcional(&m->mensaje);
  quibstr_destruye_opcional(&m->texto);
  for (i = 0; i < m->num_includes; i++) quibstr_destruye(&m->includes[i]);
  arr_DestruyePunto2D(&m->puntos);
}

/* ---- the record of the module, through zundra's record callbacks ------- */

static void graba_modulo(void *estructura, quibsave *c) {
  modulo_t *m = (modulo_t *)estructura;
  uint32_t i, n = arr_NumElemsPunto2D(m->puntos);
  quibsave_cadena(c, "ruta", &m->ruta);
  quibsave_cadena(c, "version", &m->version);
  quibsave_cadena(c, "mensaje", &m->mensaje);
  quibsave_cadena(c, "texto", &m->texto);
  quibsave_uint32(c, "limite", &m->limite);
  quibsave_secuencia(c, "includes", &m->num_includes);
  for (i = 0; i < m->num_includes; i++) quibsave_cadena(c, "include", &m->includes[i]);
  quibsave_fin_secuencia(c);
  quibsave_secuencia(c, "puntos", &n);
  for (i = 0; i < n; i++) {
    double x, y;
    arr_GetPunto2D(m->puntos, i, &x, &y);
    quibsave_double(c, "x", &x);
    quibsave_double(c, "y", &y);
  }
  quibsave_fin_secuencia(c);
}

static void *lee_modulo_guardado(quibsave *c) {
  modulo_t *m = (modulo_t *)calloc(1, sizeof *m);
  uint32_t i, n = 0;
  if (m == NULL) return NULL;
  m->puntos = arr_CreaPunto2D(0);
  quibsave_cadena(c, "ruta", &m->ruta);
  quibsave_cadena(c, "version", &m->version);
  quibsave_cadena(c, "mensaje", &m->mensaje);
  quibsave_cadena(c, "texto", &m->texto);
  quibsave_uint32(c, "limite", &m->limite);
  quibsave_secuencia(c, "includes", &m->num_includes);
  if (m->num_includes > MAX_INCLUDES) m->num_includes = 0;
  for (i = 0; i < m->num_includes; i++) quibsave_cadena(c, "include", &m->includes[i]);
  quibsave_fin_secuencia(c);
  quibsave_secuencia(c, "puntos", &n);
  for (i = 0; i < n && !quibsave_en_error(c); i++) {
    double x = 0, y = 0;
    quibsave_double(c, "x", &x);
    quibsave_double(c, "y", &y);
    arr_AppendPunto2D(m->puntos, x, y);
  }
  quibsave_fin_secuencia(c);
  return m;
}

/* ---- the generated files ------------------------------------------------- */

static char *une(const char *a, const char *b) {
  char *r = cad_copia_cadena(a);
  cad_concatena(&r, b);
  return r;
}

/* The macros and types that the generated module names. */
static int escribe_tipos(const char *carpeta, const char *proyecto) {
  char *ruta = une(carpeta, "/tipos_muestra.h");
  ctxt_escritor *h = ctxt_crea_en_fichero(ruta, FALSO);
  static const char *const lineas[] = {
      "/* tipos_muestra.h - written by genmuestra: what the generated module names. */",
      "#ifndef TIPOS_MUESTRA_H", "#define TIPOS_MUESTRA_H", "#include <stddef.h>",
      "#include \"tablix.h\"",
      "#define CONSTRUCTOR(tipo, nombre, parametros) tipo nombre parametros",
      "#define RECURSO(nombre) extern const char nombre##_recurso[];",
      "#define MSGLOCAL_ORIGINAL(n) (n)", "#define MSG_ORIGINAL(a, b) ((a) * 1000U + (b))",
      "#define recgened(t) struct lista_##t", "#define strgened(t) STRGENED_(t)",
      "#define STRGENED_(t) struct texto_##t", "#define arrclave(t) clave_##t",
      "struct lista_Imagen_t;", "struct lista_FicheroMemoria_t;", "struct lista_selector_t;",
      "struct lista_gcgrupo_t;", "struct lista_bpimgnot_t;", "struct texto_clave_document_t;",
      "struct variables_t;", "struct brbanco_t;", "struct acadorde_t;", NULL};
  int i;
  char *macro;
  if (h == NULL) {
    quibstr_destruye(&ruta);
    return 0;
  }
  for (i = 0; lineas[i] != NULL; i++) ctxt_escr_string(lineas[i], h);
  /* The project's DLL macro: empty when the module is built into the
   * program that uses it. */
  ctxt_escr_string_sin_salto_de_linea("#define ", h);
  utilgen_escribe_macro_dll(h, proyecto);
  ctxt_escr_fin_linea(h);
  macro = utilgen_nombre_macro_compilacion_proyecto(proyecto);
  utilgen_escribe_define_macro_mayusculas(h, macro);
  quibstr_destruye(&macro);
  ctxt_escr_string("#endif", h);
  quibstr_destruye(&ruta);
  return ctxt_cierra(&h);
}

/* The raw text as adjacent literals of at most 80 characters of text,
 * narrow or (ancho, ASCII text only) wide, the first indented too.  The
 * splitter quotes each piece itself, so it is given the raw text between
 * two quotes, unescaped; a text of 80 characters or fewer, which the
 * splitter would return as it is, is quoted whole by verbix. */
static char *literal_partido(const char *texto, const char *indentacion, int ancho) {
  char *r;
  if (cad_longitud_cadena(texto) > 80) {
    char *entre = cad_copia_cadena("\"");
    cad_concatena(&entre, texto);
    cad_concatena(&entre, "\"");
    r = ancho ? utilgen_cadena_unicode_entrecomillada_para_generacion_codigo(entre, indentacion,
                                                                              CIERTO)
              : utilgen_cadena_entrecomillada_para_generacion_codigo(entre, indentacion, CIERTO);
    quibstr_destruye(&entre);
  } else {
    char *literal = utilagco_dame_cadena_entrecomillada(texto);
    r = cad_copia_cadena(indentacion);
    if (ancho) cad_concatena(&r, "L");
    cad_concatena(&r, literal);
    quibstr_destruye(&literal);
  }
  return r;
}

static int escribe_cabecera(const char *carpeta, const modulo_t *m, const char *base) {
  char *nombre = cdir_nombre_de_fichero_suprimiendo_path(m->ruta);
  char *ruta = une(carpeta, "/");
  ctxt_escritor *h;
  ArrCADENA *includes;
  char *ext, *trozo, *parametros, *id_mensajes;
  uint32_t i;
  int bien;

  cad_concatena(&ruta, nombre);
  h = ctxt_crea_en_fichero(ruta, FALSO);
  quibstr_destruye(&ruta);
  quibstr_destruye(&nombre);
  if (h == NULL) return 0;

  ctxt_escr_string_sin_salto_de_linea("/* ", h);
  ctxt_escr_string_sin_salto_de_linea(utilgen_marca_texto_exportable(), h);
  ctxt_escr_string(" module written by genmuestra. */", h);
  ctxt_escr_string("#ifndef FIGURAS_MODULO_H", h);
  ctxt_escr_string("#define FIGURAS_MODULO_H", h);

  /* The include block: the module's own header (same base name) first,
   * then the others sorted, each once. */
  includes = utilgen_crea_includes_1("stddef.h");
  for (i = 0; i < m->num_includes; i++) arr_AppendCADENA(includes, m->includes[i]);
  utilgen_anyade_include(includes, "tipos_muestra", "h");
  ext = cdir_extension_fichero(m->ruta);
  utilgen_escribe_includes2(includes, base, ext, h);
  quibstr_destruye(&ext);
  arr_DestruyeCADENA(&includes);

  utilgen_escribe_pragma_version(h, m->version);
  utilgen_escribe_pragma_message(h, "figuras: generated module");
  utilgen_escribe_pragma_acceso_fichero(h, m->ruta, 1);
  utilgen_escribe_pragma_acceso_linea_fichero(h, m->ruta, 10, 20);
  ctxt_escr_string("#if 0", h);
  utilgen_escribe_error(h, "this module is generated: do not edit");
  ctxt_escr_string("#endif", h);
  utilgen_escribe_define_unsigned_long(h, "LIMITE", m->limite);

  utilgen_escribe_separacion_funciones(h);
  ctxt_escr_string_sin_salto_de_linea("extern ", h);
  utilgen_escribe_macro_dll_de_path_generado(h, m->ruta);
  ctxt_escr_string(" int figuras_contador;", h);
  id_mensajes = utilgen_id_fichero_mensajes("c:\\obras\\planos\\errores.plg");
  utilgen_escribe_uso_macro_recurso_mayusculas(h, id_mensajes);
  quibstr_destruye(&id_mensajes);

  /* Literals: the message cut into 80-character literals, narrow and
   * wide, and the text one literal per line. */
  ctxt_escr_string("static const char figuras_mensaje[] =", h);
  trozo = literal_partido(m->mensaje, "    ", 0);
  ctxt_escr_string_sin_salto_de_linea(trozo, h);
  ctxt_escr_string(";", h);
  quibstr_destruye(&trozo);
  ctxt_escr_string("static const wchar_t figuras_mensaje_u[] =", h);
  trozo = literal_partido(m->mensaje, "    ", 1);
  ctxt_escr_string_sin_salto_de_linea(trozo, h);
  ctxt_escr_string(";", h);
  quibstr_destruye(&trozo);
  ctxt_escr_string("static const char figuras_texto[] =", h);
  trozo = utilgen_dame_lineas_entrecomilladas_para_generacion_codigo(m->texto, "    ", CIERTO,
                                                                     FALSO);
  ctxt_escr_string_sin_salto_de_linea(trozo, h);
  ctxt_escr_string(";", h);
  quibstr_destruye(&trozo);

  /* A selector function's signature. */
  utilgen_escribe_separacion_funciones(h);
  ctxt_escr_string("int figuras_selector(", h);
  parametros = utilgen_cadena_datos_funcion_selecgen(CIERTO, FALSO, FALSO, CIERTO, CIERTO, FALSO,
                                                     FALSO, FALSO, FALSO, CIERTO, FALSO);
  ctxt_escr_string_sin_salto_de_linea(parametros, h);
  ctxt_escr_string(");", h);
  quibstr_destruye(&parametros);

  /* The point array, rebuilt at run time. */
  utilgen_escribe_separacion_funciones(h);
  ctxt_escr_string_sin_salto_de_linea("/* ", h);
  ctxt_escr_string_sin_salto_de_linea(utilgen_texto_implementar_tarsemo(), h);
  ctxt_escr_string(" the constructor below is complete. */", h);
  apt2dgen_escribe_definicion_c(h, "figuras_puntos", CIERTO, m->puntos);
  ctxt_escr_string_sin_salto_de_linea("static const unsigned figuras_mensaje_local = ", h);
  utilgen_escribe_msglocal_original(h, 12);
  ctxt_escr_string(";", h);
  ctxt_escr_string_sin_salto_de_linea("static const unsigned figuras_mensaje_global = ", h);
  utilgen_escribe_msg_original(h, 3, 4);
  ctxt_escr_string(";", h);
  ctxt_escr_string("#endif", h);
  bien = ctxt_cierra(&h);
  return bien;
}

/* The translation text file, if the rules say that .plg texts are
 * translated, dated after the module. */
static int escribe_textos(const char *carpeta, const modulo_t *m, const char *base) {
  char *ruta, *proyecto;
  ctxt_escritor *h;
  int32_t fecha;
  char **lineas = NULL;
  uint32_t i, n;
  if (exttradu_es_ext_fichero_de_textos_con_traducci_porextge("plg") != 1) return 1;
  ruta = une(carpeta, "/");
  cad_concatena(&ruta, base);
  cad_concatena(&ruta, ".plg");
  proyecto = genpath_proyecto_fichero_generado(ruta);
  h = ctxt_crea_en_fichero(ruta, FALSO);
  if (h == NULL) {
    quibstr_destruye(&ruta);
    quibstr_destruye(&proyecto);
    return 0;
  }
  ctxt_escr_string_sin_salto_de_linea("# project: ", h);
  ctxt_escr_string(proyecto, h);
  n = quibstr_lista_de_subcadenas(m->texto, "\n", &lineas);
  for (i = 0; i < n; i++) ctxt_escr_string(lineas[i], h);
  quibstr_destruyeListaCadenas(n, &lineas);
  ctxt_escr_string(m->mensaje, h);
  if (!ctxt_cierra(&h)) {
    quibstr_destruye(&ruta);
    quibstr_destruye(&proyecto);
    return 0;
  }
  /* Two count steps after the module's own date. */
  fecha = fechagen_fecha_de_fichero_generado(timefich_fecha_de_time_t(1767225600), 2);
  fecha = fechagen_fecha_de_fichero_traducido(fecha, -1);
  timefich_pon_fecha_de_fichero(ruta, fecha);
  printf("genmuestra: %s (project %s)\n", ruta, proyecto);
  quibstr_destruye(&ruta);
  quibstr_destruye(&proyecto);
  return 1;
}

static int guarda_estado(const char *carpeta, modulo_t *m, const char *base) {
  char *bin = une(carpeta, "/");
  char *txt;
  modulo_t *leido, *leido_txt;
  int bien;
  cad_concatena(&bin, base);
  cad_concatena(&bin, ".estado");
  txt = une(bin, ".txt");
  fistruct_nousar_graba(m, bin, graba_modulo);
  fistruct_nousar_graba_texto_editable(m, txt, graba_modulo);
  leido = (modulo_t *)fistruct_nousar_lee(bin, CIERTO, lee_modulo_guardado);
  leido_txt = (modulo_t *)fistruct_nousar_lee_texto_editable(txt, lee_modulo_guardado);
  bien = leido != NULL && leido_txt != NULL &&
         fistruct_nousar_son_iguales(m, leido, graba_modulo) == 1 &&
         fistruct_nousar_son_iguales(m, leido_txt, graba_modulo) == 1;
  printf("genmuestra: record %s, crc32 %08lx, read back %s\n", bin,
         (unsigned long)fistruct_nousar_calcula_crc32(m, graba_modulo), bien ? "equal" : "DIFFERENT");
  if (leido != NULL) {
    libera_modulo(leido);
    free(leido);
  }
  if (leido_txt != NULL) {
    libera_modulo(leido_txt);
    free(leido_txt);
  }
  quibstr_destruye(&bin);
  quibstr_destruye(&txt);
  return bien;
}

int main(int argc, char **argv) {
  modulo_t m;
  char *base, *proyecto;
  int bien;
  if (argc != 3) {
    fprintf(stderr, "usage: genmuestra INPUT OUTDIR\n");
    return 2;
  }
  qbassert_instala_manejador(informe);
  if (!lee_modulo(argv[1], &m)) return 1;
  base = cdir_nombre_base_fichero(m.ruta);
  proyecto = utilgen_proyecto_de_path(m.ruta);
  bien = escribe_tipos(argv[2], proyecto) && escribe_cabecera(argv[2], &m, base) &&
         escribe_textos(argv[2], &m, base) && guarda_estado(argv[2], &m, base);
  printf("genmuestra: module %s of project %s written to %s\n", base, proyecto, argv[2]);
  quibstr_destruye(&base);
  quibstr_destruye(&proyecto);
  libera_modulo(&m);
  if (!bien || errores != 0) {
    fprintf(stderr, "genmuestra: failed\n");
    return 1;
  }
  return 0;
}
