#pragma once

namespace quillmark {

// Puts our own accessibility interface in front of QScintilla's for the SQL editor, whose
// character box at the end of the text (where the caret usually is) crashes. Call before the
// first editor is made; later calls do nothing.
void InstallSynEditAccessibility();

} // namespace quillmark
