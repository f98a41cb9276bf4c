#pragma once
// The system clipboard, for texts the player copies on purpose (an export, a key).
#include <string>

namespace velk {

// Puts `text` on the system clipboard; false when there is none (no video, headless runs).
bool set_clipboard_text(const std::string& text);

}  // namespace velk
