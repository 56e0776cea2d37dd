/*
 * Lays out an area on disk beside the listing a run should leave, then compares the files that
 * remain. Each file holds its own name as its bytes, so the check needs only the names.
 */
#include "sample_area.h"

#include <gtest/gtest.h>

const std::time_t recent = local_noon(2024, 3, 20);

sample_area make_area(const temp_dir& t, const std::string& rel, int n, const std::string& description)
{
    sample_area a{rel, "", "", {}};
    for (int i = 0; i < n; ++i) {
        std::string name = "F" + std::to_string(i) + ".ZIP";
        // With n = 5 only F2.ZIP is gone: its line goes into the old listing, but no file is made.
        bool gone = i % 3 == 2;
        std::string line = name + "  " + (gone ? "gone" : description) + "\r\n";
        a.old_listing += line;
        if (gone)
            continue;
        a.new_listing += line;
        a.files.push_back(name);
    }
    a.files.push_back("NEW.ZIP");
    a.new_listing += "NEW.ZIP       Description missing\r\n";
    write_file(t / rel + "/FILES.BBS", a.old_listing);
    for (const std::string& f : a.files)
        write_file(t / rel + "/" + f, f, recent);
    return a;
}

void expect_files_stay(const temp_dir& t, const sample_area& a)
{
    for (const std::string& f : a.files)
        EXPECT_EQ(read_file(t / a.rel + "/" + f), f) << a.rel << "/" << f;
}
