// What the tests of a run among other programs share: runs of their own configuration,
// the lines of their logs, and a BBS's writes at a chosen moment of the run.
#pragma once

#include <pwd.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness.h"

// Writes NAME.CFG, whose log is NAME.LOG.
inline void write_config(const temp_dir& t, const std::string& name, const std::string& lines)
{
    write_file(t / name + ".CFG", crlf("LOG " + name + ".LOG\nNEWLOG\nQUIET\nMISSING\nADOPT\n" + lines));
}

inline std::vector<std::string> logged(const temp_dir& t, const std::string& name, const std::string& prefix)
{
    return lines_with(log_lines(t / name + ".LOG"), prefix);
}

// A run with the moments library preloaded: at `moment` ("sync" or "rename") the
// listing `file` gets `text`, as the BBS would add it.
inline run_options at_moment(const std::string& moment, const std::string& file, const std::string& text)
{
    run_options opt;
    opt.env = {"LD_PRELOAD=" ZORVANE_MOMENTS, "MOMENT_AT=" + moment, "MOMENT_FILE=" + file, "MOMENT_TEXT=" + text};
    return opt;
}

const std::string upload = "UPLOAD.ZIP    uploaded while the run was working\r\n";

// Makes `as` run the program as an unprivileged user, and returns that user; nullptr
// where there is none to run it as (the tests do not run as root).
inline const passwd* as_unprivileged(run_options& as)
{
    as.user = unprivileged_user();
    return as.user < 0 ? nullptr : ::getpwuid(static_cast<uid_t>(as.user));
}

// A run with the moments library preloaded, its writer writing to `file`, and the
// renames, links and room-making of the program faulted by strace as `inject` says.
inline run_options faulted(const std::string& file, const std::vector<std::string>& env,
                           const std::vector<std::string>& inject)
{
    run_options opt;
    opt.env = {"LD_PRELOAD=" ZORVANE_MOMENTS, "MOMENT_FILE=" + file};
    opt.env.insert(opt.env.end(), env.begin(), env.end());
    if (inject.empty())
        return opt;
    opt.wrapper = {strace, "-qq", "-o", "/dev/null", "-e", "trace=renameat2,linkat,fallocate"};
    for (const std::string& fault : inject)
        opt.wrapper.insert(opt.wrapper.end(), {"-e", "inject=" + fault});
    std::vector<std::string> quiet = without_leak_check();
    opt.env.insert(opt.env.end(), quiet.begin(), quiet.end());
    return opt;
}
