#!/usr/bin/env python3
"""Prints the benchmark table from the JSON output of the bench programs.

    tabla.py NATIVE_DIR [WINDOWS_JSON] [--windows64 JSON] [--segunda NATIVE_DIR2]
             [--markdown FILE] [--grafico PNG] [--docs DOC]

NATIVE_DIR holds one Google Benchmark JSON file per program (bench_*.json);
WINDOWS_JSON is what the 32-bit bench_windows.exe wrote (same shape), if it
ran, and --windows64 what the 64-bit one wrote.  Each
benchmark counts by its best real time over the repetitions.  For every
row: our figure, the reference's, the speed ratio (reference time / our
time, so above 1 means ours is faster), the target and whether it is met,
and the same figures from the Windows build where that row runs there.
Growth rows give how many times longer the larger input took, for ours and
for the reference, beside the growth the target asks for.  Above the table:
the processor, the versions of the references and tools, and the file
systems of the file rows.  --grafico draws the ratios as a chart (needs
matplotlib), --markdown writes the same table for the docs, and --docs puts
it in a markdown file between its markers.  --segunda names a second run's
native results: a row whose verdict differs there reads "varies", with
both ratios.  Two programs that define one benchmark name stop the table.
"""

import argparse
import glob
import json
import os
import re
import subprocess
import sys

KIB = 1 << 10
MIB = 1 << 20


def lee(ruta, tiempos, errores, origen, contexto=None):
    """Adds the best real time (ns) of each benchmark of one JSON file, and
    its context (machine, versions, folders) to contexto.  Names are unique
    across the programs; origen (name -> file) catches a name that two
    programs define, and the table is refused then."""
    escala = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    with open(ruta, encoding="utf-8") as f:
        datos = json.load(f)
    if contexto is not None:
        contexto.update(datos.get("context", {}))
    for b in datos.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration":
            continue
        nombre = re.sub(r"/(real|manual)_time$", "", b.get("run_name", b["name"]))
        # Two programs that define one name measure two things under it:
        # no table from them.
        if origen.setdefault(nombre, ruta) != ruta:
            sys.exit(f"tabla.py: {nombre} is defined by both {origen[nombre]} and {ruta}")
        if b.get("error_occurred"):
            errores[nombre] = b.get("error_message", "error")
            continue
        t = b["real_time"] * escala[b.get("time_unit", "ns")]
        tiempos[nombre] = min(t, tiempos.get(nombre, t))
        # A run in turns: each side's mean time is a counter LABEL_ns, read
        # as the benchmark NAME#LABEL.
        if nombre.startswith("BM_turnos_"):
            for clave, valor in b.items():
                if clave.endswith("_ns") and isinstance(valor, (int, float)):
                    lado = f"{nombre}#{clave[:-3]}"
                    tiempos[lado] = min(valor, tiempos.get(lado, valor))


def banderas():
    """Whether the processor has VPCLMULQDQ, and AVX-512 (F) beside it."""
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as f:
            texto = f.read()
    except OSError:
        return False, False
    v = re.search(r"\bvpclmulqdq\b", texto) is not None
    return v, v and re.search(r"\bavx512f\b", texto) is not None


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
                objetivo=None, tasa=None):
    """referencia: one benchmark, or a tuple whose fastest counts.  A name
    "win:NAME" is the Windows program's.  tasa: a rate (bytes per second)
    that ours must reach, instead of a ratio."""
    if objetivo is None:
        objetivo = f">= {si(tasa)}B/s" if tasa else texto_objetivo(minimo)
    return {"tipo": "c", "etiqueta": etiqueta, "nuestro": nuestro, "referencia": referencia,
            "unidad": unidad, "cantidad": cantidad, "minimo": minimo, "win": win,
            "objetivo": objetivo, "tasa": tasa}


def crecimiento(etiqueta, nuestros, referencias, ideal, solo_ideal=False):
    """solo_ideal: met when ours stays within 1.5 times the ideal growth,
    whatever the reference's."""
    return {"tipo": "g", "etiqueta": etiqueta, "nuestros": nuestros,
            "referencias": referencias, "ideal": ideal, "solo_ideal": solo_ideal}


