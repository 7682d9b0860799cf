#pragma once

#include <string>
#include <vector>

#include "platform/dialog_controls.h"
#include "ui/control_binding.h"

// Ties every field of the form to the text that names it on screen, so that
// a screen reader announces the field by it: the label beside it on its left
// (a buddy, whose text the name follows when the program changes it), or for
// a check box without a text of its own the label over it, to the right of
// its box. A field whose neighbour on the left is a check box with a text of
// its own (the start time, beside "定时启动") is named by that text.
// `controls` are the form's controls in its order, `bound` their widgets.
void TieFieldsToLabels(const std::vector<Control>& controls, const std::vector<BoundControl>& bound);

// The words that name the field at `index` on screen, as a sentence names
// it: without the label's closing colon and doubled spaces ("Low Hum.
// Alert"); empty when nothing names it.
std::u16string FieldName(const std::vector<Control>& controls, size_t index);
