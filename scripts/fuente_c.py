# fuente_c.py - what the source checks of scripts/ share: which files are C
# or C++ sources, which folders hold the libraries, and the source text
# with comments (and string and character literals) blanked, line breaks
# kept so that line numbers still hold.
import re
from pathlib import Path

EXTENSIONES = {".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp"}

# The folders that hold library sources: the siblings (one library per
# folder siblings/<name>/, the common layer siblings/comun/) and zundra's
# units.
LIBRERIAS = ["siblings", "records", "codewriting", "genrules", "frame"]

# Comments, raw strings, strings and character literals, in the order the
# compiler reads them (a "//" inside a string is no comment).
_LEXEMA = re.compile(
    r'(?P<comentario>//[^\n]*|/\*.*?\*/)'
    r'|(?P<texto>R"([^(]*)\(.*?\)(?P=texto_fin)"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\')'
    .replace("(?P=texto_fin)", r"\3"),
    re.S)


def _blanco(texto):
    return re.sub(r"[^\n]", " ", texto)


def sin_comentarios_ni_textos(codigo):
    """The code with comments, strings and character literals blanked."""
    return _LEXEMA.sub(lambda m: _blanco(m.group(0)), codigo)


def sin_comentarios(codigo):
    """The code with comments blanked and literals kept."""
    return _LEXEMA.sub(lambda m: _blanco(m.group(0)) if m.group("comentario") else m.group(0),
                       codigo)


def lee(ruta):
    return ruta.read_text(encoding="utf-8", errors="replace")


def fuentes(carpeta, excluidas=()):
    """The C and C++ files under carpeta, sorted, less those under any of
    the folders excluidas."""
    for ruta in sorted(Path(carpeta).rglob("*")):
        if ruta.suffix in EXTENSIONES and ruta.is_file() and not any(
                ruta.is_relative_to(e) for e in excluidas):
            yield ruta
