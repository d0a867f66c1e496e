#pragma once

namespace quillmark {

// Called first thing in main, before any thread starts.
void PinProcessTimeZone();

} // namespace quillmark
