/*
 * genesquinas.c - the generator of the guide (docs/guia.md): reads a table
 * of named points and writes a C module that holds them.
 *
 *   genesquinas TABLE [FOLDER]
 *
 * Writes into FOLDER (the current folder when none is given), under the
 * base name of the module's path in the table (ruta =
 * c:\obras\planos\esquinas.h gives esquinas):
 *   esquinas.h           the module's interface;
 *   esquinas.c           the title, the note, the warning, the names, and
 *                        the constructor of the point array;
 *   esquinas.estado.txt  the generator's state between runs (editable
 *   esquinas.estado      text, and the same record in binary).
 * Beside TABLE it writes esquinas_propio.c, the hand-written part: a
 * skeleton written when the file is missing, never overwritten.
 * A generated file is written only when its bytes change (or the state
 * says that the last run was another version or another table), so a run
 * with nothing new to do writes nothing and moves no date.  Every name is
 * a Windows path on both systems, and each is composed and reported with
 * "\" alone.  Exit status 0 when nothing was reported.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ambix.h"
#include "qbassert.h"
#include "quibdir.h"
#include "quibio.h"
#include "quibstr.h"
#include "verbix.h"
#include "wideox.h"
#include "zundra.h"

#define VERSION_GENERADOR 1u
#define MAX_PUNTOS 64

/* The table, as read from TABLE. */
typedef struct {
  char *ruta;                /* the module's path in the project (Windows path) */
  char *titulo;              /* raw text, of any length */
  char *nota;                /* raw text of several lines */
  char *aviso;               /* UTF-8 text, quoted as a wide literal */
  uint32_t num;              /* number of points */
  char *nombres[MAX_PUNTOS]; /* the points' names */
  ArrPunto2D *puntos;        /* the points, in order */
} tabla_t;

/* What one run leaves for the next. */
typedef struct {
  uint32_t version;   /* VERSION_GENERADOR of the run that wrote the module */
  uint32_t corridas;  /* runs that wrote the module */
  uint32_t crc_tabla; /* the table's checksum then */
  char *modulo;       /* the module's base name */
} estado_t;

/* ---- reports ---------------------------------------------------------- */

static uint32_t informes = 0;

/* Every report, counted, with the report contexts open on this thread
 * (what the default line prints after " in: "). */
static void informe(const char *expresion, const char *ubicacion, int linea) {
  char *contextos = ambix_describe_contextos(); /* "" when none is open */
  fprintf(stderr, "genesquinas: %s [%s, line %d]%s%s\n", expresion, ubicacion, linea,
          contextos[0] != '\0' ? " in: " : "", contextos);
  quibstr_destruye(&contextos);
  informes++;
}

/* ---- files and names --------------------------------------------------- */

/* 1 when the file exists.  Only its date is asked for, so a missing file
 * is not reported, as a read of it would be. */
static int existe(const char *nombre) {
  return timefich_fecha_de_fichero(nombre) > 0;
}

/* The whole text of the file nombre (a Windows path: "\" separates
 * folders on Linux too), read through the file sibling in text mode, so
 * CR LF reads as LF; NULL, after a report, when it cannot be read. */
static char *lee_fichero(const char *nombre) {
  char bloque[4096];
  uint32_t n;
  qb_wchar *nombre_u = utunicode_ANSI_a_UNICODE(nombre);
  qb_wchar *modo = utunicode_ANSI_a_UNICODE("rt");
  lc_fichero *f = f_lc_fopen_u(nombre_u, modo, "genesquinas", __LINE__);
  char *texto = NULL;
  widestr_nousar_destruye_opcional(&modo, "genesquinas", __LINE__);
  widestr_nousar_destruye_opcional(&nombre_u, "genesquinas", __LINE__);
  if (f == NULL) return NULL;
  texto = cad_copia_cadena("");
  while ((n = lc_fread(f, bloque, sizeof bloque)) > 0) cad_concatena_n(&texto, bloque, n);
  if (lc_fclose(f) != CIERTO) { /* a read failed */
    fprintf(stderr, "genesquinas: cannot read %s\n", nombre);
    informes++;
    quibstr_destruye(&texto);
  }
  return texto;
}

/* A copy of nombre with every "/" written "\": the names the generator
 * composes with cdir_makepath, which joins with "\", then hold one kind
 * of separator, and so do its reports. */
