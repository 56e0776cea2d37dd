#include "listing/names.h"

#include <functional>

namespace {

std::uint64_t hash_of(std::string_view name)
{
    return std::hash<std::string_view>{}(name);
}

std::uint64_t slot_of(std::uint64_t hash, std::uint32_t index)
{
    return (hash & 0xffffffff00000000u) | (index + 1u);
}

// The slot that holds the name, or the empty slot where it would go.
size_t probe(const name_table& t, std::string_view upper, std::uint64_t hash)
{
    size_t mask = t.slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        std::uint64_t s = t.slots[i];
        if (s == 0)
            return i;
        // The hash's high half, kept in the slot, spares a look at most other names.
        if ((s >> 32) == (hash >> 32) && t.names[(s & 0xffffffffu) - 1] == upper)
            return i;
    }
}

void rebuild(name_table& t, size_t slot_count)
{
    t.slots.assign(slot_count, 0);
    for (std::uint32_t k = 0; k < t.uses.size(); ++k) {
        std::uint64_t hash = hash_of(t.names[k]);
        t.slots[probe(t, t.names[k], hash)] = slot_of(hash, k);
    }
}

}  // namespace

void reserve_names(name_table& t, size_t n)
{
    t.uses.reserve(n);
    reserve_name_list(t.names, n, 12 * n);  // most DOS names take 8 to 12 bytes
    size_t slot_count = 16;
    while (slot_count < 2 * n)
        slot_count *= 2;
    if (slot_count > t.slots.size())
        rebuild(t, slot_count);
}

std::uint32_t enter_name(name_table& t, std::string_view upper)
{
    if (2 * (t.uses.size() + 1) > t.slots.size())
        reserve_names(t, 2 * t.uses.size() + 1);
    std::uint64_t hash = hash_of(upper);
    size_t i = probe(t, upper, hash);
    if (t.slots[i] != 0)
        return static_cast<std::uint32_t>((t.slots[i] & 0xffffffffu) - 1);
    auto k = static_cast<std::uint32_t>(t.uses.size());
    add_name(t.names, upper);
    t.uses.push_back({});
    t.slots[i] = slot_of(hash, k);
    return k;
}

const name_use* find_name(const name_table& t, std::string_view upper)
{
    if (t.slots.empty())
        return nullptr;
    size_t i = probe(t, upper, hash_of(upper));
    return t.slots[i] == 0 ? nullptr : &t.uses[(t.slots[i] & 0xffffffffu) - 1];
}

name_use* find_name(name_table& t, std::string_view upper)
{
    return const_cast<name_use*>(find_name(static_cast<const name_table&>(t), upper));
}
