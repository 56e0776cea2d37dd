#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "dos/path.h"
#include "listing/names.h"

// Names entered a run at a time, through the table's rebuilds as it grows, are the
// names entered one at a time: the same index for every spelling of a name, and each
// entry marked once for every time its name came.
TEST(NameTable, NamesEnteredTogetherAreNamesEnteredOneByOne)
{
    name_list names;
    for (int i = 0; i < 5000; ++i) {
        std::string name = "F" + std::to_string(i * 7919 % 3001) + ".ZIP";
        if (i % 3 == 1)
            name = "f" + name.substr(1, name.size() - 4) + ".zip";
        add_name(names, name);
    }
    name_table together;
    std::vector<std::uint32_t> index;
    enter_names(together, names, index, [](name_use& use, size_t) { ++use.lines; });

    name_table one_by_one;
    std::map<std::string, std::uint32_t> count;
    ASSERT_EQ(index.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(index[i], enter_name(one_by_one, names[i])) << names[i];
        EXPECT_EQ(name_of(together, index[i]), dos_upper(names[i]));
        ++count[dos_upper(names[i])];
    }
    ASSERT_EQ(together.uses.size(), count.size());
    for (const auto& [upper, n] : count) {
        const name_use* use = find_name(together, upper);
        ASSERT_NE(use, nullptr) << upper;
        EXPECT_EQ(use->lines, n) << upper;
        std::string lower = upper;
        for (char& c : lower)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        EXPECT_EQ(find_name(together, lower), use) << lower;
    }
    EXPECT_EQ(find_name(together, "F3001.ZIP"), nullptr);
}

// A table with as many names as it was made room for still has empty slots: a name that
// is not in it is found missing, and never searched for without end.
TEST(NameTable, AFullTableFindsNoNameItLacks)
{
    ::alarm(60);  // a search without end ends the test
    for (size_t room : {1u, 12u, 24u, 96u}) {
        SCOPED_TRACE(room);
        name_table t;
        reserve_names(t, room);
        size_t slots = t.slots.size();
        for (size_t i = 0; i < slots; ++i)
            enter_name(t, "F" + std::to_string(i) + ".ZIP");
        EXPECT_EQ(find_name(t, "ABSENT.ZIP"), nullptr);
        EXPECT_NE(find_name(t, "F0.ZIP"), nullptr);
    }
    ::alarm(0);
}
