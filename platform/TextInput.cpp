#include "platform/TextInput.h"

void MemoryTextInput::ReadRest(std::string& text) {
  text = std::move(text_);
  text_.clear();
  SetState(true, handedOver_);
  handedOver_ = true;
}
