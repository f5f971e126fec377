#!/usr/bin/env python3
"""Prints the benchmark table from the JSON output of the bench programs.

    tabla.py NATIVE_DIR [WINDOWS_JSON]

NATIVE_DIR holds one Google Benchmark JSON file per program (bench_*.json);
WINDOWS_JSON is what bench_windows.exe wrote (same shape), if it ran.  Each
benchmark counts by its best real time over the repetitions.  For every
row: our figure, the reference's, the speed ratio (reference time / our
time, so above 1 means ours is faster), the target and whether it is met,
and the same figures from the Windows build where that row runs there.
Growth rows give how many times longer the larger input took, for ours and
for the reference, beside the growth the target asks for.
"""

import glob
import json
import os
import re
import sys

KIB = 1 << 10
MIB = 1 << 20


def lee(ruta, tiempos, errores, origen):
    """Adds the best real time (ns) of each benchmark of one JSON file.
    Names are unique across the programs; origen (name -> file) catches a
    name that two programs use."""
    escala = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    with open(ruta, encoding="utf-8") as f:
        datos = json.load(f)
    for b in datos.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration":
            continue
        nombre = re.sub(r"/real_time$", "", b.get("run_name", b["name"]))
        if origen.setdefault(nombre, ruta) != ruta:
            print(f"tabla.py: {nombre} is in {origen[nombre]} and {ruta}", file=sys.stderr)
        if b.get("error_occurred"):
            errores[nombre] = b.get("error_message", "error")
            continue
        t = b["real_time"] * escala[b.get("time_unit", "ns")]
        tiempos[nombre] = min(t, tiempos.get(nombre, t))


def tiene_vpclmulqdq():
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as f:
            return re.search(r"\bvpclmulqdq\b", f.read()) is not None
    except OSError:
        return False


# ---- figures ---------------------------------------------------------------


def si(valor):
    for limite, sufijo in ((1e9, "G"), (1e6, "M"), (1e3, "k")):
        if valor >= limite:
            return f"{valor / limite:.3g}{sufijo}"
    return f"{valor:.3g}"


def cifra(t_ns, unidad, cantidad):
    """How a time reads in the row's unit: a rate, or the time itself."""
    if unidad == "B/s":
        return f"{si(cantidad / (t_ns * 1e-9))}B/s"
    if unidad == "rec/s":
        return f"{si(cantidad / (t_ns * 1e-9))} rec/s"
    if t_ns >= 1e6:
        return f"{t_ns / 1e6:.3g} ms"
    if t_ns >= 1e3:
        return f"{t_ns / 1e3:.3g} us"
    return f"{t_ns:.3g} ns"


def veces_texto(x):
    return f"{x:.3g}x"


def texto_objetivo(minimo):
    """A minimum speed ratio as the target reads: "within 1.5x" for one
    below 1 (ours may be that much slower), ">= 5x" otherwise."""
    if not minimo:
        return ""
    if minimo < 1:
        return f"within {1 / minimo:.3g}x (>= {minimo:.3g}x)"
    return f">= {minimo:.3g}x"


# ---- rows ----------------------------------------------------------------------

# A comparison: label, ours, reference, unit ("B/s", "rec/s" or "time"),
# amount per run (bytes or records), the minimum speed ratio (None: no
# target), the Windows pair (ours, reference) and the target's text.  A
# growth: label, ours (small, large), reference (small, large) and the
# ideal growth.


def comparacion(etiqueta, nuestro, referencia, unidad, cantidad, minimo=None, win=None,
                objetivo=None):
    return {"tipo": "c", "etiqueta": etiqueta, "nuestro": nuestro, "referencia": referencia,
            "unidad": unidad, "cantidad": cantidad, "minimo": minimo, "win": win,
            "objetivo": objetivo if objetivo is not None else texto_objetivo(minimo)}


def crecimiento(etiqueta, nuestros, referencias, ideal):
    return {"tipo": "g", "etiqueta": etiqueta, "nuestros": nuestros,
            "referencias": referencias, "ideal": ideal}