def filas(vpclmul, avx512=False, nombres=()):
    """The rows, in the order of the performance table.  nombres: the
    benchmarks measured, for the rows that exist only when a program has
    them (one CRC-32 row per path the processor could run)."""
    r = []

    # CRC-32 (bench/crc32.cpp); on Windows against slicing-by-8 (see the
    # notes).  The memory's read rate on one core (bench/memoria.cpp alone):
    # the faster of the sum of 64-bit words at the widest vector width and
    # memcmp of a buffer with itself.
    for n, texto in ((4 * KIB, "4 KiB"), (MIB, "1 MiB"), (64 * MIB, "64 MiB")):
        ours = f"BM_crc32_quibio/{n}"
        win = (f"BM_crc32_nuestro/{n}", f"BM_crc32_slicing8/{n}")
        r.append(comparacion(f"CRC-32 {texto} vs zlib crc32", ours, f"BM_crc32_zlib/{n}", "B/s",
                             n))
        minimo = 1.0
        if n == MIB and vpclmul:
            minimo = 3.2 if avx512 else 1.8
        r.append(comparacion(f"CRC-32 {texto} vs libdeflate", ours, f"BM_crc32_libdeflate/{n}",
                             "B/s", n, minimo, win))
        caminos = sorted({m.group(1) for m in (re.fullmatch(rf"BM_crc32_quibio_(\w+)/{n}", x)
                                               for x in nombres) if m})
        for c in caminos:
            r.append(comparacion(f"CRC-32 {texto}, {c} path alone vs libdeflate",
                                 f"BM_crc32_quibio_{c}/{n}", f"BM_crc32_libdeflate/{n}", "B/s", n,
                                 1.8 if n == MIB and "256" in c else None))
        if n == 64 * MIB:
            r.append(comparacion(f"CRC-32 {texto} vs one core's read rate", ours,
                                 (f"BM_lectura_ancha/{n}", f"BM_lectura_memcmp_mismo/{n}"),
                                 "B/s", n, 0.9))
        if n == MIB:
            r.append(comparacion(f"CRC-32 {texto}, Windows 32-bit vs native libdeflate",
                                 "win:" + win[0], f"BM_crc32_libdeflate/{n}", "B/s", n, 1.0))

    # Records.
    def reg(etiqueta, nuestro, referencia, unidad, cantidad, minimo, win=True):
        par = None
        if win:
            par = (nuestro, referencia)
        r.append(comparacion(etiqueta, nuestro, referencia, unidad, cantidad, minimo, par))

    reg("son_iguales, 1 MiB record vs memcpy+memcmp", "BM_iguales_nuestro",
        "BM_iguales_memcpy", "B/s", MIB, 1 / 1.5)
    reg("calcula_crc32, 1 MiB record vs memcpy+CRC", "BM_crc_nuestro", "BM_crc_memcpy", "B/s",
        MIB, None)
    reg("binary write vs cereal binary, reused buffer", "BM_bin_escribe_nuestro",
        ("BM_bin_escribe_cereal_reusa", "BM_bin_escribe_cereal_cadena"), "rec/s", 1, 0.85)
    reg("binary write vs cereal binary, new stream per record", "BM_bin_escribe_nuestro",
        "BM_bin_escribe_cereal_nuevo", "rec/s", 1, None)
    # The floor: our very bytes (names, kinds, header, CRC-32) by memcpy into
    # a block that is not cleared, new per record, or one reused.
    reg("binary write vs memcpy encoder + our CRC-32, new block", "BM_bin_escribe_nuestro",
        "BM_bin_escribe_memcpy_crc", "rec/s", 1, 0.8)
    reg("binary write vs memcpy encoder + our CRC-32, reused block", "BM_bin_escribe_nuestro",
        "BM_bin_escribe_memcpy_crc_reusa", "rec/s", 1, None)
    reg("binary write vs memcpy encoder", "BM_bin_escribe_nuestro", "BM_bin_escribe_memcpy",
        "rec/s", 1, None)
    reg("binary read vs cereal binary, new record, reused stream", "BM_bin_lee_nuestro",
        "BM_bin_lee_cereal_flujo", "rec/s", 1, 1.0)
    reg("binary read vs cereal binary, new record, new stream", "BM_bin_lee_nuestro",
        "BM_bin_lee_cereal", "rec/s", 1, None)
    reg("binary read vs cereal binary, reused record", "BM_bin_lee_nuestro",
        "BM_bin_lee_cereal_reusa", "rec/s", 1, None)
    reg("binary read vs memcpy decoder", "BM_bin_lee_nuestro", "BM_bin_lee_memcpy", "rec/s", 1,
        None)
    # Editable text, on tmpfs and on disk; Windows has the disk rows only.
    for sitio, texto in (("tmpfs", "tmpfs"), ("disco", "disk")):
        win = sitio == "disco"
        reg(f"text write vs cereal JSON, {texto}", f"BM_texto_escribe_nuestro/{sitio}",
            f"BM_texto_escribe_cereal/{sitio}", "rec/s", 1, 5.0 if sitio == "tmpfs" else None,
            win)
        reg(f"text write vs durable replacement by hand, {texto}",
            f"BM_texto_escribe_nuestro/{sitio}",
            (f"BM_texto_escribe_durable/{sitio}", f"BM_texto_escribe_durable_tmpfile/{sitio}"),
            "rec/s", 1, None, win)
        if sitio == "disco":
            turnos = "BM_turnos_texto_escribe/disco#"
            reg("text write vs durable replacement by hand, disk, in turns", turnos + "nuestro",
                (turnos + "durable", turnos + "durable_tmpfile"), "rec/s", 1, 1 / 1.1, False)
        reg(f"text write vs cereal JSON made durable, {texto}",
            f"BM_texto_escribe_nuestro/{sitio}", f"BM_texto_escribe_cereal_durable/{sitio}",
            "rec/s", 1, None, win)
        reg(f"text read vs cereal JSON, {texto}", f"BM_texto_lee_nuestro/{sitio}",
            f"BM_texto_lee_cereal/{sitio}", "rec/s", 1, 10.0, win)
    # The text encoding's double formatter (bench/decimal.cpp), per 1,000 doubles.
    for que, texto in (("serie", "the record's sequence"), ("azar", "random bits")):
        r.append(comparacion(f"1,000 doubles to text ({texto}) vs to_chars",
                             f"BM_decimal_{que}_nuestro", f"BM_decimal_{que}_to_chars", "time",
                             1000))

    # cad_concatena, both sides in the same state of the allocator.
    for estado, texto in (("fresco", "fresh heap"), ("caliente", "warm heap")):
        for n in (10000, 100000, 1000000):
            r.append(comparacion(f"cad_concatena {n:,} x 10 B vs std::string, {texto}",
                                 f"BM_concatena_nuestro/{estado}/{n}",
                                 f"BM_concatena_std/{estado}/{n}", "time", n, 1.0))
    r.append(crecimiento("cad_concatena growth 10k -> 1M appends, warm heap",
                         ("BM_concatena_nuestro/caliente/10000",
                          "BM_concatena_nuestro/caliente/1000000"),
                         ("BM_concatena_std/caliente/10000", "BM_concatena_std/caliente/1000000"),
                         100.0))

    # Literals: a rate to reach at 16 MiB, and linear growth up to 256 MiB
    # (held to the ideal alone: memcpy's own growth is that of the caches).
    for bm, texto, tasa, tamanos in (
            ("BM_divide", "literal splitter", 3e9, (16, 256)),
            ("BM_divide_ancho", "wide splitter", None, (16,)),
            ("BM_lineas", "lines function", 1e9, (16, 256)),
            ("BM_lineas_ancho", "lines, wide", None, (16,))):
        n = 16 * MIB
        r.append(comparacion(f"{texto} 16 MiB (vs memcpy)", f"{bm}/{n}", f"BM_memcpy/{n}",
                             "B/s", n, tasa=tasa))
        for m in tamanos:
            r.append(crecimiento(f"{texto} growth 1 -> {m} MiB",
                                 (f"{bm}/{MIB}", f"{bm}/{m * MIB}"),
                                 (f"BM_memcpy/{MIB}", f"BM_memcpy/{m * MIB}"), float(m),
                                 solo_ideal=True))

    # Include lists.
    for n in (10000, 100000):
        r.append(comparacion(f"include list {n:,} vs sort+unique", f"BM_includes_nuestro/{n}",
                             f"BM_includes_sort_unique/{n}", "time", n))
    r.append(crecimiento("include list growth 10k -> 100k",
                         ("BM_includes_nuestro/10000", "BM_includes_nuestro/100000"),
                         ("BM_includes_sort_unique/10000", "BM_includes_sort_unique/100000"),
                         12.5))

    for sitio, texto in (("tmpfs", "tmpfs"), ("disco", "disk")):
        # The target against the same durability as ours; plain stdio,
        # which flushes nothing to the device, for information.
        r.append(comparacion(f"text writer 1,000,000 lines vs unlocked stdio + durable "
                             f"replacement by hand, {texto}", f"BM_texto_nuestro/{sitio}",
                             f"BM_texto_fwrite_durable/{sitio}", "time", 1, 1 / 1.5))
        r.append(comparacion(f"text writer 1,000,000 lines vs unlocked stdio, no flush, {texto}",
                             f"BM_texto_nuestro/{sitio}", f"BM_texto_fwrite/{sitio}", "time", 1))
    r.append(comparacion("16 MiB memory file, loopback vs send/recv", "BM_socket_nuestro",
                         "BM_socket_send_recv", "B/s", 16 * MIB, 1 / 1.2))
    return r


