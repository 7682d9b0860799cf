/*
 * Gives the main button's text for its state, filling Upgrading's format with the percentage.
 */
#include "dialog/button_texts.h"

#include "platform/format_text.h"

std::u16string ButtonText(ButtonState state) {
    if (state.step == ButtonStep::Upgrading) return FormatText(ButtonTextOf(state.step), {state.percent});
    return ButtonTextOf(state.step);
}