static char *con_barras_inversas(const char *nombre) {
  char *r = cad_copia_cadena(nombre);
  char *p;
  for (p = r; *p != '\0'; p++) {
    if (*p == '/') *p = '\\';
  }
  return r;
}

/* ---- the table ---------------------------------------------------------- */

static char *recorta(char *s) {
  char *fin;
  while (*s == ' ' || *s == '\t') s++;
  fin = s + strlen(s);
  while (fin > s && (fin[-1] == ' ' || fin[-1] == '\t' || fin[-1] == '\r' || fin[-1] == '\n')) {
    *--fin = '\0';
  }
  return s;
}

/* A copy of valor with each \n turned into a line break. */
static char *con_saltos(const char *valor) {
  char *r = cad_copia_cadena("");
  const char *p;
  for (p = valor; *p != '\0'; p++) {
    if (p[0] == '\\' && p[1] == 'n') {
      cad_concatena(&r, "\n");
      p++;
    } else {
      cad_concatena_n(&r, p, 1);
    }
  }
  return r;
}

/* Reads the table from the file nombre; 1 when it is complete. */
static int lee_tabla(const char *nombre, tabla_t *t) {
  char linea[1024];
  int num = 0, bien = 1;
  char *texto = lee_fichero(nombre);
  const char *resto = texto;
  memset(t, 0, sizeof *t);
  t->puntos = arr_CreaPunto2D(0);
  if (texto == NULL) return 0; /* reported */
  while (bien && *resto != '\0') {
    size_t largo = strcspn(resto, "\n");
    char *clave, *valor, *igual;
    num++;
    if (largo >= sizeof linea) {
      fprintf(stderr, "genesquinas: %s:%d: line too long\n", nombre, num);
      bien = 0;
      continue;
    }
    memcpy(linea, resto, largo);
    linea[largo] = '\0';
    resto += largo + (resto[largo] == '\n');
    clave = recorta(linea);
    if (*clave == '\0' || *clave == '#') continue;
    igual = strchr(clave, '=');
    if (igual == NULL) {
      fprintf(stderr, "genesquinas: %s:%d: expected key = value\n", nombre, num);
      bien = 0;
      continue;
    }
    *igual = '\0';
    clave = recorta(clave);
    valor = recorta(igual + 1);
    if (strcmp(clave, "ruta") == 0 && t->ruta == NULL) {
      t->ruta = cad_copia_cadena(valor);
    } else if (strcmp(clave, "titulo") == 0 && t->titulo == NULL) {
      t->titulo = cad_copia_cadena(valor);
    } else if (strcmp(clave, "nota") == 0 && t->nota == NULL) {
      t->nota = con_saltos(valor);
    } else if (strcmp(clave, "aviso") == 0 && t->aviso == NULL) {
      t->aviso = cad_copia_cadena(valor);
    } else if (strcmp(clave, "punto") == 0 && t->num < MAX_PUNTOS) {
      char nombre_punto[64];
      double x, y;
      if (sscanf(valor, "%63s %lf %lf", nombre_punto, &x, &y) != 3) {
        fprintf(stderr, "genesquinas: %s:%d: expected a name and two coordinates\n", nombre, num);
        bien = 0;
        continue;
      }
      t->nombres[t->num++] = cad_copia_cadena(nombre_punto);
      arr_AppendPunto2D(t->puntos, x, y);
    } else {
      fprintf(stderr, "genesquinas: %s:%d: unexpected %s\n", nombre, num, clave);
      bien = 0;
    }
  }
  quibstr_destruye(&texto);
  if (bien && (t->ruta == NULL || t->titulo == NULL || t->nota == NULL || t->aviso == NULL ||
               t->num == 0)) {
    fprintf(stderr, "genesquinas: %s: ruta, titulo, nota, aviso and a punto are required\n",
            nombre);
    bien = 0;
  }
  return bien;
}

static void libera_tabla(tabla_t *t) {
  uint32_t i;
  quibstr_destruye_opcional(&t->ruta);
  quibstr_destruye_opcional(&t->titulo);
  quibstr_destruye_opcional(&t->nota);
  quibstr_destruye_opcional(&t->aviso);
  for (i = 0; i < t->num; i++) quibstr_destruye(&t->nombres[i]);
  arr_DestruyePunto2D(&t->puntos);
}

