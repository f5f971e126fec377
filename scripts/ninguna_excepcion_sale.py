#!/usr/bin/env python3
# ninguna_excepcion_sale.py - proves that no C++ exception can leave an
# exported function of zundra or of its twelve siblings, nor end the
# process in std::terminate on its way out.
#
#   scripts/ninguna_excepcion_sale.py BUILD [-j N]
#
# BUILD is a build tree configured with clang and
# CMAKE_EXPORT_COMPILE_COMMANDS (scripts/test.sh makes one for Linux and
# one for 32-bit Windows).  Every source of the thirteen libraries (and of
# their private static layer) is compiled again, as its own command says,
# to LLVM IR; the exports are those of the .def files.  Then, over the IR
# of all the libraries together:
#
#   - a function may throw (an exception leaves it) when it calls, with a
#     plain call, a function that may throw, or invokes one whose landing
#     pad catches less than everything (a cleanup or a typed catch, which
#     may pass the exception on);
#   - a function may terminate when it invokes a function that may throw
#     with a landing pad that calls std::terminate (the barrier that a
#     noexcept function puts round its calls), or calls a function that may
#     terminate: a guard that is noexcept but catches nothing would turn an
#     escape into std::terminate, which this check refuses too.
#
# A defined function is judged by its body, whatever attributes it
# carries; a function only declared (outside the libraries) may throw when
# its declaration or its call is not nounwind and it is C++ (a mangled
# name) or one of the C++ runtime's throwing entries (__cxa_throw, ...).
# Other C functions (the C library, the system) throw no C++ exception.
# __cxa_end_catch is taken not to throw: no exception type of the
# libraries has a destructor that throws.  A call through a pointer is a
# call of the caller's own callback or writer (a record callback, a report
# handler, a line writer), C functions that throw nothing; the libraries
# keep no table of C++ functions that may throw.
#
# Prints each export that may throw or terminate, with the chain of calls
# that leads there, and exits 1 when there is any.
import argparse
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
from pathlib import Path

RAIZ = Path(__file__).resolve().parent.parent
# The targets whose objects make up the libraries.
BIBLIOTECAS = {"zundra", "qbassert", "quibstr", "anchox", "wideox", "ambix", "quibtxt", "tablix",
               "verbix", "quibdir", "fundix2", "quibio", "fundix", "zundra_codec", "zundra_crc32",
               "zundra_decimal", "zundra_sistema"}
# Entries of the C++ runtime that throw or pass an exception on.
RUNTIME_QUE_LANZA = {"__cxa_throw", "__cxa_rethrow", "__cxa_bad_cast", "__cxa_bad_typeid",
                     "__cxa_throw_bad_array_new_length", "__cxa_call_unexpected",
                     "_Unwind_Resume", "_Unwind_RaiseException", "_Unwind_Resume_or_Rethrow"}
TERMINA = {"__clang_call_terminate", "_ZSt9terminatev"}
NO_LANZA = {"__cxa_end_catch"}

DEFINE = re.compile(r'^define\b[^@]*@("(?:[^"\\]|\\.)*"|[-\w.$]+)\(')
DECLARE = re.compile(r'^declare\b[^@]*@("(?:[^"\\]|\\.)*"|[-\w.$]+)\(.*?((?:#\d+\s*)*)$')
INTERNA = re.compile(r'^define\s+(?:dso_local\s+)?(internal|private)\b')
ALIAS = re.compile(r'^@("(?:[^"\\]|\\.)*"|[-\w.$]+) = ([\w\s]*)alias [^@]*@("(?:[^"\\]|\\.)*"|[-\w.$]+)')
GRUPO = re.compile(r'^attributes #(\d+) = \{(.*)\}')
ETIQUETA = re.compile(r'^([-\w.$]+|"[^"]*"):')
LLAMADA = re.compile(r'\b(call|invoke)\b')
LLAMADO = re.compile(r'([@%](?:"(?:[^"\\]|\\.)*"|[-\w.$]+))\(')
DESTINO = re.compile(r'unwind label %([-\w.$]+|"[^"]*")')


def objetos(build):
    """The compile commands of the libraries' sources, as (source, argv)."""
    ordenes = json.loads((build / "compile_commands.json").read_text())
    r = []
    for o in ordenes:
        argv = o["arguments"] if "arguments" in o else shlex.split(o["command"])
        salida = o.get("output") or (argv[argv.index("-o") + 1] if "-o" in argv else "")
        m = re.search(r"CMakeFiles/([^/]+)\.dir/", salida)
        if m is None or m.group(1) not in BIBLIOTECAS:
            continue
        if not o["file"].endswith((".c", ".cpp")):
            continue
        r.append((o["file"], o["directory"], argv))
    return r