def filas(vpclmul):
    """The rows, in the order of the performance table."""
    r = []

    # CRC-32 (bench/crc32.cpp); on Windows against slicing-by-8 (see the notes).
    for n, texto in ((4 * KIB, "4 KiB"), (MIB, "1 MiB"), (64 * MIB, "64 MiB")):
        ours = f"BM_crc32_quibio/{n}"
        win = (f"BM_crc32_nuestro/{n}", f"BM_crc32_slicing8/{n}")
        r.append(comparacion(f"CRC-32 {texto} vs zlib crc32", ours, f"BM_crc32_zlib/{n}", "B/s",
                             n))
        minimo = 1.5 if (n == MIB and vpclmul) else 1.0
        r.append(comparacion(f"CRC-32 {texto} vs libdeflate", ours, f"BM_crc32_libdeflate/{n}",
                             "B/s", n, minimo, win))
        if n == 64 * MIB:
            r.append(comparacion(f"CRC-32 {texto} vs memcmp bandwidth", ours, f"BM_memcmp/{n}",
                                 "B/s", n, 0.9, (win[0], f"BM_memcmp/{n}"), ">= 0.9x"))

    # Records.
    def reg(etiqueta, nuestro, referencia, unidad, cantidad, minimo):
        r.append(comparacion(etiqueta, nuestro, referencia, unidad, cantidad, minimo,
                             (nuestro, referencia)))

    reg("son_iguales, 1 MiB record vs memcpy+memcmp", "BM_iguales_nuestro",
        "BM_iguales_memcpy", "B/s", MIB, 1 / 1.5)
    reg("calcula_crc32, 1 MiB record vs memcpy+CRC", "BM_crc_nuestro", "BM_crc_memcpy", "B/s",
        MIB, None)
    for que, texto in (("escribe", "write"), ("lee", "read")):
        reg(f"binary record {texto} vs cereal binary", f"BM_bin_{que}_nuestro",
            f"BM_bin_{que}_cereal", "rec/s", 1, 1.0)
        reg(f"binary record {texto} vs memcpy encoder", f"BM_bin_{que}_nuestro",
            f"BM_bin_{que}_memcpy", "rec/s", 1, 0.5)
    for que, texto in (("escribe", "write"), ("lee", "read")):
        reg(f"text record {texto} vs cereal JSON", f"BM_texto_{que}_nuestro",
            f"BM_texto_{que}_cereal", "rec/s", 1, 5.0)
    # The text encoding's double formatter (bench/decimal.cpp), per 1,000 doubles.
    for que, texto in (("serie", "the record's sequence"), ("azar", "random bits")):
        r.append(comparacion(f"1,000 doubles to text ({texto}) vs to_chars",
                             f"BM_decimal_{que}_nuestro", f"BM_decimal_{que}_to_chars", "time",
                             1000))

    # cad_concatena.
    for n in (10000, 100000, 1000000):
        r.append(comparacion(f"cad_concatena {n:,} x 10 B vs std::string",
                             f"BM_concatena_nuestro/{n}", f"BM_concatena_std/{n}", "time", n,
                             0.5 if n == 1000000 else None))
    r.append(crecimiento("cad_concatena growth 10k -> 1M appends",
                         ("BM_concatena_nuestro/10000", "BM_concatena_nuestro/1000000"),
                         ("BM_concatena_std/10000", "BM_concatena_std/1000000"), 100.0))

    # Literals.
    for bm, texto in (("BM_divide", "literal splitter"), ("BM_divide_ancho", "wide splitter"),
                      ("BM_lineas", "lines function"), ("BM_lineas_ancho", "lines, wide")):
        for n, tam in ((MIB, "1 MiB"), (16 * MIB, "16 MiB")):
            r.append(comparacion(f"{texto} {tam} vs memcpy", f"{bm}/{n}", f"BM_memcpy/{n}",
                                 "B/s", n, 0.1))
        r.append(crecimiento(f"{texto} growth 1 -> 16 MiB", (f"{bm}/{MIB}", f"{bm}/{16 * MIB}"),
                             (f"BM_memcpy/{MIB}", f"BM_memcpy/{16 * MIB}"), 16.0))

    # Include lists.
    for n in (10000, 100000):
        r.append(comparacion(f"include list {n:,} vs sort+unique", f"BM_includes_nuestro/{n}",
                             f"BM_includes_sort_unique/{n}", "time", n))
    r.append(crecimiento("include list growth 10k -> 100k",
                         ("BM_includes_nuestro/10000", "BM_includes_nuestro/100000"),
                         ("BM_includes_sort_unique/10000", "BM_includes_sort_unique/100000"),
                         12.5))

    r.append(comparacion("text writer 1,000,000 lines vs fwrite", "BM_texto_nuestro",
                         "BM_texto_fwrite", "time", 1, 1 / 1.5))
    r.append(comparacion("16 MiB memory file, loopback vs send/recv", "BM_socket_nuestro",
                         "BM_socket_send_recv", "B/s", 16 * MIB, 1 / 1.2))
    return r


