// The log's text: lines a sysop's text tools read, whatever bytes the names and lines
// it quotes hold.
#pragma once

#include <string>
#include <string_view>

// Appends a text from outside the program (a name, a listing or configuration line, a
// library's message) as the log writes it: the control bytes 0x00 to 0x1F in caret
// notation, ^@ to ^_, and 0x7F as ^?, so that none breaks or ends a line or makes the
// log binary; the bytes 0x80 to 0xFF as the UTF-8 of their code page 437 characters,
// as the web page shows them. Every other byte is as it is.
void append_log_text(std::string& out, std::string_view text);
