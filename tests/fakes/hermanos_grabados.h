// hermanos_grabados.h - a recording fake of the siblings that the unit
// fistruct calls, for the tests where the order of those calls is the
// behaviour.  Linked into a test together with the unit's own sources
// (not with the real sibling libraries): every sibling call appends one
// line to the log, naming each handle by a label (F1 for the first file,
// C1 for the first context, M1, T1, W1 for memory files, narrow and wide
// texts) so that a test can follow which handle goes where.
#ifndef ZUNDRA_TEST_HERMANOS_GRABADOS_H
#define ZUNDRA_TEST_HERMANOS_GRABADOS_H

#include <string>
#include <vector>

namespace fake {

// The calls made since the last reinicia, in order.
const std::vector<std::string> &llamadas();
// Appends a line of the test's own (its callbacks log themselves).
void anota(const std::string &linea);
// Forgets the log, the labels and the handles made so far.
void reinicia();
// Gives p a label for the log ("NOMBRE", "R", ...).
void nombra(const void *p, const std::string &etiqueta);
// p's label, "NULL", or "?" for a pointer never seen.
std::string etiqueta(const void *p);
// The source line of the last error_interno.
int ultima_linea();
// Handles made and not yet released (texts, contexts, files, memory
// files), whatever their kind.
int vivos();

}  // namespace fake

#endif
