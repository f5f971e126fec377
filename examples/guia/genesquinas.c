/*
 * genesquinas.c - the generator of the guide (docs/guia.md): reads a table
 * of named points and writes a C module that holds them.
 *
 *   genesquinas TABLE
 *
 * Writes into the current folder, under the base name of the module's
 * path in the table (ruta = c:\obras\planos\esquinas.h gives esquinas):
 *   esquinas.h           the module's interface;
 *   esquinas.c           the title, the note, the names, and the
 *                        constructor of the point array;
 *   esquinas_propio.c    the hand-written part: a skeleton written once,
 *                        never overwritten;
 *   esquinas.estado.txt  the generator's state between runs (editable
 *   esquinas.estado      text, and the same record in binary).
 * A run that finds the table and the generated files as the last run left
 * them writes nothing.  Exit status 0 when nothing was reported.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ambix.h"
#include "qbassert.h"
#include "quibdir.h"
#include "quibstr.h"
#include "verbix.h"
#include "zundra.h"

#define VERSION_GENERADOR 1u
#define MAX_PUNTOS 64

/* The table, as read from TABLE. */
typedef struct {
  char *ruta;                /* the module's path in the project (Windows path) */
  char *titulo;              /* raw text, of any length */
  char *nota;                /* raw text of several lines */
  uint32_t num;              /* number of points */
  char *nombres[MAX_PUNTOS]; /* the points' names */
  ArrPunto2D *puntos;        /* the points, in order */
} tabla_t;

