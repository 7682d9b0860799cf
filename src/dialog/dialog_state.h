#pragma once

// What the dialog's thread keeps outside CUSBDlg (the form's values beside
// its controls, the pending events, the logger read last, the clock, the
// configuration being written) is defined in dialog_state.cpp, beside the one
// reset that returns it to where the program starts. A variable added there
// is reset with the rest.

// Back to the start: the dialog's own state, and the state of the libraries
// below it (the link with its record queue, the image to send). Call with no
// reader running.
void ResetDialogState();
