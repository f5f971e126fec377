#!/usr/bin/env python3
"""Compares the benchmark runs of two builds and says whether ours got slower.

    compara.py [--threshold PCT] BASE_DIR NEW_DIR

Each directory holds, per benchmark program, a folder of the program's
Google Benchmark JSON outputs, one per round (PROGRAM/ROUND.json; the
Windows program's JSON has the same shape).  A row counts by the median of
its real time over the rounds.  For every row the table gives the two
medians, the ratio new / base (above 1: the new build is slower), the
spread of each side's rounds ((max - min) / median) and the verdict.

Our rows (zundra's functions) slower by more than the threshold are marked
SLOWER and make the exit status 1.  The reference rows (zlib, libdeflate,
cereal, the C library) are the same code in both builds: they show how much
the machine itself moved, and one that moved by more than the threshold
brings a warning that the comparison is noisy.  Which row is ours and which
a reference comes from the row list of tabla.py (a benchmark it does not
name goes with its family, the name before "/"; one of no known family
counts as ours).  A row that only one build has (a benchmark added or
removed) is shown and not judged.  Exit status 2 when a program's output or
a row reported an error (and none of ours is slower).
"""

import argparse
import glob
import json
import os
import re
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tabla  # noqa: E402

ESCALA = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def clases():
    """Our benchmark names and the references' ones, native and Windows, and
    the families (the name before any "/argument") of each."""
    nuestros, referencias = set(), set()
    for f in tabla.filas(True, True):
        a, b = tabla.nombres_de_fila(f)
        nuestros.update(a)
        referencias.update(b)
    referencias -= nuestros
    familia = lambda n: n.split("/")[0]  # noqa: E731
    return (nuestros | {familia(n) for n in nuestros},
            referencias | {familia(n) for n in referencias} - {familia(n) for n in nuestros})


def lee_lado(carpeta):
    """name -> list of real times (ns) over the rounds, names in the order
    the programs print them, and the errors (name -> message)."""
    tiempos, orden, errores = {}, [], {}
    for programa in sorted(os.listdir(carpeta)) if os.path.isdir(carpeta) else []:
        prefijo = "win32 " if programa == "bench_windows" else ""
        for ruta in sorted(glob.glob(os.path.join(carpeta, programa, "*.json"))):
            try:
                with open(ruta, encoding="utf-8") as f:
                    texto = f.read()
                # Google Benchmark leaves the file empty when a filter left
                # none of the program's benchmarks.
                datos = json.loads(texto) if texto.strip() else {}
            except (OSError, ValueError) as e:
                errores[f"{programa} ({os.path.basename(ruta)})"] = f"unreadable output: {e}"
                continue
            for b in datos.get("benchmarks", []):
                if b.get("run_type", "iteration") != "iteration":
                    continue
                nombre = prefijo + re.sub(r"/(real|manual)_time$", "",
                                          b.get("run_name", b["name"]))
                # A run in turns counts by its sides (counters LABEL_ns, as
                # NAME#LABEL), each judged as what it is, ours or a reference.
                lados = [(f"{nombre}#{k[:-3]}", v) for k, v in b.items()
                         if nombre.startswith("BM_turnos_") and k.endswith("_ns")]
                for n, v in lados or [(nombre, None)]:
                    if n not in tiempos:
                        tiempos[n] = []
                        orden.append(n)
                    if b.get("error_occurred"):
                        errores[n] = b.get("error_message", "error")
                        continue
                    tiempos[n].append(v if v is not None
                                      else b["real_time"] * ESCALA[b.get("time_unit", "ns")])
    return tiempos, orden, errores


def tiempo(t_ns):
    if t_ns >= 1e6:
        return f"{t_ns / 1e6:.4g} ms"
    if t_ns >= 1e3:
        return f"{t_ns / 1e3:.4g} us"
    return f"{t_ns:.4g} ns"


