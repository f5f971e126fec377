/* consumidor_msvc.c - a program for the Microsoft ABI (i686-pc-windows-msvc
 * or x86_64-pc-windows-msvc) built against the installed headers and the
 * installed Microsoft-format import libraries (zundra.lib and its
 * siblings'), with no C runtime: its own entry point, kernel32 for the exit
 * status and the messages.
 *
 * It calls into zundra and five siblings and checks each answer; the exit
 * status is 0 when every check holds, else the number of the first check
 * that failed (each named on stderr):
 *   10 the version macros of zundra_version.h against the expected version
 *   11 the implement marker text (zundra)
 *   12 translation text-file extensions (zundra)
 *   13 the project of a path, a string made by zundra
 *   14 that string released with quibstr_destruye (quibstr's live count)
 *   15 a quibstr comparison and length
 *   16 an include line through a memory writer (quibtxt, zundra)
 *   17 the CRC-32 of a memory file (quibio)
 *   18 record equality through a write callback of this program (fundix)
 * Build: -DVERSION_ESPERADA=\"M.m.p\" -DMAYOR_ESPERADO=M -DMENOR_ESPERADO=m
 * -DPARCHE_ESPERADO=p. */
#include <quibio.h>
#include <quibstr.h>
#include <quibtxt.h>
#include <zundra.h>

#if ZUNDRA_VERSION_MAJOR != MAYOR_ESPERADO || ZUNDRA_VERSION_MINOR != MENOR_ESPERADO || \
    ZUNDRA_VERSION_PATCH != PARCHE_ESPERADO
#error "zundra_version.h gives another version"
#endif

/* kernel32, through the import library the test makes from kernel32.def. */
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int codigo);
__declspec(dllimport) void *__stdcall GetStdHandle(unsigned long cual);
__declspec(dllimport) int __stdcall WriteFile(void *fichero, const void *datos, unsigned long num,
                                              unsigned long *escritos, void *solapado);

static unsigned long longitud(const char *s) {
  unsigned long n = 0;
  while (s[n] != '\0') {
    ++n;
  }
  return n;
}

/* 1 when the num bytes at a and the NUL-terminated b are the same text. */
static int iguales_n(const char *a, unsigned long num, const char *b) {
  unsigned long i;
  if (a == 0 || num != longitud(b)) {
    return 0;
  }
  for (i = 0; i < num; ++i) {
    if (a[i] != b[i]) {
      return 0;
    }
  }
  return 1;
}

static int iguales(const char *a, const char *b) {
  return a != 0 && iguales_n(a, longitud(a), b);
}

static void escribe(const char *texto) {
  unsigned long escritos = 0;
  /* STD_ERROR_HANDLE */
  WriteFile(GetStdHandle((unsigned long)-12), texto, longitud(texto), &escritos, 0);
}

static unsigned int primer_fallo = 0;

static void comprueba(int bien, unsigned int codigo, const char *que) {
  if (!bien) {
    escribe("consumidor_msvc: wrong: ");
    escribe(que);
    escribe("\r\n");
    if (primer_fallo == 0) {
      primer_fallo = codigo;
    }
  }
}

/* A record of one field, written and compared by fundix through this
 * program's callback (a cdecl function of the Microsoft ABI). */
typedef struct {
  int32_t valor;
} registro;

static void graba_registro(void *estructura, quibsave *contexto) {
  quibsave_int32(contexto, "valor", &((registro *)estructura)->valor);
}

void inicio(void) {
  static const char digitos[] = "123456789";
  char *proyecto;
  uint32_t vivas;
  uint32_t num = 0;
  const char *texto;
  ctxt_escritor *escritor;
  fichmem *fm;
  registro a, b, c;

  comprueba(iguales(ZUNDRA_VERSION, VERSION_ESPERADA), 10, "ZUNDRA_VERSION");

  comprueba(iguales(utilgen_texto_implementar_tarsemo(), "Implementar!!!!") &&
                utilgen_es_texto_implementar_tarsemo("Implementar!!!!") == CIERTO,
            11, "the implement marker");

  comprueba(exttradu_es_ext_fichs_textos_sin_pto_traduccion("tlg") == CIERTO &&
                exttradu_es_ext_fichs_textos_sin_pto_traduccion("tincluye") == CIERTO &&
                exttradu_es_ext_fichs_textos_sin_pto_traduccion("c") == FALSO,
            12, "exttradu_es_ext_fichs_textos_sin_pto_traduccion");

  vivas = quibstr_num_cadenas_vivas();
  proyecto = utilgen_proyecto_de_path("c:\\obras\\planos\\x.c");
  comprueba(iguales(proyecto, "planos") && quibstr_num_cadenas_vivas() == vivas + 1, 13,
            "utilgen_proyecto_de_path");
  if (proyecto != 0) {
    quibstr_destruye(&proyecto);
  }
  comprueba(proyecto == 0 && quibstr_num_cadenas_vivas() == vivas, 14, "quibstr_destruye");

  comprueba(cad_cadenas_compara("planos", "planta") < 0 &&
                cad_cadenas_compara("planta", "planos") > 0 && cad_longitud_cadena("planos") == 6 &&
                cad_cadenas_iguales("ab", "ab") == CIERTO,
            15, "cad_cadenas_compara, cad_longitud_cadena");

  escritor = ctxt_crea_en_memoria(FALSO);
  utilgen_escribe_include(escritor, "planos.h");
  texto = ctxt_texto_memoria(escritor, &num);
  comprueba(iguales_n(texto, num, "#include \"planos.h\"\n") && ctxt_cierra(&escritor) == CIERTO,
            16, "an include line through a memory writer");

  fm = fichmem_crea_de_bytes(digitos, 9);
  comprueba(fm != 0 && fichmem_calcula_crc32(fm) == 0xCBF43926u, 17, "fichmem_calcula_crc32");
  fichmem_destruye(&fm);

  a.valor = 1234567;
  b.valor = 1234567;
  c.valor = -1234567;
  comprueba(fistruct_nousar_son_iguales(&a, &b, graba_registro) == CIERTO &&
                fistruct_nousar_son_iguales(&a, &c, graba_registro) == FALSO,
            18, "fistruct_nousar_son_iguales");

  ExitProcess(primer_fallo);
}