/* The table as a record: its checksum tells whether it changed. */
static void graba_tabla(void *estructura, quibsave *c) {
  tabla_t *t = (tabla_t *)estructura;
  uint32_t i;
  quibsave_cadena(c, "ruta", &t->ruta);
  quibsave_cadena(c, "titulo", &t->titulo);
  quibsave_cadena(c, "nota", &t->nota);
  quibsave_cadena(c, "aviso", &t->aviso);
  quibsave_secuencia(c, "puntos", &t->num);
  for (i = 0; i < t->num; i++) {
    double x, y;
    arr_GetPunto2D(t->puntos, i, &x, &y);
    quibsave_cadena(c, "nombre", &t->nombres[i]);
    quibsave_double(c, "x", &x);
    quibsave_double(c, "y", &y);
  }
  quibsave_fin_secuencia(c);
}

/* ---- the state record --------------------------------------------------- */

/* The fields, in one order for both directions. */
static void campos_estado(estado_t *e, quibsave *c) {
  quibsave_uint32(c, "version", &e->version);
  quibsave_uint32(c, "corridas", &e->corridas);
  quibsave_uint32(c, "crc_tabla", &e->crc_tabla);
  quibsave_cadena(c, "modulo", &e->modulo);
}

static void graba_estado(void *estructura, quibsave *c) {
  campos_estado((estado_t *)estructura, c);
}

static void libera_estado(estado_t *e) {
  if (e == NULL) return;
  quibstr_destruye_opcional(&e->modulo);
  free(e);
}

static void *lee_estado(quibsave *c) {
  estado_t *e = (estado_t *)calloc(1, sizeof *e);
  if (e == NULL) {
    quibsave_marca_error(c, "sin memoria para el estado");
    return NULL;
  }
  campos_estado(e, c);
  if (quibsave_en_error(c) == CIERTO) { /* bad input, reported: no state */
    libera_estado(e);
    return NULL;
  }
  return e;
}

/* The state of the last run, or NULL on the first run (no file) and when
 * the file is damaged (reported by the read, with its line and field). */
static estado_t *lee_estado_anterior(const char *txt) {
  if (!existe(txt)) return NULL;
  return (estado_t *)fistruct_nousar_lee_texto_editable(txt, lee_estado);
}

/* The read callback reads back what the write callback writes: checked in
 * memory, before anything goes to disk. */
static int callbacks_de_acuerdo(estado_t *e) {
  fichmem *fm = fistruct_nousar_graba_fichmem(e, graba_estado);
  estado_t *copia = (estado_t *)fistruct_nousar_lee_fichmem(fm, lee_estado);
  int igual = copia != NULL && fistruct_nousar_son_iguales(e, copia, graba_estado) == CIERTO;
  fichmem_destruye(&fm);
  libera_estado(copia);
  return igual;
}

/* Saves the state in both encodings; 1 when both reached their files.
 * The writes return nothing, and every failure of theirs is reported:
 * a report count that moved says that one failed. */
static int guarda_estado(estado_t *e, const char *txt, const char *bin) {
  uint32_t antes = qbassert_num_errores();
  estado_t *leido;
  int igual;
  fistruct_nousar_graba_texto_editable(e, txt, graba_estado);
  fistruct_nousar_graba(e, bin, graba_estado);
  if (qbassert_num_errores() != antes) return 0;
  /* Read it back: the binary file must hold this very record. */
  leido = (estado_t *)fistruct_nousar_lee(bin, CIERTO, lee_estado);
  igual = leido != NULL && fistruct_nousar_son_iguales(e, leido, graba_estado) == CIERTO;
  libera_estado(leido);
  return igual;
}

/* ---- the generated files ------------------------------------------------ */

/* base in capitals, followed by sufijo ("ESQUINAS_H"). */
static char *mayusculas(const char *base, const char *sufijo) {
  char *r = cad_copia_cadena(base);
  cad_convertir_a_mayusculas(r);
  cad_concatena(&r, sufijo);
  return r;
}

/* The literal of raw text of any length, cut into lines of at most 80
 * characters of text: a text longer than 80 goes to the splitter as it is
 * between quotes, and the splitter quotes each piece; a shorter one is
 * quoted whole by the quoting primitive, one literal that needs no cut
 * (the splitter would give it back unchanged, so it must be quoted
 * already). */