def nombres_de_fila(f):
    """Our benchmarks and the references' in a row, the Windows ones as
    "win32 NAME" (bench/compara.py's naming)."""
    def uno(n):
        return "win32 " + n[4:] if n.startswith("win:") else n

    def lista(x):
        return [uno(n) for n in (x if isinstance(x, tuple) else (x,))]

    if f["tipo"] == "g":
        return list(f["nuestros"]), list(f["referencias"])
    nuestros, refs = lista(f["nuestro"]), lista(f["referencia"])
    if f["win"]:
        nuestros += ["win32 " + n for n in lista(f["win"][0])]
        refs += ["win32 " + n for n in lista(f["win"][1])]
    return nuestros, refs


# ---- the table -------------------------------------------------------------------


def calcula(nativo, windows, vpclmul, avx512, windows64=None):
    """The table's lines, its notes and the chart's points.  windows64: the
    64-bit Windows build's results, a ratio column of their own."""
    t, e = nativo
    tw, ew = windows if windows else ({}, {})
    t64, _ = windows64 if windows64 else ({}, {})
    notas = []

    def nota(texto):
        if texto not in notas:
            notas.append(texto)
        return f"[{notas.index(texto) + 1}]"

    def tiempo(nombres):
        """The best time of the named benchmarks (a name or a tuple; "win:"
        for the Windows program's), the name that gave it, and an error."""
        mejor, cual, fallo = None, None, None
        for n in nombres if isinstance(nombres, tuple) else (nombres,):
            tt, ee, origen = (tw, ew, "Windows") if n.startswith("win:") else (t, e, "native")
            clave = n[4:] if n.startswith("win:") else n
            if clave in tt and (mejor is None or tt[clave] < mejor):
                mejor, cual = tt[clave], n
            elif clave in ee:
                fallo = nota(f"{origen} {clave}: {ee[clave]}")
        return mejor, cual, fallo

    def en_windows(nombres):
        if isinstance(nombres, tuple):
            return tuple("win:" + n for n in nombres)
        return "win:" + nombres

    def mejor64(nombres):
        ts = [t64[n] for n in (nombres if isinstance(nombres, tuple) else (nombres,)) if n in t64]
        return min(ts) if ts else None

    def figura(nombres, unidad, cantidad):
        x, cual, fallo = tiempo(nombres)
        if x is not None:
            return cifra(x, unidad, cantidad), x, cual
        return ("error " + fallo if fallo else "-"), None, None

    cabecera = ["row", "ours", "reference", "ratio", "target", "met",
                "Windows ours", "Windows ref", "Windows ratio"]
    if windows64:
        cabecera.append("Win64 ratio")
    lineas, puntos = [], []
    for f in filas(vpclmul, avx512, list(t) + ["win:" + n for n in tw]):
        if f["tipo"] == "c":
            u, q = f["unidad"], f["cantidad"]
            a, ta, _ = figura(f["nuestro"], u, q)
            b, tb, cual = figura(f["referencia"], u, q)
            if isinstance(f["referencia"], tuple) and cual:
                b += " " + nota(f"{f['etiqueta']}: the faster reference was {cual}")
            razon = tb / ta if ta and tb else None
            umbral = f["minimo"]
            if f["tasa"] and ta and tb:
                umbral = f["tasa"] * (tb * 1e-9) / q  # the rate as a ratio to the reference
            cumple = ""
            if f["tasa"] and ta:
                cumple = "yes" if q / (ta * 1e-9) >= f["tasa"] else "NO"
            elif f["minimo"] and razon:
                cumple = "yes" if razon >= f["minimo"] else "NO"
            wa = wb = wr = ""
            razon_w = None
            if f["win"] and windows:
                wa, twa, _ = figura(en_windows(f["win"][0]), u, q)
                wb, twb, _ = figura(en_windows(f["win"][1]), u, q)
                razon_w = twb / twa if twa and twb else None
                wr = veces_texto(razon_w) if razon_w else "-"
            linea = [f["etiqueta"], a, b, veces_texto(razon) if razon else "-",
                     f["objetivo"], cumple, wa, wb, wr]
            if windows64:
                x, y = (mejor64(f["win"][0]), mejor64(f["win"][1])) if f["win"] else (None,
                                                                                         None)
                linea.append(veces_texto(y / x) if x and y else "")
            lineas.append(linea)
            if razon:
                puntos.append({"etiqueta": f["etiqueta"], "razon": razon, "umbral": umbral,
                               "cumple": cumple, "windows": razon_w})
        else:
            def veces(par):
                x, y = t.get(par[0]), t.get(par[1])
                return y / x if x and y else None

            g, gr = veces(f["nuestros"]), veces(f["referencias"])
            ideal = f["ideal"]
            cumple = ""
            if g is not None:
                tope = ideal if f["solo_ideal"] else max(ideal, gr or 0)
                cumple = "yes" if g <= 1.5 * tope else "NO"
            lineas.append([f["etiqueta"], f"{g:.1f}x" if g else "-",
                           f"{gr:.1f}x" if gr else "-", "", f"~{ideal:g}x", cumple,
                           "", "", ""] + ([""] if windows64 else []))
    return cabecera, lineas, notas, puntos


