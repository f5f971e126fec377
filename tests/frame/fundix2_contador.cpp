// A fundix2.dll that counts the calls made for the network unit name.
static long llamadas = 0;
extern "C" __declspec(dllexport) const char *subred_nombre_unidad(int) {
  ++llamadas;
  return "unidad_contada";
}
extern "C" __declspec(dllexport) long fundix2_llamadas(void) { return llamadas; }
