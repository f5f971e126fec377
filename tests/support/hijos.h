// hijos.h - child processes of the tests.  A start that fails (wine under
// load now and then cannot create a process) is tried again, up to
// kIntentosDeArranque times in all, each failure logged on stderr with the
// system's reason; a child that started is never started again.
#ifndef ZUNDRA_TEST_HIJOS_H
#define ZUNDRA_TEST_HIJOS_H

#include <cstdio>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace prueba {

constexpr int kIntentosDeArranque = 3;

#if defined(_WIN32)
// Starts this same program again with `variable` set to `valor` in its
// environment (the child looks at it before any test runs).  The child's
// process handle, which the caller closes, or nullptr when no start
// succeeded.
inline HANDLE arranca_este_programa(const char *variable, const std::string &valor) {
  char programa[MAX_PATH];
  GetModuleFileNameA(nullptr, programa, MAX_PATH);
  std::string linea = std::string("\"") + programa + "\"";
  SetEnvironmentVariableA(variable, valor.c_str());
  HANDLE proceso = nullptr;
  for (int intento = 1; proceso == nullptr && intento <= kIntentosDeArranque; ++intento) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (CreateProcessA(programa, linea.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                       &pi)) {
      proceso = pi.hProcess;
      CloseHandle(pi.hThread);
    } else {
      const unsigned long error = GetLastError();
      std::fprintf(stderr, "CreateProcessA(%s) failed, start %d of %d: GetLastError %lu\n",
                   programa, intento, kIntentosDeArranque, error);
    }
  }
  SetEnvironmentVariableA(variable, nullptr);
  return proceso;
}
#else
// fork(), tried again when it fails: the child's id in the parent, 0 in
// the child, -1 when no start succeeded.
inline pid_t bifurca() {
  for (int intento = 1;; ++intento) {
    const pid_t hijo = fork();
    if (hijo >= 0) return hijo;
    const int error = errno;
    std::fprintf(stderr, "fork failed, start %d of %d: %s\n", intento, kIntentosDeArranque,
                 std::strerror(error));
    if (intento == kIntentosDeArranque) return -1;
  }
}
#endif

}  // namespace prueba

#endif
