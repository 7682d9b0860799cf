#pragma once

class QWidget;

// The tool's own questions, asked in boxes over the window. Unlike the
// logger program's boxes, which stay until the user closes them, a question
// of the tool's own rests on a state of the moment: once that no longer
// holds, the window withdraws it, and it answers as declined (its default,
// and Escape's answer). The user asks again if they still want to.
enum class OwnQuestion {
    // "The logger is receiving new firmware... Close anyway?": asked while an
    // image is sent; withdrawn once the upgrade, and the write that follows
    // it, have ended.
    CloseDuringUpgrade,
    // "No logger has been loaded... Save the defaults as a profile anyway?":
    // withdrawn once a logger's settings are on the form.
    SaveDefaults,
};

// Asks `which` over `parent` and waits for the answer; true: close, or save.
bool AskOwnQuestion(QWidget& parent, OwnQuestion which);

// Closes the question `which` if it is open over `parent`, as declined.
void WithdrawOwnQuestion(QWidget& parent, OwnQuestion which);
