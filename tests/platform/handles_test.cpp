/*
 * Pins down who closes a handle and when a scope guard runs. A counting traits class stands in for
 * a real handle type, so the tests can compare the number of closes after moves, reset and
 * release.
 */
#include <gtest/gtest.h>

#include "platform/handles.h"
#include "platform/scope_exit.h"

namespace {

int g_closed = 0;
struct CountingTraits {
    using Handle = int;
    // -1 marks the empty state, so 7, 1 and 2 in the tests count as real handles.
    static Handle empty() noexcept { return -1; }
    static void close(Handle) noexcept { ++g_closed; }
};
using Counted = UniqueHandle<CountingTraits>;

}  // namespace

TEST(UniqueHandle, ClosesExactlyOnceWhateverWayItIsPassedOn) {
    g_closed = 0;
    {
        Counted a(7);
        Counted b(std::move(a));
        // Reading a after the move is intended: it must be empty, or both a and b would close 7.
        EXPECT_FALSE(a.valid());
        EXPECT_EQ(b.get(), 7);
        Counted c;
        c = std::move(b);
        c = std::move(c);  // self-move keeps it
        EXPECT_EQ(c.get(), 7);
        EXPECT_EQ(g_closed, 0);
    }
    // Of a, b and c only c still held the handle at the end of the block.
    EXPECT_EQ(g_closed, 1);

    g_closed = 0;
    Counted d(1);
    d.reset(2);  // the old one is closed, the new one kept
    EXPECT_EQ(g_closed, 1);
    const int released = d.release();
    d.reset();
    EXPECT_EQ(released, 2);
    EXPECT_EQ(g_closed, 1) << "a released handle is the caller's";
    static_assert(!std::is_copy_constructible_v<Counted>);
    static_assert(!std::is_copy_assignable_v<Counted>);
}

TEST(UniqueHandle, EmptyValuesAreTheOnesWin32Uses) {
    UniqueFile file;
    UniqueFind find;
    UniqueGdiObject gdi;
    EXPECT_EQ(file.get(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(find.get(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(gdi.get(), nullptr);
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null, which is why that is the
    // empty value here.
    UniqueFile failed(CreateFileW(L"Z:\\no\\such\\folder\\file", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(failed) << "a failed CreateFile is empty, not a handle to close";
}

TEST(ScopeExit, RestoresOnceOnEveryWayOutOfTheScope) {
    int restored = 0;
    {
        const ScopeExit restore([&] { ++restored; });
        EXPECT_EQ(restored, 0);
    }
    EXPECT_EQ(restored, 1);
    try {
        const ScopeExit restore([&] { ++restored; });
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(restored, 2) << "left by an exception";
    static_assert(!std::is_copy_constructible_v<ScopeExit<void (*)()>>);
}
