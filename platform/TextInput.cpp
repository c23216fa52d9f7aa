/*
 * Moves the text out once; a second read gets nothing and sets bad().
 */
#include "platform/TextInput.h"

void MemoryTextInput::ReadRest(std::string& text, const PieceSink& onPiece) {
  text = std::move(text_);
  text_.clear();
  if (onPiece) onPiece(text);
  SetState(true, handedOver_);
  handedOver_ = true;
}