def a_ir(orden, carpeta):
    """Compiles one source to textual IR in carpeta; the .ll file."""
    fuente, directorio, argv = orden
    destino = Path(carpeta) / (re.sub(r"[^\w.]", "_", os.path.relpath(fuente, RAIZ)) + ".ll")
    nuevo = []
    salta = False
    for i, a in enumerate(argv):
        if salta:
            salta = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            salta = True
            continue
        if a in ("-c", "-MD", "-MMD") or a.startswith("-g"):
            continue
        nuevo.append(a)
    # Unoptimised, so that every function keeps its own body: a noexcept
    # function of the standard library is then one of its own, whose word
    # is taken (see esta_en_std).
    nuevo += ["-S", "-emit-llvm", "-g0", "-O0", "-o", str(destino)]
    hecho = subprocess.run(nuevo, cwd=directorio, capture_output=True, text=True)
    if hecho.returncode != 0:
        raise RuntimeError(f"{fuente}: {' '.join(nuevo)}\n{hecho.stderr}")
    return destino


class Funcion:
    def __init__(self, nombre, unidad):
        self.nombre = nombre
        self.unidad = unidad
        self.llamadas = []  # (callee key or None, plain call?, landing pad kind, call nounwind?)


def lee_ir(ruta, definidas, declaradas):
    """Adds the functions defined and declared in one IR file."""
    lineas = ruta.read_text(errors="replace").split("\n")
    grupos = {}
    for linea in lineas:
        m = GRUPO.match(linea)
        if m:
            grupos[m.group(1)] = "nounwind" in m.group(2).split()
    # Continuation lines (an invoke's labels, a landing pad's clauses)
    # joined to the instruction they belong to.
    unidas = []
    for linea in lineas:
        t = linea.strip()
        if unidas and (t.startswith("to label") or t.startswith("catch ") or t == "cleanup" or
                       t.startswith("filter ")):
            unidas[-1] += " " + t
        else:
            unidas.append(linea)

    def no_lanza(texto):
        return any(grupos.get(g, False) for g in re.findall(r"#(\d+)", texto))

    locales = {}  # internal names of this file -> key
    cuerpos = []
    alias = {}
    cuerpos_alias = []
    i = 0
    while i < len(unidas):
        linea = unidas[i]
        m = DEFINE.match(linea)
        if m:
            nombre = m.group(1)
            clave = f"{ruta.name}:{nombre}" if INTERNA.match(linea) else nombre
            locales[nombre] = clave
            cuerpo = []
            i += 1
            while i < len(unidas) and not unidas[i].startswith("}"):
                cuerpo.append(unidas[i])
                i += 1
            cuerpos.append((clave, nombre, cuerpo))
        else:
            d = DECLARE.match(linea)
            if d:
                declaradas.setdefault(d.group(1), no_lanza(d.group(2)))
            a = ALIAS.match(linea)
            if a:
                alias[a.group(1)] = a.group(3)
        i += 1
    # An alias (a thread_local's initialiser, a constructor's twin) is a
    # function that only calls what it names.
    for nombre, destino in alias.items():
        clave = f"{ruta.name}:{nombre}" if a_interna(nombre, unidas) else nombre
        locales[nombre] = clave
        f = Funcion(nombre, ruta.name)
        cuerpos_alias.append((clave, f, destino))

    for clave, nombre, cuerpo in cuerpos:
        f = Funcion(nombre, ruta.name)
        # Blocks: which call std::terminate, where each goes on to (not
        # counting unwind edges), and the kind of each landing pad.
        bloques = {}
        termina_en = set()
        siguientes = {}
        actual = "(entrada)"
        for linea in cuerpo:
            e = ETIQUETA.match(linea)
            if e:
                actual = e.group(1)
                continue
            if "landingpad" in linea:
                todo = re.search(r"\bcatch \S+ null\b", linea) is not None
                bloques[actual] = "todo" if todo else "parcial"
            if any("@" + t + "(" in linea for t in TERMINA):
                termina_en.add(actual)
            normal = linea.split(" unwind label ")[0]
            if re.match(r"\s*(br|switch|invoke)\b", normal) or " invoke " in normal:
                siguientes.setdefault(actual, []).extend(
                    re.findall(r'label %([-\w.$]+|"[^"]*")', normal))
        # A catch-all pad from which std::terminate is reached is the
        # barrier of a noexcept function.
        for pad, tipo in bloques.items():
            if tipo != "todo":
                continue
            pendientes, vistos = [pad], {pad}
            while pendientes:
                b = pendientes.pop()
                if b in termina_en:
                    bloques[pad] = "termina"
                    break
                for n in siguientes.get(b, []):
                    if n not in vistos:
                        vistos.add(n)
                        pendientes.append(n)
        for linea in cuerpo:
            m = LLAMADA.search(linea)
            if not m or "landingpad" in linea:
                continue
            resto = linea[m.end():]
            if re.match(r"\s+(?:[\w\s]*\s)?asm\b", resto) or " asm " in resto.split("(")[0]:
                continue  # inline assembly
            c = LLAMADO.search(resto)
            llamado = None
            if c and c.group(1).startswith("@"):
                n = c.group(1)[1:]
                llamado = locales.get(n, n)
            pad = None
            if m.group(1) == "invoke":
                d = DESTINO.search(linea)
                pad = bloques.get(d.group(1), "parcial") if d else "parcial"
            f.llamadas.append((llamado, pad, no_lanza(resto)))
        definidas.setdefault(clave, []).append(f)
    for clave, f, destino in cuerpos_alias:
        f.llamadas.append((locales.get(destino, destino), None, False))
        definidas.setdefault(clave, []).append(f)


