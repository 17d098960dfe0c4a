#pragma once
#include <functional>
#include <string>

// The steps the masking run's helper threads take on a file: the commit helpers make, write and
// flush a replacement and put it in place; a big file's stream reads pieces of it, writes the
// masked pieces and flushes early. AwaitStreamEnd is the masking thread's own: it has handed over
// a big file's last piece and begins to wait for the stream's writes and early flush to end.
enum class HelperStep { PrepareReplacement, MoveIntoPlace, ReadPiece, WritePiece, EarlyFlush, AwaitStreamEnd };

// Called on the thread that takes the step, right before it, with the file being masked (for a
// stream its source, for a commit its target: the same file when it is masked in place). It exists
// for tests, which throw from it to show that a fault on a helper thread ends the run in order, or
// hold a step back to put the threads in a chosen order; the tool passes none.
using HelperStepHook = std::function<void(HelperStep step, const std::wstring& path)>;
