#!/usr/bin/env python3
# llamadas_al_sistema.py - checks that, in the library sources, only the
# system layer (siblings/comun/sistema_posix.cpp and sistema_windows.cpp)
# calls the system's file, socket and random-number functions, so that the
# name rule, the replacement of files and the fault injection live in one
# place.  A call is a name followed by "(" in the code with comments and
# literals blanked; a member call (x.open(...), p->send(...)) is the
# object's own and is not counted.  Prints each call found as
# file:line: name and exits 1 when there is any.
#   llamadas_al_sistema.py [--raiz DIR]   DIR: the tree (default: this repo)
import argparse
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import fuente_c  # noqa: E402

CAPA_DEL_SISTEMA = {"siblings/comun/sistema_posix.cpp", "siblings/comun/sistema_windows.cpp"}

# Files outside the layer allowed a call for now, each with its reason.
PERMITIDOS = {}

# POSIX and C: files, folders, dates, sockets, random numbers.
POSIX = r"""open openat open64 creat fopen fopen64 freopen fdopen tmpfile
    stat stat64 lstat fstat fstatat statx rename renameat renameat2 unlink
    unlinkat remove link linkat symlink symlinkat mkstemp mkostemp mkstemps
    fsync fdatasync ftruncate truncate utime utimes futimes futimens
    utimensat socket socketpair connect bind listen accept accept4 send
    sendto recv recvfrom sendmsg recvmsg shutdown poll ppoll select pselect
    epoll_create epoll_create1 epoll_ctl epoll_wait setsockopt getsockopt
    getaddrinfo getsockname getpeername ioctl fcntl getrandom getentropy
    arc4random_buf mkdir mkdirat rmdir opendir fdopendir readdir access
    faccessat chmod fchmod""".split()
# Windows and its C runtime.
WINDOWS = r"""CreateFile\w* ReadFile\w* WriteFile\w* MoveFile\w* DeleteFile\w*
    ReplaceFile\w* CopyFile\w* SetFileTime GetFileTime GetFileAttributes\w*
    SetFileAttributes\w* FlushFileBuffers SetEndOfFile SetFilePointer\w*
    GetFileSize\w* GetFileInformationByHandle\w* SetFileInformationByHandle
    FindFirstFile\w* FindNextFile\w* Nt\w*File Zw\w*File WSA\w* closesocket
    ioctlsocket BCryptGenRandom CryptGenRandom RtlGenRandom SystemFunction036
    _wopen _wfopen _wfopen_s fopen_s _wfreopen _open _sopen\w* _wsopen\w*
    _wstat\w* _stat\w* _fstat\w* _wrename _wunlink _unlink _wremove _commit
    _chsize\w* CreateDirectory\w* RemoveDirectory\w* _wmkdir _mkdir _wrmdir
    _rmdir _waccess _access""".split()
LLAMADA = re.compile(r"(?<![\w.>$])(?<!->)(?:(?:std)?::\s*)?\b(" + "|".join(POSIX + WINDOWS) +
                     r")\s*\(")
# A definition or declaration of a function of that name: a type word (or
# a '*', '&') stands before the name, as in "int open(" or "FILE *fopen(".
DECLARACION = re.compile(r"\b(?:int|void|bool|char|auto|FILE|ssize_t|size_t|HANDLE|BOOL|DWORD|"
                         r"static|inline|extern)\s*[*&]*\s*$")


def llamadas(ruta):
    """(line, name) for each system call in the file ruta."""
    codigo = fuente_c.sin_comentarios_ni_textos(fuente_c.lee(ruta))
    halladas = []
    for numero, linea in enumerate(codigo.split("\n"), 1):
        if re.match(r"\s*#", linea):
            continue
        for m in LLAMADA.finditer(linea):
            if not DECLARACION.search(linea[:m.start()]):
                halladas.append((numero, m.group(1)))
    return halladas


def main(argv):
    opciones = argparse.ArgumentParser(description=__doc__)
    opciones.add_argument("--raiz", type=Path, default=Path(__file__).resolve().parent.parent)
    raiz = opciones.parse_args(argv[1:]).raiz
    hallados = 0
    for carpeta in fuente_c.LIBRERIAS:
        for ruta in fuente_c.fuentes(raiz / carpeta):
            relativa = ruta.relative_to(raiz).as_posix()
            if relativa in CAPA_DEL_SISTEMA or relativa in PERMITIDOS:
                continue
            for numero, nombre in llamadas(ruta):
                print(f"{relativa}:{numero}: {nombre}() called outside the system layer "
                      "(siblings/comun/sistema_posix.cpp, sistema_windows.cpp)")
                hallados += 1
    return 1 if hallados else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