static char *literal_partido(const char *texto, const char *indentacion) {
  char *r;
  if (cad_longitud_cadena(texto) > 80) {
    char *entre = cad_copia_cadena("\"");
    cad_concatena(&entre, texto);
    cad_concatena(&entre, "\"");
    r = utilgen_cadena_entrecomillada_para_generacion_codigo(entre, indentacion, CIERTO);
    quibstr_destruye(&entre);
  } else {
    char *literal = utilagco_dame_cadena_entrecomillada(texto);
    r = cad_copia_cadena(indentacion);
    cad_concatena(&r, literal);
    quibstr_destruye(&literal);
  }
  return r;
}

/* One exported declaration: the guide's convention puts the exportable
 * marker in a comment on the line above it. */
static void exportable(ctxt_escritor *h, const char *proyecto, const char *formato,
                       const char *base) {
  char *declaracion = nousar_formatea(formato, base);
  ctxt_escr_string_sin_salto_de_linea("/* ", h);
  ctxt_escr_string_sin_salto_de_linea(utilgen_marca_texto_exportable(), h);
  ctxt_escr_string(" */", h);
  ctxt_escr_string_sin_salto_de_linea("extern ", h);
  utilgen_escribe_macro_dll(h, proyecto); /* DLL_PLANOS; the line stays open */
  ctxt_escr_string_sin_salto_de_linea(" ", h);
  ctxt_escr_string(declaracion, h);
  quibstr_destruye(&declaracion);
}

static void cabecera_de_fichero(ctxt_escritor *h, const char *nombre, const char *que) {
  ctxt_escr_string_sin_salto_de_linea("/* ", h);
  ctxt_escr_string_sin_salto_de_linea(nombre, h);
  ctxt_escr_string_sin_salto_de_linea(" - ", h);
  ctxt_escr_string_sin_salto_de_linea(que, h);
  ctxt_escr_string(" */", h);
}

/* The header, named nombre (esquinas.h), into h. */
static void escribe_cabecera(ctxt_escritor *h, const tabla_t *t, const char *base,
                             const char *nombre) {
  char *proyecto, *guarda, *macro_num;
  ArrCADENA *includes;
  proyecto = utilgen_proyecto_de_path(t->ruta); /* "planos" */
  guarda = mayusculas(base, "_H");
  macro_num = mayusculas(base, "_NUM");

  cabecera_de_fichero(h, nombre, "written by genesquinas from its table; do not edit.");
  ctxt_escr_string_sin_salto_de_linea("#ifndef ", h);
  ctxt_escr_string(guarda, h);
  ctxt_escr_string_sin_salto_de_linea("#define ", h);
  ctxt_escr_string(guarda, h);
  /* A name written <...> gives #include <...>; any other, #include "...". */
  includes = utilgen_crea_includes_2("tablix.h", "<stddef.h>");
  utilgen_escribe_includes(includes, base, h);
  arr_DestruyeCADENA(&includes);
  /* The project's DLL macro, empty unless the project's build defines it. */
  ctxt_escr_string_sin_salto_de_linea("#ifndef ", h);
  utilgen_escribe_macro_dll(h, proyecto);
  ctxt_escr_fin_linea(h);
  ctxt_escr_string_sin_salto_de_linea("#define ", h);
  utilgen_escribe_macro_dll(h, proyecto);
  ctxt_escr_fin_linea(h);
  ctxt_escr_string("#endif", h);
  utilgen_escribe_define_unsigned_long(h, macro_num, t->num);
  ctxt_escr_fin_linea(h);
  exportable(h, proyecto, "const char %s_titulo[];", base);
  exportable(h, proyecto, "const char %s_nota[];", base);
  exportable(h, proyecto, "const wchar_t %s_aviso[];", base);
  exportable(h, proyecto, "const char *%s_nombre(size_t i);", base);
  exportable(h, proyecto, "ArrPunto2D *%s_puntos(void);", base);
  exportable(h, proyecto, "double %s_escala(void);", base);
  ctxt_escr_string("#endif", h);

  quibstr_destruye(&macro_num);
  quibstr_destruye(&guarda);
  quibstr_destruye(&proyecto);
}

/* The wide literal of the UTF-8 text: converted to UTF-16 as UTF-8 on
 * every system (not in the ANSI code page that narrow text is in on
 * Windows), then quoted as wide text, so Linux and Windows write the same
 * literal. */
