/*
 * Runs the program in a fresh temporary directory for each case and checks how it takes its first
 * argument: as a request for help or version text, or as a configuration file's name. Every
 * configuration written here names ZORVANE.LOG, so that file's presence shows whether a run took
 * place.
 */
#include <gtest/gtest.h>

#include <regex>

#include "harness.h"

namespace {

// The usage: the one optional argument, where the log is named, where to read on.
const std::regex usage_text(
    "Usage: zorvane \\[CONFIG-FILE\\]\n[\\s\\S]*ZORVANE\\.CFG[\\s\\S]*names the log[\\s\\S]*zorvane\\(1\\)[\\s\\S]*");
// regex_match needs the whole output to fit, so any extra text fails.
const std::regex version_text("Zorvane \\.98 beta \\(build [0-9]+\\.[0-9]+\\.[0-9]+\\)\n");

}  // namespace

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutputAndRunNothing)
{
    struct {
        const char* arg;
        const std::regex& out;
    } cases[] = {
        {"--help", usage_text},
        {"-h", usage_text},
        {"--version", version_text},
    };
    for (const auto& c : cases) {
        temp_dir t;
        // With this default configuration present, an unwanted run would leave a log.
        write_file(t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\n"));
        run_result r = run_zorvane(t.path, {c.arg});
        EXPECT_EQ(r.exit_code, 0) << c.arg;
        EXPECT_TRUE(std::regex_match(r.out, c.out)) << c.arg << ":\n" << r.out;
        EXPECT_EQ(r.err, "") << c.arg;
        EXPECT_FALSE(file_exists(t / "ZORVANE.LOG")) << c.arg;
    }
}

TEST(CommandLine, AnyOtherFirstArgumentNamesTheConfigurationFile)
{
    struct {
        std::vector<std::string> args;
        int exit_code;
    } cases[] = {
        {{"--HELP"}, 10},
        {{"-help"}, 10},
        {{"--version=1"}, 10},
        {{"-v"}, 0},                     // a configuration file of that name
        {{"ZORVANE.CFG", "--help"}, 0},  // the second argument is ignored
    };
    for (const auto& c : cases) {
        temp_dir t;
        write_file(t / "ZORVANE.CFG", crlf("LOG ZORVANE.LOG\n"));
        // Only this argument's file exists; --HELP, -help and --version=1 name none, hence their
        // 10.
        write_file(t / "-v", crlf("LOG ZORVANE.LOG\n"));
        run_result r = run_zorvane(t.path, c.args);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.args[0];
        EXPECT_EQ(r.out.find("Usage:"), std::string::npos) << c.args[0];
        // For --HELP the log must be absent: ZORVANE.CFG is no fallback for a missing file.
        EXPECT_EQ(file_exists(t / "ZORVANE.LOG"), c.exit_code == 0) << c.args[0];
    }
}
