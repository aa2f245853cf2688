// The search index of CMemHeap: a treap over the partition list in list order (size,
// then insertion), each node carrying an upper bound of its largest free block and the
// maximum of those bounds below it. An allocation visits exactly the partitions the
// plain list walk would search with effect, in the same order, and skips the others
// at once; so the chosen block and every heap figure are those of the list walk.
#include "memheap.h"

#include <algorithm>
#include <cstdint>

namespace {

using Node = MemHeapPartition;

bool keyBelow(const Node* node, size_t size, size_t seq)
{
    return node->size < size || (node->size == size && node->indexSeq < seq);
}

void pull(Node* node)
{
    size_t bound = node->indexBound;
    if (node->indexLeft)
        bound = std::max(bound, node->indexLeft->indexSubtreeBound);
    if (node->indexRight)
        bound = std::max(bound, node->indexRight->indexSubtreeBound);
    node->indexSubtreeBound = bound;
}

void setLeft(Node* node, Node* child)
{
    node->indexLeft = child;
    if (child)
        child->indexParent = node;
}

void setRight(Node* node, Node* child)
{
    node->indexRight = child;
    if (child)
        child->indexParent = node;
}

// Splits a tree into the nodes below (size, seq) and the rest.
void split(Node* tree, size_t size, size_t seq, Node** below, Node** rest)
{
    if (!tree) {
        *below = *rest = nullptr;
        return;
    }
    Node* left;
    Node* right;
    if (keyBelow(tree, size, seq)) {
        split(tree->indexRight, size, seq, &left, &right);
        setRight(tree, left);
        pull(tree);
        *below = tree;
        *rest = right;
    } else {
        split(tree->indexLeft, size, seq, &left, &right);
        setLeft(tree, right);
        pull(tree);
        *below = left;
        *rest = tree;
    }
    if (*below)
        (*below)->indexParent = nullptr;
    if (*rest)
        (*rest)->indexParent = nullptr;
}

// Joins two trees whose keys are all in order, a before b.
Node* merge(Node* a, Node* b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    if (a->indexPriority > b->indexPriority) {
        setRight(a, merge(a->indexRight, b));
        pull(a);
        a->indexParent = nullptr;
        return a;
    }
    setLeft(b, merge(a, b->indexLeft));
    pull(b);
    b->indexParent = nullptr;
    return b;
}

Node* find(Node* tree, size_t size, size_t seq, size_t bound)
{
    if (!tree || tree->indexSubtreeBound < bound)
        return nullptr;
    if (keyBelow(tree, size, seq))
        return find(tree->indexRight, size, seq, bound);
    if (Node* found = find(tree->indexLeft, size, seq, bound))
        return found;
    if (tree->indexBound >= bound)
        return tree;
    return find(tree->indexRight, size, seq, bound);
}

size_t boundOf(const Node* node)
{
    // Unmeasured free blocks may be as large as the partition.
    return node->cursor ? node->size : node->largest;
}

// A fixed priority from the address keeps the treap balanced without a random source.
size_t priorityOf(const Node* node)
{
    uint64_t x = reinterpret_cast<uintptr_t>(node);
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return static_cast<size_t>(x ^ (x >> 31));
}

} // namespace

void CMemHeap::indexInsert(MemHeapPartition* partition)
{
    partition->indexSeq = m_indexNextSeq++;
    partition->indexPriority = priorityOf(partition);
    partition->indexLeft = partition->indexRight = partition->indexParent = nullptr;
    partition->indexBound = boundOf(partition);
    partition->indexSubtreeBound = partition->indexBound;
    Node* below;
    Node* rest;
    split(m_indexRoot, partition->size, partition->indexSeq, &below, &rest);
    m_indexRoot = merge(merge(below, partition), rest);
}

void CMemHeap::indexRemove(MemHeapPartition* partition)
{
    Node* below;
    Node* rest;
    Node* self;
    Node* after;
    split(m_indexRoot, partition->size, partition->indexSeq, &below, &rest);
    split(rest, partition->size, partition->indexSeq + 1, &self, &after);
    m_indexRoot = merge(below, after);
}

void CMemHeap::indexSetBound(MemHeapPartition* partition, size_t bound)
{
    partition->indexBound = bound;
    for (Node* node = partition; node; node = node->indexParent) {
        const size_t before = node->indexSubtreeBound;
        pull(node);
        if (node != partition && node->indexSubtreeBound == before)
            break;
    }
}

MemHeapPartition* CMemHeap::indexFind(size_t minSize, size_t minSeq, size_t minBound) const
{
    return find(m_indexRoot, minSize, minSeq, minBound);
}
