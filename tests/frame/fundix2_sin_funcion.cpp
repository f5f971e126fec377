// A fundix2.dll that lacks subred_nombre_unidad: binding it must raise
// the delay-load exception for a missing function.
extern "C" __declspec(dllexport) int fundix2_otra_funcion(void) { return 0; }
