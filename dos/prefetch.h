// Asking for memory before it is needed. Tables of a large area are far larger than
// the processor's cache, and a lookup in one waits for memory at every step; where
// many lookups are known in advance, asking for the memory of several of them first
// lets the waits overlap.
#pragma once

inline void prefetch(const void* p)
{
    __builtin_prefetch(p);
}