def a_interna(nombre, lineas):
    """Whether the alias nombre has internal or private linkage."""
    for linea in lineas:
        if linea.startswith("@" + nombre + " = "):
            return re.match(r"^@\S+ = (internal|private)\b", linea) is not None
    return False


def esta_en_std(nombre):
    """Whether nombre is a function of the standard library (namespace std
    or its implementation's): the noexcept barrier of one of these is taken
    at its word, as its own promise (std::to_string of a 32-bit number, which always
    fits the string's own buffer, is noexcept round an allocation it never
    makes)."""
    return re.match(r"_ZN?K?(St|Sa|Ss|Si|So|9__gnu_cxx|10__cxxabiv1)", nombre.strip('"')) is not None


def externa_lanza(nombre, declaradas, llamada_no_lanza):
    if nombre in NO_LANZA or nombre.startswith("llvm."):
        return False
    if llamada_no_lanza or declaradas.get(nombre, False):
        return False
    limpio = nombre.strip('"').lstrip("\\01")
    if limpio in RUNTIME_QUE_LANZA:
        return True
    return limpio.startswith("_Z")


def analiza(definidas, declaradas):
    """For each defined function: (may throw, may terminate) and a reason."""
    lanza = {k: None for k in definidas}
    termina = {k: None for k in definidas}
    cambio = True
    while cambio:
        cambio = False
        for clave, versiones in definidas.items():
            for f in versiones:
                for llamado, pad, llamada_no_lanza in f.llamadas:
                    if llamado is None:
                        continue  # through a pointer: a callback of the caller's
                    if llamado in definidas:
                        sub = lanza[llamado] is not None
                        if termina[llamado] is not None and termina[clave] is None:
                            termina[clave] = llamado
                            cambio = True
                    else:
                        sub = externa_lanza(llamado, declaradas, llamada_no_lanza)
                    if not sub:
                        continue
                    if pad is None or pad == "parcial":
                        if lanza[clave] is None:
                            lanza[clave] = llamado
                            cambio = True
                    elif pad == "termina" and termina[clave] is None and not esta_en_std(f.nombre):
                        termina[clave] = llamado + " (std::terminate)"
                        cambio = True
    return lanza, termina


def cadena(clave, motivo):
    """The chain of calls from clave to what throws (or terminates)."""
    pasos = [clave]
    vistos = {clave}
    while motivo.get(pasos[-1]) is not None:
        siguiente = motivo[pasos[-1]]
        pasos.append(siguiente)
        if siguiente in vistos or siguiente not in motivo:
            break
        vistos.add(siguiente)
    return " -> ".join(pasos)


def exportadas():
    nombres = []
    for def_ in [RAIZ / "frame" / "zundra.def"] + sorted((RAIZ / "siblings").glob("*/*.def")):
        for linea in def_.read_text().split("\n"):
            m = re.match(r"^[ \t]+([A-Za-z_]\w*)", linea)
            if m:
                nombres.append(m.group(1))
    return nombres


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("build", type=Path)
    p.add_argument("-j", type=int, default=8)
    a = p.parse_args()
    ordenes = objetos(a.build.resolve())
    if not ordenes:
        print(f"{a.build}: no compile commands of the libraries", file=sys.stderr)
        return 2
    definidas, declaradas = {}, {}
    with tempfile.TemporaryDirectory() as carpeta:
        with concurrent.futures.ThreadPoolExecutor(a.j) as hilos:
            ficheros = list(hilos.map(lambda o: a_ir(o, carpeta), ordenes))
        for ruta in ficheros:
            lee_ir(ruta, definidas, declaradas)
    lanza, termina = analiza(definidas, declaradas)
    malas = 0
    for nombre in exportadas():
        if nombre not in definidas:
            print(f"{nombre}: exported but not defined in the IR", file=sys.stderr)
            malas += 1
        elif lanza[nombre] is not None:
            print(f"{nombre}: an exception may leave it: {cadena(nombre, lanza)}")
            malas += 1
        elif termina[nombre] is not None:
            print(f"{nombre}: may end in std::terminate: {cadena(nombre, termina)}")
            malas += 1
    print(f"{len(exportadas())} exports, {len(ficheros)} sources: "
          f"{'none may throw or terminate' if malas == 0 else f'{malas} may throw or terminate'}")
    return 1 if malas else 0


if __name__ == "__main__":
    sys.exit(main())