def con_segunda(cabecera, lineas, lineas2):
    """Marks each row whose native verdict a second run gives the other
    way: "varies" in the met column, and both runs' ratios (this run's
    first).  Gives how many rows differ."""
    ratio, met = cabecera.index("ratio"), cabecera.index("met")
    otra = {l[0]: l for l in lineas2}
    cambian = 0
    for l in lineas:
        o = otra.get(l[0])
        if o and l[met] and o[met] and l[met] != o[met]:
            l[met] = "varies"
            l[ratio] = f"{l[ratio]} / {o[ratio]}"
            cambian += 1
    return cambian


def tabla_texto(cabecera, lineas):
    anchos = [max(len(c[i]) for c in [cabecera] + lineas) for i in range(len(cabecera))]

    def fila(celdas):
        return "| " + " | ".join(c.ljust(anchos[i]) for i, c in enumerate(celdas)) + " |"

    return "\n".join([fila(cabecera), "|" + "|".join("-" * (w + 2) for w in anchos) + "|"] +
                     [fila(l) for l in lineas])


def explicacion(windows, vpclmul, avx512, notas, windows64=None):
    l = ["ratio: reference time / our time (above 1: ours is faster).  Growth rows: how many",
         "times longer the larger input took, ours and reference; met when ours stays within",
         "1.5 times the larger of the ideal growth and the reference's (of the ideal alone for",
         "the literal rows).  A rate target (>= x B/s) is on our figure itself.",
         "Windows: the 32-bit build under wine; zlib and libdeflate do not exist for it, so the",
         "CRC rows' reference there is a slicing-by-8 CRC-32 compiled in the same program (and",
         "the record checksum's CRC too); cereal and the memcpy encoder are the same code.",
         "Wine has no RAM file system: the Windows text rows are the disk ones."]
    if windows64:
        l.append("Win64 ratio: the same program built for 64-bit Windows, under 64-bit wine.")
    if vpclmul:
        l.append("This CPU has VPCLMULQDQ" + (" and AVX-512" if avx512 else "") +
                 ": CRC-32 of 1 MiB is held to " + ("3.2x" if avx512 else "1.8x") +
                 " libdeflate.")
    l.append("-: not measured (its program or benchmark is missing).")
    if not windows:
        l.append("The Windows build was not run.")
    l += [f"[{i + 1}] {n}" for i, n in enumerate(notas)]
    return l


