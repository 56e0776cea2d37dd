// The console: standard output and the error output.
#pragma once

#include <string_view>

void console_out(std::string_view text);
void console_err(std::string_view text);