static char *literal_ancho_de_utf8(const char *texto) {
  qb_wchar *ancho = utunicode_UTF8_a_UNICODE(texto);
  char *literal = utilagco_dame_cadena_u_entrecomillada_de_ancho(ancho);
  widestr_nousar_destruye_opcional(&ancho, "genesquinas", __LINE__);
  return literal;
}

/* The source, named nombre (esquinas.c), into h. */
static void escribe_fuente(ctxt_escritor *h, const tabla_t *t, const char *base,
                           const char *nombre) {
  char *texto, *macro_num, *funcion;
  ArrCADENA *includes;
  uint32_t i;
  macro_num = mayusculas(base, "_NUM");

  cabecera_de_fichero(h, nombre, "written by genesquinas from its table; do not edit.");
  /* The module's own header first, then the others sorted. */
  includes = utilgen_crea_includes_2("tablix.h", "<stddef.h>");
  utilgen_anyade_include(includes, base, "h");
  utilgen_escribe_includes2(includes, base, "h", h);
  arr_DestruyeCADENA(&includes);
  utilgen_escribe_pragma_version(h, "genesquinas 1");
  /* The constructor's definition names this macro: the generated file
   * defines it, unless the project gives its own. */
  ctxt_escr_string("#ifndef CONSTRUCTOR", h);
  ctxt_escr_string("#define CONSTRUCTOR(tipo, nombre, params) tipo nombre params", h);
  ctxt_escr_string("#endif", h);
  ctxt_escr_fin_linea(h);

  ctxt_escr_string_sin_salto_de_linea("const char ", h);
  ctxt_escr_string_sin_salto_de_linea(base, h);
  ctxt_escr_string("_titulo[] =", h);
  texto = literal_partido(t->titulo, "    ");
  ctxt_escr_string_sin_salto_de_linea(texto, h);
  ctxt_escr_string(";", h);
  quibstr_destruye(&texto);

  ctxt_escr_string_sin_salto_de_linea("const char ", h);
  ctxt_escr_string_sin_salto_de_linea(base, h);
  ctxt_escr_string("_nota[] =", h);
  texto =
      utilgen_dame_lineas_entrecomilladas_para_generacion_codigo(t->nota, "    ", CIERTO, FALSO);
  ctxt_escr_string_sin_salto_de_linea(texto, h);
  ctxt_escr_string(";", h);
  quibstr_destruye(&texto);

  ctxt_escr_string_sin_salto_de_linea("const wchar_t ", h);
  ctxt_escr_string_sin_salto_de_linea(base, h);
  ctxt_escr_string_sin_salto_de_linea("_aviso[] = ", h);
  texto = literal_ancho_de_utf8(t->aviso);
  ctxt_escr_string_sin_salto_de_linea(texto, h);
  ctxt_escr_string(";", h);
  quibstr_destruye(&texto);

  ctxt_escr_string("static const char *const nombres[] = {", h);
  for (i = 0; i < t->num; i++) {
    texto = literal_partido(t->nombres[i], "    ");
    ctxt_escr_string_sin_salto_de_linea(texto, h);
    ctxt_escr_string(",", h);
    quibstr_destruye(&texto);
  }
  ctxt_escr_string("};", h);
  ctxt_escr_fin_linea(h);
  funcion = nousar_formatea(
      "const char *%s_nombre(size_t i) { return i < %s ? nombres[i] : NULL; }", base, macro_num);
  ctxt_escr_string(funcion, h);
  quibstr_destruye(&funcion);

  utilgen_escribe_separacion_funciones(h);
  funcion = nousar_formatea("%s_puntos", base);
  apt2dgen_escribe_definicion_c(h, funcion, FALSO, t->puntos);
  quibstr_destruye(&funcion);

  quibstr_destruye(&macro_num);
}

/* The hand-written part, written only when it does not exist yet.  The
 * guide's convention: the implement marker stands alone on a line of the
 * comment above each definition that a person is to write.  nombre is
 * the file's path, titulo its name alone (esquinas_propio.c). */