# ---- the table -------------------------------------------------------------------


def tabla(nativo, windows, vpclmul):
    t, e = nativo
    tw, ew = windows if windows else ({}, {})
    notas = []

    def nota(texto):
        if texto not in notas:
            notas.append(texto)
        return f"[{notas.index(texto) + 1}]"

    def figura(tiempos, errores, nombre, unidad, cantidad, fuente):
        if nombre in tiempos:
            return cifra(tiempos[nombre], unidad, cantidad), tiempos[nombre]
        if nombre in errores:
            return "error " + nota(f"{fuente} {nombre}: {errores[nombre]}"), None
        return "-", None

    cabecera = ["row", "ours", "reference", "ratio", "target", "met",
                "Windows ours", "Windows ref", "Windows ratio"]
    lineas = []
    for f in filas(vpclmul):
        if f["tipo"] == "c":
            u, q = f["unidad"], f["cantidad"]
            a, ta = figura(t, e, f["nuestro"], u, q, "native")
            b, tb = figura(t, e, f["referencia"], u, q, "native")
            razon = veces_texto(tb / ta) if ta and tb else "-"
            objetivo = f["objetivo"]
            cumple = ""
            if f["minimo"] and ta and tb:
                cumple = "yes" if tb / ta >= f["minimo"] else "NO"
            wa = wb = wr = ""
            if f["win"] and windows:
                wa, twa = figura(tw, ew, f["win"][0], u, q, "Windows")
                wb, twb = figura(tw, ew, f["win"][1], u, q, "Windows")
                wr = veces_texto(twb / twa) if twa and twb else "-"
            lineas.append([f["etiqueta"], a, b, razon, objetivo, cumple, wa, wb, wr])
        else:
            def veces(par):
                x, y = t.get(par[0]), t.get(par[1])
                return y / x if x and y else None

            g, gr = veces(f["nuestros"]), veces(f["referencias"])
            ideal = f["ideal"]
            cumple = ""
            if g is not None:
                cumple = "yes" if g <= 1.5 * max(ideal, gr or 0) else "NO"
            lineas.append([f["etiqueta"], f"{g:.1f}x" if g else "-",
                           f"{gr:.1f}x" if gr else "-", "", f"~{ideal:g}x", cumple,
                           "", "", ""])

    anchos = [max(len(c[i]) for c in [cabecera] + lineas) for i in range(len(cabecera))]

    def fila(celdas):
        return "| " + " | ".join(c.ljust(anchos[i]) for i, c in enumerate(celdas)) + " |"

    print(fila(cabecera))
    print("|" + "|".join("-" * (w + 2) for w in anchos) + "|")
    for l in lineas:
        print(fila(l))
    print()
    print("ratio: reference time / our time (above 1: ours is faster).  Growth rows: how many")
    print("times longer the larger input took, ours and reference; met when ours stays within")
    print("1.5 times the larger of the ideal growth and the reference's.")
    print("Windows: the 32-bit build under wine; zlib and libdeflate do not exist for it, so the")
    print("CRC rows' reference there is a slicing-by-8 CRC-32 compiled in the same program (and")
    print("the record checksum's CRC too); cereal and the memcpy encoder are the same code.")
    if vpclmul:
        print("This CPU has VPCLMULQDQ: CRC-32 of 1 MiB is held to 1.5x libdeflate.")
    print("-: not measured (its program or benchmark is missing).")
    if not windows:
        print("The Windows build was not run.")
    for i, n in enumerate(notas):
        print(f"[{i + 1}] {n}")


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    t, e = {}, {}
    origen = {}
    for ruta in sorted(glob.glob(os.path.join(sys.argv[1], "bench_*.json"))):
        lee(ruta, t, e, origen)
    windows = None
    if len(sys.argv) == 3 and os.path.exists(sys.argv[2]):
        windows = ({}, {})
        lee(sys.argv[2], *windows, {})
    tabla((t, e), windows, tiene_vpclmulqdq())


if __name__ == "__main__":
    main()