/* What one run leaves for the next. */
typedef struct {
  uint32_t version;    /* VERSION_GENERADOR of the run that wrote the module */
  uint32_t corridas;   /* runs that wrote the module */
  int32_t fecha_tabla; /* the table's date when the module was written */
  uint32_t crc_tabla;  /* the table's checksum then */
  char *modulo;        /* the module's base name */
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

static int lee_tabla(const char *nombre, tabla_t *t) {
  char linea[1024];
  int num = 0, bien = 1;
  FILE *f = fopen(nombre, "r");
  memset(t, 0, sizeof *t);
  t->puntos = arr_CreaPunto2D(0);
  if (f == NULL) {
    fprintf(stderr, "genesquinas: cannot open %s\n", nombre);
    return 0;
  }
  while (bien && fgets(linea, sizeof linea, f) != NULL) {
    char *clave = recorta(linea), *valor, *igual;
    num++;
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
  fclose(f);
  if (bien && (t->ruta == NULL || t->titulo == NULL || t->nota == NULL || t->num == 0)) {
    fprintf(stderr, "genesquinas: %s: ruta, titulo, nota and a punto are required\n", nombre);
    bien = 0;
  }
  return bien;
}

static void libera_tabla(tabla_t *t) {
  uint32_t i;
  quibstr_destruye_opcional(&t->ruta);
  quibstr_destruye_opcional(&t->titulo);
  quibstr_destruye_opcional(&t->nota);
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
  quibsave_int32(c, "fecha_tabla", &e->fecha_tabla);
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

/* 1 when the file exists.  Only its date is asked for, so a missing file
 * is not reported, as a read of it would be. */
static int existe(const char *nombre) {
  return timefich_fecha_de_fichero(nombre) > 0;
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

static int escribe_cabecera(const tabla_t *t, const char *base, const char *nombre) {
  ctxt_escritor *h = ctxt_crea_en_fichero(nombre, FALSO);
  char *proyecto, *guarda, *macro_num;
  ArrCADENA *includes;
  if (h == NULL) return 0;                      /* reported, with the system's reason */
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
  exportable(h, proyecto, "const char *%s_nombre(size_t i);", base);
  exportable(h, proyecto, "ArrPunto2D *%s_puntos(void);", base);
  exportable(h, proyecto, "double %s_escala(void);", base);
  ctxt_escr_string("#endif", h);

  quibstr_destruye(&macro_num);
  quibstr_destruye(&guarda);
  quibstr_destruye(&proyecto);
  return ctxt_cierra(&h) == CIERTO; /* 0 if anything failed to reach the file */
}

static int escribe_fuente(const tabla_t *t, const char *base, const char *nombre) {
  ctxt_escritor *h = ctxt_crea_en_fichero(nombre, FALSO);
  char *texto, *macro_num, *funcion;
  ArrCADENA *includes;
  uint32_t i;
  if (h == NULL) return 0;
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
  return ctxt_cierra(&h) == CIERTO;
}

/* The hand-written part, written only when it does not exist yet.  The
 * guide's convention: the implement marker stands alone on a line of the
 * comment above each definition that a person is to write. */
static int escribe_propio(const char *base, const char *nombre) {
  ctxt_escritor *h;
  char *linea;
  if (existe(nombre)) return 1;
  h = ctxt_crea_en_fichero(nombre, FALSO);
  if (h == NULL) return 0;
  cabecera_de_fichero(h, nombre, "the module's hand-written part (genesquinas writes it once).");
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

/* How many lines of the file are the implement marker alone. */
static uint32_t por_implementar(const char *nombre) {
  char linea[1024];
  uint32_t n = 0;
  FILE *f = fopen(nombre, "r");
  if (f == NULL) return 0;
  while (fgets(linea, sizeof linea, f) != NULL) {
    linea[strcspn(linea, "\r\n")] = '\0';
    if (utilgen_es_texto_implementar_tarsemo(linea) == CIERTO) n++;
  }
  fclose(f);
  return n;
}

/* The guide's convention for dates: the n-th file that a run writes is
 * dated fechagen_fecha_de_fichero_generado(table's date, n), so each is
 * newer than the table and than the files written before it, and a later
 * run knows its own files by their dates. */
static int con_su_fecha(const char *nombre, int32_t fecha_tabla, uint16_t n) {
  return timefich_fecha_de_fichero(nombre) == fechagen_fecha_de_fichero_generado(fecha_tabla, n);
}

static void pon_fecha(const char *nombre, int32_t fecha_tabla, uint16_t n) {
  if (timefich_pon_fecha_de_fichero(nombre, fechagen_fecha_de_fichero_generado(fecha_tabla, n)) !=
      CIERTO) {
    fprintf(stderr, "genesquinas: cannot date %s\n", nombre);
    informes++;
  }
}

/* ---- the run ------------------------------------------------------------ */

int main(int argc, char **argv) {
  tabla_t t;
  estado_t *anterior, nuevo;
  char *contexto, *base, *cabecera, *fuente, *propio, *txt, *bin;
  int32_t fecha_tabla;
  uint32_t crc, pendientes;
  int bien;
  if (argc != 2) {
    fprintf(stderr, "usage: genesquinas TABLE\n");
    return 2;
  }
  qbassert_instala_manejador(informe);
  contexto = nousar_formatea("Tabla %s", argv[1]);
  qbassert_dentroDeContexto(contexto); /* shown in every report of the run */
  bien = lee_tabla(argv[1], &t);
  fecha_tabla = timefich_fecha_de_fichero(argv[1]);
  base = cdir_nombre_base_fichero(t.ruta != NULL ? t.ruta : ""); /* "esquinas" */
  cabecera = cdir_makepath(NULL, NULL, base, "h");               /* "esquinas.h" */
  fuente = cdir_makepath(NULL, NULL, base, "c");
  propio = nousar_formatea("%s_propio.c", base);
  txt = nousar_formatea("%s.estado.txt", base);
  bin = nousar_formatea("%s.estado", base);

  anterior = bien ? lee_estado_anterior(txt) : NULL;
  crc = fistruct_nousar_calcula_crc32(&t, graba_tabla);
  if (!bien) {
    /* the table is wrong: told above */
  } else if (anterior != NULL && anterior->version == VERSION_GENERADOR &&
             anterior->crc_tabla == crc && anterior->fecha_tabla == fecha_tabla &&
             con_su_fecha(cabecera, fecha_tabla, 1) && con_su_fecha(fuente, fecha_tabla, 2)) {
    printf("genesquinas: %s and %s up to date (run %lu)\n", cabecera, fuente,
           (unsigned long)anterior->corridas);
  } else {
    nuevo.version = VERSION_GENERADOR;
    nuevo.corridas = anterior != NULL ? anterior->corridas + 1 : 1;
    nuevo.fecha_tabla = fecha_tabla;
    nuevo.crc_tabla = crc;
    nuevo.modulo = base;
    bien = escribe_cabecera(&t, base, cabecera) && escribe_fuente(&t, base, fuente) &&
           escribe_propio(base, propio) && callbacks_de_acuerdo(&nuevo) &&
           guarda_estado(&nuevo, txt, bin);
    if (bien) {
      pon_fecha(cabecera, fecha_tabla, 1);
      pon_fecha(fuente, fecha_tabla, 2);
      printf("genesquinas: %s and %s written (run %lu)\n", cabecera, fuente,
             (unsigned long)nuevo.corridas);
    }
  }
  pendientes = bien ? por_implementar(propio) : 0;
  if (pendientes > 0) {
    printf("genesquinas: %s: %lu definition(s) still marked %s\n", propio,
           (unsigned long)pendientes, utilgen_texto_implementar_tarsemo());
  }

  libera_estado(anterior);
  quibstr_destruye(&bin);
  quibstr_destruye(&txt);
  quibstr_destruye(&propio);
  quibstr_destruye(&fuente);
  quibstr_destruye(&cabecera);
  quibstr_destruye(&base);
  libera_tabla(&t);
  qbassert_fueraDeContexto(contexto);
  quibstr_destruye(&contexto);
  /* Everything the run was given is released. */
  if (quibstr_num_cadenas_vivas() != 0 || arr_num_listas_vivas() != 0 || fichmem_num_vivos() != 0 ||
      quibsave_num_contextos_vivos() != 0) {
    fprintf(stderr, "genesquinas: something was not released\n");
    bien = 0;
  }
  return bien && informes == 0 ? 0 : 1;
}