static int escribe_propio(const char *base, const char *nombre, const char *titulo) {
  ctxt_escritor *h;
  char *linea;
  if (existe(nombre)) return 1;
  h = ctxt_crea_en_fichero(nombre, FALSO);
  if (h == NULL) return 0;
  cabecera_de_fichero(h, titulo, "the module's hand-written part (genesquinas writes it once).");
  utilgen_escribe_include_con_ext(h, base, "h");
  ctxt_escr_fin_linea(h);
  ctxt_escr_string("/*", h);
  ctxt_escr_string(utilgen_texto_implementar_tarsemo(), h);
  ctxt_escr_string("The plan's scale, in metres per unit of the points.", h);
  ctxt_escr_string("*/", h);
  linea = nousar_formatea("double %s_escala(void) { return 1.0; }", base);
  ctxt_escr_string(linea, h);
  quibstr_destruye(&linea);
  return ctxt_cierra(&h) == CIERTO;
}

/* How many lines of the file are the implement marker alone.  The file is
 * read through the file sibling, which takes the composed name as the
 * Windows path it is. */
static uint32_t por_implementar(const char *nombre) {
  uint32_t n = 0;
  char *texto = lee_fichero(nombre);
  char *linea, *fin;
  if (texto == NULL) return 0; /* reported */
  for (linea = texto; linea != NULL; linea = fin != NULL ? fin + 1 : NULL) {
    fin = strchr(linea, '\n');
    if (fin != NULL) *fin = '\0';
    if (utilgen_es_texto_implementar_tarsemo(linea) == CIERTO) n++;
  }
  quibstr_destruye(&texto);
  return n;
}

/* What escribe(h, t, base, titulo) writes, as a new string; NULL when the
 * memory writer failed (reported). */
static char *en_memoria(void (*escribe)(ctxt_escritor *, const tabla_t *, const char *,
                                        const char *),
                        const tabla_t *t, const char *base, const char *titulo) {
  ctxt_escritor *h = ctxt_crea_en_memoria(FALSO);
  char *texto = NULL;
  if (h == NULL) return NULL;
  escribe(h, t, base, titulo);
  if (ctxt_sin_error(h) == CIERTO) texto = cad_copia_cadena(ctxt_texto_memoria(h, NULL));
  if (ctxt_cierra(&h) != CIERTO) quibstr_destruye_opcional(&texto);
  return texto;
}

/* The guide's convention for dates: a generated file is written only when
 * its bytes change, or when the state says the last run was of another
 * version or table (forzar); an unchanged file keeps the date it has.  The
 * build tool tells a run by a stamp of its own, which it touches after
 * each run (the file CMake and make name as the run's output), so a run
 * that changes nothing does not make the next build run it again.
 * *escrito is 1 when the file was written; gives 0 when that failed. */
static int escribe_si_cambia(const char *nombre, const char *texto, int forzar, int *escrito) {
  ctxt_escritor *h;
  *escrito = 0;
  if (!forzar && existe(nombre)) {
    char *en_disco = lee_fichero(nombre);
    int igual = en_disco != NULL && strcmp(en_disco, texto) == 0;
    quibstr_destruye_opcional(&en_disco);
    if (igual) return 1;
  }
  h = ctxt_crea_en_fichero(nombre, FALSO);
  if (h == NULL) return 0; /* reported, with the system's reason */
  ctxt_escr_string_sin_salto_de_linea(texto, h);
  *escrito = 1;
  return ctxt_cierra(&h) == CIERTO; /* 0 if anything failed to reach the file */
}

/* ---- the run ------------------------------------------------------------ */

