/*
 * Answers the help and version options itself, before any configuration is read or log opened, and
 * leaves other command lines to run_driver, whose result is the exit code.
 */
#include <string_view>

#include "dos/console.h"
#include "run/driver.h"

namespace {

constexpr std::string_view usage =
    "Usage: zorvane [CONFIG-FILE]\n"
    "       zorvane --help | -h\n"
    "       zorvane --version\n"
    "\n"
    "Keeps the listings of BBS file areas in step with their directories, as the\n"
    "configuration file says (ZORVANE.CFG in the current directory when none is\n"
    "named). The configuration also names the log, which records every finding.\n"
    "\n"
    "See zorvane(1) for the configuration, the log and the exit status.\n";

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1) {
        std::string_view arg = argv[1];
        // Only the first argument is compared, and as a whole: "-help" goes on to run_driver as a
        // configuration file's name.
        if (arg == "--help" || arg == "-h") {
            console_out(usage);
            return 0;
        }
        if (arg == "--version") {
            console_out("Zorvane .98 beta (build " ZORVANE_VERSION ")\n");
            return 0;
        }
    }
    return run_driver(argc, argv);
}
