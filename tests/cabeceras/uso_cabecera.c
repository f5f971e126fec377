/*
 * uso_cabecera.c - one public header on its own, compiled by cabeceras.cmake
 * as C and as C++ in each language mode.
 *
 * The translation unit includes CABECERA (twice, for its include guard) and
 * nothing else, then uses what it declares: one block per header, taken when
 * that header's guard is defined, so a header that includes others also has
 * their blocks compiled.  Each block defines cab_usa_<header>; CAB_USO names
 * the one of the header under test, so a public header without a block here
 * fails to compile.  Each block redeclares one of its functions with C
 * linkage: in C++ that is an error unless the header declares it inside
 * extern "C".
 *
 * CAB_ESPERA_W is 1 where the mode has a 16-bit string literal (QB_W); with
 * CAB_PRUEBA_W_AUSENTE, a mode without one uses QB_W, which must not compile.
 */
#include CABECERA
#include CABECERA

#ifdef __cplusplus
#define CAB_C extern "C"
#else
#define CAB_C extern
#endif

/* A compile-time check in every mode. */
#if defined(__cplusplus) && __cplusplus >= 201103L
#define CAB_ASERTA(c, nombre) static_assert(c, #nombre)
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define CAB_ASERTA(c, nombre) _Static_assert(c, #nombre)
#else
#define CAB_ASERTA(c, nombre) typedef char cab_##nombre[(c) ? 1 : -1]
#endif

#ifdef QBTIPOS_H
CAB_ASERTA(sizeof(qb_logico) == 2, logico_de_16_bits);
CAB_ASERTA(CIERTO == 1 && FALSO == 0, valores_logicos);
CAB_ASERTA(sizeof(qb_wchar) == 2, unidad_ancha_de_16_bits);
#if QB_W_DISPONIBLE != CAB_ESPERA_W
#error "QB_W_DISPONIBLE is not what this language mode has"
#endif
#if QB_W_DISPONIBLE
CAB_ASERTA(sizeof(QB_W("ab")) == 3 * sizeof(qb_wchar), literal_de_16_bits);
#endif

QB_EXTERN_C QB_API int cab_formatea(const char *formato, ...) QB_PRINTF(1, 2);
QB_BEGIN_DECLS
QB_API qb_logico cab_niega(qb_logico valor);
QB_END_DECLS

void cab_usa_qbtipos(void) {
#if QB_W_DISPONIBLE
  /* The literal initialises a qb_wchar array and converts to a pointer to
   * qb_wchar with no cast: it is of the unit's type. */
  static const qb_wchar texto[] = QB_W("ab");
  const qb_wchar *puntero = QB_W("ab");
#elif defined(CAB_PRUEBA_W_AUSENTE)
  const void *puntero = QB_W("ab");
#endif
  qb_logico l = cab_niega(CIERTO);
#if QB_W_DISPONIBLE
  l = (qb_logico)(l + texto[0]);
#endif
#if QB_W_DISPONIBLE || defined(CAB_PRUEBA_W_AUSENTE)
  (void)puntero;
#endif
  (void)cab_formatea("%d", l == FALSO);
}
#endif

#ifdef QUIBSTR_H
CAB_C char *cad_copia_cadena(const char *texto);
void cab_usa_quibstr(void) {
  char *c = cad_copia_cadena("a");
  qb_wchar *w = widestr_copia(NULL);
  cad_concatena(&c, "b");
  quibstr_destruye(&c);
  c = nousar_formatea("%s=%u", "n", 1u);
  quibstr_destruye_opcional(&c);
  widestr_nousar_destruye_opcional(&w, "cabeceras", __LINE__);
}
#endif

#ifdef QUIBDIR_H
CAB_C int32_t timefich_redondea_fecha(int32_t fecha);
void cab_usa_quibdir(void) {
  char *ruta = cdir_makepath(NULL, "d", "f", "c");
  (void)timefich_redondea_fecha(timefich_fecha_de_time_t((int64_t)0));
  (void)nomsfich_misma_extension(nomsfich_extension_fichero("f.c"), "C");
  (void)ruta;
}
#endif

#ifdef QUIBTXT_H
CAB_C qb_logico ctxt_cierra(ctxt_escritor **escritor);
void cab_usa_quibtxt(void) {
  ctxt_escritor *h = ctxt_crea_en_memoria(FALSO);
  ctxt_func_escribe linea = ctxt_escr_string;
  uint32_t n = 0;
  linea("x", h);
  (void)ctxt_texto_memoria(h, &n);
  (void)ctxt_cierra(&h);
}
#endif

#ifdef TABLIX_H
CAB_C void arr_DestruyeCADENA(ArrCADENA **lista);
static int cab_compara(const char *a, const char *b) {
  return a[0] - b[0];
}
void cab_usa_tablix(void) {
  ArrCADENA *l = arr_CreaCADENA(0);
  ArrPunto2D *p = arr_CreaPunto2D(0);
  arr_AppendCADENA(l, "a");
  arr_QSortCADENA(l, cab_compara);
  arr_AppendPunto2D(p, 1.0, 2.0);
  arr_DestruyeCADENA(&l);
  arr_DestruyePunto2D(&p);
}
#endif

#ifdef VERBIX_H
CAB_C char *utilagco_dame_cadena_entrecomillada(const char *texto);
void cab_usa_verbix(void) {
  char *lit = utilagco_dame_cadena_entrecomillada("a");
  utilagco_escribe_include(NULL, "stdio.h", ctxt_escr_string);
  (void)lit;
}
#endif

#ifdef ANCHOX_H
CAB_C uint32_t anchox_copia_ansi(const qb_wchar *texto, char *destino, uint32_t capacidad);
void cab_usa_anchox(void) {
  char destino[4];
  (void)anchox_copia_ansi(NULL, destino, (uint32_t)sizeof destino);
  (void)unicode_a_salida_ANSI_tratando_error(NULL);
}
#endif

#ifdef WIDEOX_H
CAB_C qb_wchar *utunicode_ANSI_a_UNICODE(const char *texto);
void cab_usa_wideox(void) {
  (void)utunicode_ANSI_a_UNICODE("a");
}
#endif

#ifdef QBASSERT_H
CAB_C int error_interno(const char *expresion, const char *ubicacion, int linea);
static void cab_manejador(const char *expresion, const char *ubicacion, int linea) {
  (void)expresion;
  (void)ubicacion;
  (void)linea;
}
void cab_usa_qbassert(void) {
  qbassert_manejador anterior = qbassert_instala_manejador(cab_manejador);
  (void)error_interno("x", "cabeceras", __LINE__);
  (void)qbassert_instala_manejador(anterior);
}
#endif

#ifdef AMBIX_H
CAB_C uint32_t ambix_num_contextos(void);
void cab_usa_ambix(void) {
  static const char texto[] = "cabeceras";
  qbassert_dentroDeContexto(texto);
  (void)ambix_num_contextos();
  qbassert_fueraDeContexto(texto);
}
#endif

#ifdef QUIBIO_H
CAB_C uint32_t quibio_crc32(uint32_t crc, const void *datos, uint32_t num);
void cab_usa_quibio(void) {
  fichmem *fm = fichmem_crea();
  (void)fichmem_escribe(fm, "a", 1u);
  (void)quibio_crc32(0u, fichmem_datos(fm), fichmem_longitud(fm));
  fichmem_destruye(&fm);
}
#endif

#ifdef FUNDIX_H
CAB_C qb_logico quibsave_en_error(const quibsave *contexto);
void cab_usa_fundix(void) {
  quibsave *c = quibsave_fichmem_para_escritura();
  int32_t v = 1;
  fichmem *fm;
  quibsave_int32(c, "v", &v);
  (void)quibsave_en_error(c);
  fm = quibsave_cierra_fichmem_para_escritura(&c);
  (void)(fichmem_longitud(fm) <= FICHSOCK_MAX_LONGITUD);
}
#endif

#ifdef FUNDIX2_H
CAB_C const char *subred_nombre_unidad(int32_t numero);
void cab_usa_fundix2(void) {
  (void)subred_nombre_unidad(0);
}
#endif

#ifdef ZUNDRA_VERSION_H
CAB_ASERTA(ZUNDRA_VERSION_MAJOR >= 1 && ZUNDRA_VERSION_MINOR >= 0 && ZUNDRA_VERSION_PATCH >= 0,
           version_numerica);
static const char cab_version[] = ZUNDRA_VERSION;
void cab_usa_zundra_version(void) {
  (void)cab_version;
}
#endif

#ifdef ZUNDRA_H
CAB_C const char *utilgen_texto_implementar_tarsemo(void);
static void cab_graba(void *estructura, quibsave *contexto) {
  quibsave_int32(contexto, "v", (int32_t *)estructura);
}
void cab_usa_zundra(void) {
  int32_t v = 0;
  ctxt_escritor *h = ctxt_crea_en_memoria(FALSO);
  ArrCADENA *inc = utilgen_crea_includes_1("stdio.h");
  fistruct_func_graba graba = cab_graba;
  utilgen_escribe_includes(inc, "cabeceras", h);
  (void)utilgen_texto_implementar_tarsemo();
  (void)fistruct_nousar_calcula_crc32(&v, graba);
  (void)fechagen_fecha_de_fichero_generado(0, (uint16_t)1);
  arr_DestruyeCADENA(&inc);
  (void)ctxt_cierra(&h);
}
#endif

/* The block of the header under test. */
void (*cab_uso_propio)(void) = CAB_USO;