def dispersion(valores):
    if len(valores) < 2:
        return "-"
    return f"{100 * (max(valores) - min(valores)) / statistics.median(valores):.0f}%"


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--threshold", type=float, default=10.0,
                   help="percent slower that fails a row (default 10)")
    p.add_argument("--base-name", default="base")
    p.add_argument("--new-name", default="new")
    p.add_argument("base")
    p.add_argument("nuevo")
    a = p.parse_args()
    limite = 1 + a.threshold / 100

    nuestros, referencias = clases()
    tb, orden_b, eb = lee_lado(a.base)
    tn, orden_n, en = lee_lado(a.nuevo)
    orden = orden_b + [n for n in orden_n if n not in tb]

    cabecera = ["row", f"base ({a.base_name})", f"new ({a.new_name})", "ratio",
                "spread base/new", "verdict"]
    lineas, lentas, movidas, faltan = [], [], [], []
    for nombre in orden:
        vb, vn = tb.get(nombre, []), tn.get(nombre, [])
        ref = nombre in referencias or (nombre not in nuestros
                                        and nombre.split("/")[0] in referencias)
        mb = statistics.median(vb) if vb else None
        mn = statistics.median(vn) if vn else None
        if mb is None or mn is None:
            lado = "base" if mb is None else "new"
            error = (eb if mb is None else en).get(nombre)
            veredicto = f"error in {lado}: {error}" if error else f"not in {lado}"
            faltan.append(nombre)
            lineas.append([nombre, tiempo(mb) if mb else "-", tiempo(mn) if mn else "-", "-",
                           "", veredicto])
            continue
        razon = mn / mb
        fuera = razon > limite or razon < 1 / limite
        if ref:
            veredicto = "reference, MOVED" if fuera else "reference"
            if fuera:
                movidas.append(nombre)
        elif razon > limite:
            veredicto = "SLOWER"
            lentas.append(nombre)
        elif razon < 1 / limite:
            veredicto = "faster"
        else:
            veredicto = "same"
        if not ref and nombre not in nuestros and nombre.split("/")[0] not in nuestros:
            veredicto += " (unlisted row, counted as ours)"
        lineas.append([nombre, tiempo(mb), tiempo(mn), f"{razon:.3f}",
                       f"{dispersion(vb)} / {dispersion(vn)}", veredicto])

    anchos = [max(len(c[i]) for c in [cabecera] + lineas) for i in range(len(cabecera))]

    def fila(celdas):
        return "| " + " | ".join(c.ljust(anchos[i]) for i, c in enumerate(celdas)) + " |"

    print(fila(cabecera))
    print("|" + "|".join("-" * (w + 2) for w in anchos) + "|")
    for linea in lineas:
        print(fila(linea))
    print()
    print("Times: the median of each side's rounds (real time per iteration).  ratio: new / base")
    print(f"(above 1: the new build is slower).  Threshold: {a.threshold:g}%.  win32: the 32-bit")
    print("Windows build under wine.")
    for nombre, mensaje in sorted({**eb, **en}.items()):
        if nombre not in tb and nombre not in tn:
            print(f"error: {nombre}: {mensaje}")
    if movidas:
        print(f"WARNING: the machine was noisy: {len(movidas)} reference row(s), the same code in"
              f" both builds, moved by more than {a.threshold:g}% ({', '.join(movidas)}); rerun"
              " on a quieter machine or pin cores (ZUNDRA_BENCH_CPUS) before trusting a verdict.")
    if lentas:
        print(f"{len(lentas)} of our rows slower by more than {a.threshold:g}%: "
              + ", ".join(lentas))
    else:
        print(f"None of our rows is slower by more than {a.threshold:g}%.")
    if faltan:
        print(f"{len(faltan)} row(s) measured on one side only: " + ", ".join(faltan))
    if lentas:
        return 1
    return 2 if eb or en else 0


if __name__ == "__main__":
    sys.exit(main())
