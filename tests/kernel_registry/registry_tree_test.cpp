// The tree in memory: a tree of any depth is released without a call per level, and a
// key still held (an open handle, an undo) keeps the keys below it.
#include <gtest/gtest.h>
#include <pthread.h>

#include <registry_tree.h>

// Named apart from the tests' own Key (a handle closed at the end of a scope).
using TreeKey = wince::kernel::reg::Key;

namespace {

// Deeper than any file may be, as a tree built before its depth is checked.
constexpr size_t kTreeDepth = 50000;

// Runs `job` on a thread whose stack is far smaller than a release level by level needs.
template <typename Job>
void runOnSmallStack(Job job)
{
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
    pthread_t thread;
    auto entry = [](void* arg) -> void* {
        (*static_cast<Job*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, entry, &job), 0);
    EXPECT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attr);
}

// A chain of kTreeDepth keys "k" below `root`; `held` gets the one at level `heldLevel`.
void growChain(TreeKey& root, size_t heldLevel, std::shared_ptr<TreeKey>& held)
{
    std::shared_ptr<TreeKey> key = root.addSubkey(u"k");
    for (size_t level = 2; level <= kTreeDepth; ++level) {
        key = key->addSubkey(u"k");
        if (level == heldLevel)
            held = key;
    }
}

TEST(RegistryTree, ADeepTreeIsReleasedOnASmallStack)
{
    bool released = false;
    runOnSmallStack([&] {
        {
            TreeKey root(u"HKEY_LOCAL_MACHINE");
            std::shared_ptr<TreeKey> none;
            growChain(root, 0, none);
        }
        released = true;
    });
    EXPECT_TRUE(released);
}

TEST(RegistryTree, AKeyStillHeldKeepsItsSubkeysWhenItsRootIsReleased)
{
    size_t below = 0;
    bool released = false;
    runOnSmallStack([&] {
        std::shared_ptr<TreeKey> held;
        {
            TreeKey root(u"HKEY_LOCAL_MACHINE");
            growChain(root, kTreeDepth / 2, held);
        }
        for (const TreeKey* key = held.get(); !key->subkeys().empty(); key = key->subkeys().begin()->second.get())
            ++below;
        held.reset();
        released = true;
    });
    EXPECT_EQ(below, kTreeDepth - kTreeDepth / 2);
    EXPECT_TRUE(released);
}

} // namespace
