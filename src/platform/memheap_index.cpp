// The search index of CMemHeap: a treap over the partition list in list order (size,
// then insertion), each node carrying an upper bound of its largest free block and the
// maximum of those bounds below it. An allocation visits exactly the partitions the
// plain list walk would search with effect, in the same order, and skips the others
// at once; so the chosen block and every heap figure are those of the list walk.
// The nodes live in one array of the heap's own, addressed by slot.
#include "memheap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

using Node = MemHeapIndexNode;
constexpr uint32_t NONE = MEMHEAP_NO_NODE;

class Tree {
public:
    explicit Tree(MemHeapIndexNode* nodes)
        : m_nodes(nodes)
    {
    }

    Node& at(uint32_t slot) const { return m_nodes[slot]; }

    bool keyBelow(uint32_t slot, size_t size, size_t seq) const
    {
        const Node& node = at(slot);
        return node.size < size || (node.size == size && node.seq < seq);
    }

    void pull(uint32_t slot) const
    {
        Node& node = at(slot);
        size_t bound = node.bound;
        if (node.left != NONE)
            bound = std::max(bound, at(node.left).subtreeBound);
        if (node.right != NONE)
            bound = std::max(bound, at(node.right).subtreeBound);
        node.subtreeBound = bound;
    }

    void setLeft(uint32_t slot, uint32_t child) const
    {
        at(slot).left = child;
        if (child != NONE)
            at(child).parent = slot;
    }

    void setRight(uint32_t slot, uint32_t child) const
    {
        at(slot).right = child;
        if (child != NONE)
            at(child).parent = slot;
    }

    // Splits a tree into the nodes below (size, seq) and the rest.
    void split(uint32_t tree, size_t size, size_t seq, uint32_t* below, uint32_t* rest) const
    {
        if (tree == NONE) {
            *below = *rest = NONE;
            return;
        }
        uint32_t left;
        uint32_t right;
        if (keyBelow(tree, size, seq)) {
            split(at(tree).right, size, seq, &left, &right);
            setRight(tree, left);
            pull(tree);
            *below = tree;
            *rest = right;
        } else {
            split(at(tree).left, size, seq, &left, &right);
            setLeft(tree, right);
            pull(tree);
            *below = left;
            *rest = tree;
        }
        if (*below != NONE)
            at(*below).parent = NONE;
        if (*rest != NONE)
            at(*rest).parent = NONE;
    }

    // Joins two trees whose keys are all in order, a before b.
    uint32_t merge(uint32_t a, uint32_t b) const
    {
        if (a == NONE)
            return b;
        if (b == NONE)
            return a;
        if (at(a).priority > at(b).priority) {
            setRight(a, merge(at(a).right, b));
            pull(a);
            at(a).parent = NONE;
            return a;
        }
        setLeft(b, merge(a, at(b).left));
        pull(b);
        at(b).parent = NONE;
        return b;
    }

    // The first node in order at or after (size, seq) whose bound reaches `bound`.
    uint32_t find(uint32_t tree, size_t size, size_t seq, size_t bound) const
    {
        if (tree == NONE || at(tree).subtreeBound < bound)
            return NONE;
        if (keyBelow(tree, size, seq))
            return find(at(tree).right, size, seq, bound);
        const uint32_t found = find(at(tree).left, size, seq, bound);
        if (found != NONE)
            return found;
        if (at(tree).bound >= bound)
            return tree;
        return find(at(tree).right, size, seq, bound);
    }

private:
    MemHeapIndexNode* m_nodes;
};

size_t boundOf(const MemHeapPartition* partition)
{
    // Unmeasured free blocks may be as large as the partition.
    return partition->cursor ? partition->size : partition->largest;
}

// A fixed priority from the address keeps the treap balanced without a random source.
uint32_t priorityOf(const MemHeapPartition* partition)
{
    uint64_t x = reinterpret_cast<uintptr_t>(partition);
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>(x ^ (x >> 31));
}

} // namespace

CMemHeap::~CMemHeap()
{
    std::free(m_indexNodes);
}

bool CMemHeap::indexReserve()
{
    if (m_indexFreeSlot != NONE)
        return true;
    const uint32_t capacity = m_indexCapacity ? 2 * m_indexCapacity : 64;
    if (capacity <= m_indexCapacity)
        return false;
    auto* nodes = static_cast<MemHeapIndexNode*>(std::realloc(m_indexNodes, capacity * sizeof(MemHeapIndexNode)));
    if (!nodes)
        return false;
    for (uint32_t slot = m_indexCapacity; slot < capacity; ++slot)
        nodes[slot].parent = slot + 1 < capacity ? slot + 1 : NONE;
    m_indexFreeSlot = m_indexCapacity;
    m_indexNodes = nodes;
    m_indexCapacity = capacity;
    return true;
}

void CMemHeap::indexInsert(MemHeapPartition* partition)
{
    // The caller made room with indexReserve, or freed a slot just before.
    const uint32_t slot = m_indexFreeSlot;
    Tree tree(m_indexNodes);
    Node& node = tree.at(slot);
    m_indexFreeSlot = node.parent;
    node.left = node.right = node.parent = NONE;
    node.priority = priorityOf(partition);
    node.size = partition->size;
    node.seq = m_indexNextSeq++;
    node.bound = boundOf(partition);
    node.subtreeBound = node.bound;
    node.partition = partition;
    partition->indexSlot = slot;
    partition->indexBound = node.bound;
    uint32_t below;
    uint32_t rest;
    tree.split(m_indexRoot, node.size, node.seq, &below, &rest);
    m_indexRoot = tree.merge(tree.merge(below, slot), rest);
}

void CMemHeap::indexRemove(MemHeapPartition* partition)
{
    Tree tree(m_indexNodes);
    const uint32_t slot = static_cast<uint32_t>(partition->indexSlot);
    const size_t size = tree.at(slot).size;
    const size_t seq = tree.at(slot).seq;
    uint32_t below;
    uint32_t rest;
    uint32_t self;
    uint32_t after;
    tree.split(m_indexRoot, size, seq, &below, &rest);
    tree.split(rest, size, seq + 1, &self, &after);
    m_indexRoot = tree.merge(below, after);
    tree.at(slot).parent = m_indexFreeSlot;
    m_indexFreeSlot = slot;
}

void CMemHeap::indexSetBound(MemHeapPartition* partition, size_t bound)
{
    partition->indexBound = bound;
    Tree tree(m_indexNodes);
    const uint32_t slot = static_cast<uint32_t>(partition->indexSlot);
    tree.at(slot).bound = bound;
    for (uint32_t node = slot; node != NONE; node = tree.at(node).parent) {
        const size_t before = tree.at(node).subtreeBound;
        tree.pull(node);
        if (node != slot && tree.at(node).subtreeBound == before)
            break;
    }
}

MemHeapPartition* CMemHeap::indexFind(size_t minSize, size_t minSeq, size_t minBound) const
{
    const Tree tree(m_indexNodes);
    const uint32_t found = tree.find(m_indexRoot, minSize, minSeq, minBound);
    return found == NONE ? nullptr : tree.at(found).partition;
}

MemHeapPartition* CMemHeap::indexNext(const MemHeapPartition* partition, size_t minBound) const
{
    const Node& node = m_indexNodes[partition->indexSlot];
    return indexFind(node.size, node.seq + 1, minBound);
}
