#pragma once

namespace quillmark {

// Serves the language server protocol on two file descriptors (standard
// input and output) until the client sends "exit" or goes away: the status
// is 0 after "shutdown" then "exit", 1 when the client left without them or
// the stream could not be read. Reading is driven by the event loop, so the
// source check's threads never hold up the next message.
int RunLanguageServer(int input, int output);

} // namespace quillmark
