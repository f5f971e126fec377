// ubicaciones.h - the location texts that name each unit in reports.
#ifndef ZUNDRA_UBICACIONES_H
#define ZUNDRA_UBICACIONES_H

namespace zundra {

inline constexpr const char kUbicacionApt2dgen[] = "apt2dgen (ZUNDRA.DLL)";
inline constexpr const char kUbicacionExttradu[] = "exttradu (ZUNDRA.DLL)";
inline constexpr const char kUbicacionFechagen[] = "fechagen (ZUNDRA.DLL)";
inline constexpr const char kUbicacionFistruct[] = "fistruct (ZUNDRA.DLL)";
inline constexpr const char kUbicacionGenpath[] = "genpath (ZUNDRA.DLL)";
inline constexpr const char kUbicacionUtilgen[] = "utilgen (ZUNDRA.DLL)";

}  // namespace zundra

#endif
