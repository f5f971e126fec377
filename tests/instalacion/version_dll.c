/* version_dll.c - checks the version resource of Windows DLLs.
 *   version_dll VERSION DLL...
 * Each DLL must carry a VERSIONINFO whose file and product versions are
 * VERSION (major.minor.patch, build 0), typed as a DLL, with the strings
 * CompanyName and ProductName "zundra", FileVersion and ProductVersion
 * VERSION and OriginalFilename the DLL's own file name.  Prints what
 * differs and exits 1; 0 when every DLL is right. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

/* The string NOMBRE of the U.S. English, Unicode block, or "". */
static const char *texto_version(const void *datos, const char *nombre) {
  char ruta[128];
  void *valor = NULL;
  UINT longitud = 0;
  snprintf(ruta, sizeof ruta, "\\StringFileInfo\\040904B0\\%s", nombre);
  if (!VerQueryValueA(datos, ruta, &valor, &longitud) || valor == NULL) {
    return "";
  }
  return (const char *)valor;
}

/* Checks one DLL; returns the number of faults found. */
static int comprueba(const char *dll, const char *version, DWORD ms, DWORD ls) {
  static const char *const fijos[][2] = {{"CompanyName", "zundra"}, {"ProductName", "zundra"}};
  const char *nombre = dll;
  const char *p;
  DWORD sobra = 0;
  DWORD talla = GetFileVersionInfoSizeA(dll, &sobra);
  void *datos;
  VS_FIXEDFILEINFO *fijo = NULL;
  UINT longitud = 0;
  int fallos = 0;
  size_t i;

  for (p = dll; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') {
      nombre = p + 1;
    }
  }
  if (talla == 0) {
    printf("%s: no version resource (error %lu)\n", dll, (unsigned long)GetLastError());
    return 1;
  }
  datos = malloc(talla);
  if (datos == NULL || !GetFileVersionInfoA(dll, 0, talla, datos)) {
    printf("%s: the version resource cannot be read\n", dll);
    free(datos);
    return 1;
  }
  if (!VerQueryValueA(datos, "\\", (void **)&fijo, &longitud) || fijo == NULL ||
      longitud < sizeof *fijo || fijo->dwSignature != 0xFEEF04BDu) {
    printf("%s: no fixed version block\n", dll);
    free(datos);
    return 1;
  }
  if (fijo->dwFileVersionMS != ms || fijo->dwFileVersionLS != ls ||
      fijo->dwProductVersionMS != ms || fijo->dwProductVersionLS != ls) {
    printf("%s: version %08lx.%08lx, product %08lx.%08lx; expected %08lx.%08lx\n", dll,
           (unsigned long)fijo->dwFileVersionMS, (unsigned long)fijo->dwFileVersionLS,
           (unsigned long)fijo->dwProductVersionMS, (unsigned long)fijo->dwProductVersionLS,
           (unsigned long)ms, (unsigned long)ls);
    ++fallos;
  }
  if (fijo->dwFileType != VFT_DLL) {
    printf("%s: file type %lu, not a DLL\n", dll, (unsigned long)fijo->dwFileType);
    ++fallos;
  }
  for (i = 0; i < sizeof fijos / sizeof fijos[0]; ++i) {
    if (strcmp(texto_version(datos, fijos[i][0]), fijos[i][1]) != 0) {
      printf("%s: %s is \"%s\"\n", dll, fijos[i][0], texto_version(datos, fijos[i][0]));
      ++fallos;
    }
  }
  if (strcmp(texto_version(datos, "FileVersion"), version) != 0 ||
      strcmp(texto_version(datos, "ProductVersion"), version) != 0) {
    printf("%s: FileVersion \"%s\", ProductVersion \"%s\"\n", dll,
           texto_version(datos, "FileVersion"), texto_version(datos, "ProductVersion"));
    ++fallos;
  }
  if (_stricmp(texto_version(datos, "OriginalFilename"), nombre) != 0) {
    printf("%s: OriginalFilename is \"%s\"\n", dll, texto_version(datos, "OriginalFilename"));
    ++fallos;
  }
  free(datos);
  return fallos;
}

int main(int argc, char **argv) {
  unsigned mayor = 0, menor = 0, parche = 0;
  char resto;
  int fallos = 0;
  int i;

  if (argc < 3 || sscanf(argv[1], "%u.%u.%u%c", &mayor, &menor, &parche, &resto) != 3) {
    fputs("usage: version_dll MAJOR.MINOR.PATCH DLL...\n", stderr);
    return 2;
  }
  for (i = 2; i < argc; ++i) {
    fallos += comprueba(argv[i], argv[1], (DWORD)(mayor << 16 | menor), (DWORD)(parche << 16));
  }
  return fallos == 0 ? 0 : 1;
}
