/*
 * Writes text by its length, flushing standard output before error text to keep their order.
 */
#include "dos/console.h"

#include <cstdio>

void console_out(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void console_err(std::string_view text)
{
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
}