# ---- what was measured with what ---------------------------------------------------


def version_paquete(nombre):
    try:
        r = subprocess.run(["dpkg-query", "-W", "-f=${Version}\n", nombre], capture_output=True,
                           text=True, check=False)
    except OSError:
        return None
    # One line per architecture installed: the first is the native one.
    lineas = r.stdout.split()
    return lineas[0] if r.returncode == 0 and lineas else None


def procesador():
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as f:
            m = re.search(r"^model name\s*:\s*(.*)$", f.read(), re.M)
            return m.group(1).strip() if m else None
    except OSError:
        return None


def entorno(contexto, contexto_w, contexto_w64=None):
    """Lines that say what the figures were measured on and against."""
    l = []
    cpu = procesador()
    c = contexto
    if cpu or c.get("num_cpus"):
        l.append(f"Processor: {cpu or '?'}, {c.get('num_cpus', '?')} cores seen"
                 f"{', ' + str(c['mhz_per_cpu']) + ' MHz' if c.get('mhz_per_cpu') else ''}.")
    v = []
    for clave, nombre in (("version_compilador", "compiler"), ("version_glibc", "glibc"),
                          ("version_libdeflate", "libdeflate"), ("version_cereal", "cereal")):
        if clave in c:
            v.append(f"{nombre} {c[clave].strip()}")
    for paquete, nombre in (("zlib1g", "zlib"), ("libbenchmark-dev", "Google Benchmark"),
                            ("wine", "wine")):
        x = version_paquete(paquete)
        if x:
            v.append(f"{nombre} {x}")
    if c.get("library_build_type"):
        v.append(f"(Google Benchmark built as {c['library_build_type']})")
    if v:
        l.append("Versions: " + ", ".join(v) + ".")
    if contexto_w.get("version_compilador"):
        l.append(f"Windows build: {contexto_w['version_compilador'].strip()}, i686 (32-bit).")
    if contexto_w64 and contexto_w64.get("version_compilador"):
        l.append(f"Win64 build: {contexto_w64['version_compilador'].strip()}, x86-64.")
    for sitio, nombre in (("tmpfs", "tmpfs"), ("disco", "disk")):
        x = c.get(f"carpeta_{sitio}")
        if x:
            l.append(f"Files, {nombre}: {x}.")
            if sitio == "disco" and ("(tmpfs)" in x or "(ramfs)" in x):
                l.append("WARNING: the disk folder is on a RAM file system; set ZUNDRA_BENCH_DISK.")
    return l


