#pragma once

namespace quillmark::bench {

// Registers the rows of the window with a line of 20 M characters in view.
void RegisterLongLineBenchmarks();
// Closes their window before the application goes.
void ReleaseLongLineSession();

} // namespace quillmark::bench
