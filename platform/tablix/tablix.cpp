// Placeholder definitions, replaced by the real implementation.
#include "tablix.h"
#pragma GCC diagnostic ignored "-Wunused-parameter"
extern "C" {
ArrCADENA * arr_CreaCADENA(uint32_t reserva) { return {}; }
void arr_AppendCADENA(ArrCADENA *lista, const char *texto) {}
void arr_InsertarCADENA(ArrCADENA *lista, uint32_t indice, const char *texto) {}
const char * arr_GetCADENA(const ArrCADENA *lista, uint32_t indice) { return {}; }
uint32_t arr_NumElemsCADENA(const ArrCADENA *lista) { return {}; }
ArrCADENA * arr_CopiaCADENA(const ArrCADENA *lista) { return {}; }
void arr_QSortCADENA(ArrCADENA *lista, arr_func_compara_cadenas compara) {}
void nousar_RecorreCADENA(ArrCADENA *lista, arr_func_recorre_cadenas funcion, void *datos, const char *ubicacion, int linea) {}
void arr_BorraCADENA(ArrCADENA *lista, uint32_t indice) {}
void arr_DestruyeCADENA(ArrCADENA **lista) {}
ArrPunto2D * arr_CreaPunto2D(uint32_t reserva) { return {}; }
void arr_AppendPunto2D(ArrPunto2D *array, double x, double y) {}
uint32_t arr_NumElemsPunto2D(const ArrPunto2D *array) { return {}; }
void arr_GetPunto2D(const ArrPunto2D *array, uint32_t indice, double *x, double *y) {}
void arr_DestruyePunto2D(ArrPunto2D **array) {}
uint32_t arr_num_listas_vivas(void) { return {}; }
}