# ---- the chart -------------------------------------------------------------------


def dibuja(puntos, ruta, titulo):
    """A bar per comparison that has a target: our ratio (log scale), the
    target as a mark; the Windows ratio beside it where the row runs there."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib.patches import Patch

    puntos = [p for p in puntos if p["umbral"]]

    n = len(puntos)
    fig, ax = plt.subplots(figsize=(10, 0.28 * n + 1.5))
    ys = list(range(n))[::-1]
    colores = {"yes": "#2e8b57", "NO": "#c0392b", "": "#9e9e9e"}
    ax.barh(ys, [p["razon"] for p in puntos], height=0.42,
            color=[colores[p["cumple"]] for p in puntos])
    wys = [y - 0.42 for y, p in zip(ys, puntos) if p["windows"]]
    if wys:
        ax.barh(wys, [p["windows"] for p in puntos if p["windows"]], height=0.3,
                color="#5b8fd1", label="Windows 32-bit (its own reference)")
    marcas = [(y, p["umbral"]) for y, p in zip(ys, puntos) if p["umbral"]]
    if marcas:
        ax.scatter([m[1] for m in marcas], [m[0] for m in marcas], marker="|", s=200,
                   color="black", zorder=3, label="target")
    ax.axvline(1.0, color="black", linewidth=0.6)
    ax.set_xscale("log")
    ax.set_yticks(ys)
    ax.set_yticklabels([p["etiqueta"] for p in puntos], fontsize=7)
    ax.set_ylim(-1, n)
    ax.set_xlabel("reference time / our time (log; above 1 ours is faster)")
    ax.set_title(titulo, fontsize=9)
    mano, _ = ax.get_legend_handles_labels()
    ax.legend(handles=[Patch(color=colores["yes"], label="native, target met"),
                       Patch(color=colores["NO"], label="native, target missed")] + mano,
              fontsize=7, loc="lower right")
    ax.grid(axis="x", which="both", alpha=0.3)
    fig.tight_layout()
    fig.savefig(ruta, dpi=110)
    plt.close(fig)


# ---- output ----------------------------------------------------------------------

INICIO = "<!-- tabla.py: start -->"
FIN = "<!-- tabla.py: end -->"


def markdown(ent, tabla_md, expl, grafico):
    """The table for a markdown page: what it was measured on as a list,
    the chart, the table, and the explanation and notes (its first lines
    one paragraph, each note an item)."""
    partes = [f"- {l}" for l in ent] + [""] if ent else []
    if grafico:
        partes += [f"![The ratios of the table]({grafico})", ""]
    texto = [l for l in expl if not re.match(r"\[\d+\] ", l)]
    notas = [l for l in expl if re.match(r"\[\d+\] ", l)]
    partes += [tabla_md, "", " ".join(texto), ""]
    if notas:
        partes += [f"- {l}" for l in notas] + [""]
    return "\n".join(partes)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("nativo")
    ap.add_argument("windows", nargs="?")
    ap.add_argument("--windows64", help="the 64-bit Windows program's JSON, if it ran")
    ap.add_argument("--markdown", help="also writes the table as markdown to this file")
    ap.add_argument("--grafico", help="draws the ratios as a chart (PNG) in this file")
    ap.add_argument("--segunda", help="the NATIVE_DIR of a second run: rows whose verdict "
                    "differs there say so, with both ratios")
    ap.add_argument("--docs", help="replaces the part between the markers of this markdown "
                    "file by the table (and the chart, named relative to it)")
    a = ap.parse_args()
    t, e = {}, {}
    origen = {}
    contexto = {}
    for ruta in sorted(glob.glob(os.path.join(a.nativo, "bench_*.json"))):
        lee(ruta, t, e, origen, contexto)
    windows = None
    contexto_w = {}
    if a.windows and os.path.exists(a.windows):
        windows = ({}, {})
        lee(a.windows, *windows, {}, contexto_w)
    windows64 = None
    contexto_w64 = {}
    if a.windows64 and os.path.exists(a.windows64):
        windows64 = ({}, {})
        lee(a.windows64, *windows64, {}, contexto_w64)
    vpclmul, avx512 = banderas()
    cabecera, lineas, notas, puntos = calcula((t, e), windows, vpclmul, avx512, windows64)
    if a.segunda:
        t2, e2 = {}, {}
        for ruta in sorted(glob.glob(os.path.join(a.segunda, "bench_*.json"))):
            lee(ruta, t2, e2, {})
        _, lineas2, _, _ = calcula((t2, e2), None, vpclmul, avx512)
        cambian = con_segunda(cabecera, lineas, lineas2)
        notas.append(f"second run ({a.segunda}): {cambian} native verdict(s) differ, "
                     "shown as \"varies\" with both ratios")
    texto = tabla_texto(cabecera, lineas)
    expl = explicacion(windows, vpclmul, avx512, notas, windows64)
    ent = entorno(contexto, contexto_w, contexto_w64)
    print("\n".join(ent))
    print()
    print(texto)
    print()
    print("\n".join(expl))
    if a.grafico and puntos:
        try:
            dibuja(puntos, a.grafico, " ".join(ent[:1]) or "zundra benchmarks")
        except ImportError:
            print("tabla.py: no matplotlib, no chart (scripts/setup.sh --bench)", file=sys.stderr)
            a.grafico = None
    if a.markdown:
        with open(a.markdown, "w", encoding="utf-8") as f:
            f.write(markdown(ent, texto, expl, a.grafico and os.path.basename(a.grafico)))
    if a.docs:
        with open(a.docs, encoding="utf-8") as f:
            doc = f.read()
        i, j = doc.find(INICIO), doc.find(FIN)
        if i < 0 or j < i:
            sys.exit(f"tabla.py: {a.docs} has no {INICIO} ... {FIN} markers")
        grafico = None
        if a.grafico:
            grafico = os.path.relpath(a.grafico, os.path.dirname(os.path.abspath(a.docs)))
        doc = (doc[:i + len(INICIO)] + "\n" + markdown(ent, texto, expl, grafico) +
               doc[j:])
        with open(a.docs, "w", encoding="utf-8") as f:
            f.write(doc)


if __name__ == "__main__":
    main()