int main(int argc, char **argv) {
  tabla_t t;
  estado_t *anterior, nuevo;
  char *contexto, *tabla, *carpeta, *carpeta_tabla, *base, *nombre_h, *nombre_c, *nombre_propio;
  char *nombre_estado;
  char *cabecera, *fuente, *propio, *txt, *bin, *texto_h = NULL, *texto_c = NULL;
  uint32_t crc, pendientes;
  int bien, forzar, escrito_h = 0, escrito_c = 0;
  if (argc != 2 && argc != 3) {
    fprintf(stderr, "usage: genesquinas TABLE [FOLDER]\n");
    return 2;
  }
  qbassert_instala_manejador(informe);
  tabla = con_barras_inversas(argv[1]);
  carpeta = argc == 3 ? con_barras_inversas(argv[2]) : cad_copia_cadena("");
  contexto = nousar_formatea("Tabla %s", tabla);
  qbassert_dentroDeContexto(contexto); /* shown in every report of the run */
  bien = lee_tabla(tabla, &t);
  base = cdir_nombre_base_fichero(t.ruta != NULL ? t.ruta : ""); /* "esquinas" */
  /* The files' own names, which their first lines show. */
  nombre_h = cdir_makepath(NULL, NULL, base, "h"); /* "esquinas.h" */
  nombre_c = cdir_makepath(NULL, NULL, base, "c");
  nombre_propio = nousar_formatea("%s_propio.c", base);
  nombre_estado = nousar_formatea("%s.estado", base);
  /* Where they go: "out\esquinas.h" for the folder out, "esquinas.h"
   * for none; the hand-written part beside the table. */
  cabecera = cdir_makepath(NULL, carpeta, base, "h");
  fuente = cdir_makepath(NULL, carpeta, base, "c");
  txt = cdir_makepath(NULL, carpeta, nombre_estado, "txt"); /* "esquinas.estado.txt" */
  bin = cdir_makepath(NULL, carpeta, nombre_estado, NULL);  /* "esquinas.estado" */
  carpeta_tabla = cdir_ruta_acceso_directorio_fichero(tabla);
  propio = cdir_makepath(NULL, carpeta_tabla, nombre_propio, NULL);

  anterior = bien ? lee_estado_anterior(txt) : NULL;
  crc = fistruct_nousar_calcula_crc32(&t, graba_tabla);
  /* A state of another version or table, or none: every file anew. */
  forzar = anterior == NULL || anterior->version != VERSION_GENERADOR || anterior->crc_tabla != crc;
  if (bien) {
    texto_h = en_memoria(escribe_cabecera, &t, base, nombre_h);
    texto_c = en_memoria(escribe_fuente, &t, base, nombre_c);
    bien = texto_h != NULL && texto_c != NULL &&
           escribe_si_cambia(cabecera, texto_h, forzar, &escrito_h) &&
           escribe_si_cambia(fuente, texto_c, forzar, &escrito_c) &&
           escribe_propio(base, propio, nombre_propio);
  }
  if (bien && (forzar || escrito_h || escrito_c)) {
    nuevo.version = VERSION_GENERADOR;
    nuevo.corridas = anterior != NULL ? anterior->corridas + 1 : 1;
    nuevo.crc_tabla = crc;
    nuevo.modulo = base;
    bien = callbacks_de_acuerdo(&nuevo) && guarda_estado(&nuevo, txt, bin);
    if (bien) {
      printf("genesquinas: %s%s%s written (run %lu)\n", escrito_h ? cabecera : "",
             escrito_h && escrito_c ? " and " : "", escrito_c ? fuente : "",
             (unsigned long)nuevo.corridas);
    }
  } else if (bien) {
    printf("genesquinas: %s and %s up to date (run %lu)\n", cabecera, fuente,
           (unsigned long)anterior->corridas);
  }
  pendientes = bien ? por_implementar(propio) : 0;
  if (pendientes > 0) {
    printf("genesquinas: %s: %lu definition(s) still marked %s\n", propio,
           (unsigned long)pendientes, utilgen_texto_implementar_tarsemo());
  }

  libera_estado(anterior);
  quibstr_destruye_opcional(&texto_c);
  quibstr_destruye_opcional(&texto_h);
  quibstr_destruye(&propio);
  quibstr_destruye(&carpeta_tabla);
  quibstr_destruye(&bin);
  quibstr_destruye(&txt);
  quibstr_destruye(&fuente);
  quibstr_destruye(&cabecera);
  quibstr_destruye(&nombre_estado);
  quibstr_destruye(&nombre_propio);
  quibstr_destruye(&nombre_c);
  quibstr_destruye(&nombre_h);
  quibstr_destruye(&base);
  libera_tabla(&t);
  qbassert_fueraDeContexto(contexto);
  quibstr_destruye(&contexto);
  quibstr_destruye(&carpeta);
  quibstr_destruye(&tabla);
  /* Everything the run was given is released. */
  if (quibstr_num_cadenas_vivas() != 0 || widestr_num_cadenas_vivas() != 0 ||
      arr_num_listas_vivas() != 0 || fichmem_num_vivos() != 0 ||
      quibsave_num_contextos_vivos() != 0 || lc_num_ficheros_abiertos() != 0) {
    fprintf(stderr, "genesquinas: something was not released\n");
    bien = 0;
  }
  return bien && informes == 0 ? 0 : 1;
}
